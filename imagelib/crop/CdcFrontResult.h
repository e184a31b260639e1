// CdcFrontResult - how the engine's front turns the pipelines' results into
// LF_MSG and LF_STATUS, and what each result does to the engine.
//
//   cdcMapAnalysisResult   the analysis call's table
//   cdcMapOutputResult     the output call's table, with what becomes of
//                          the kept size and of a block the call allocated
#pragma once

#include "lumenforge.h"

#include <cstdint>

struct CdcFrontResult {
    LF_MSG msg;
    LF_STATUS status;
    bool reset;         // the selected record set starts afresh
    bool consumed;      // output: the kept size is spent
    bool freeOwnBlock;  // output: a block the call allocated is freed again
};

CdcFrontResult cdcMapAnalysisResult(int32_t result);
CdcFrontResult cdcMapOutputResult(int32_t result);
