// StageSupport.h - small helpers shared by the line-pipeline stages:
// private-state creation with the stage's failure code, output growth,
// parameter checks and saturating float-to-integer truncation.
#pragma once

#include "pipeline/ImageProcess.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

// Creates the stage's private state; on allocation failure sets lError to
// failCode and returns null.
template <typename State>
State* CreateStagePrivate(CImageProcess_StageInformation* pStage,
                          int32_t failCode = kStageOutOfMemory)
{
    State* state = new (std::nothrow) State();
    if (!state) {
        pStage->lError = failCode;
        return nullptr;
    }
    pStage->pPrivate.reset(state);
    return state;
}

// Grows the output to n bytes and sets dwOutputSize; false (lError -2006,
// no output) when it cannot.
inline bool PrepareStageOutput(CImageProcess_StageInformation* pStage, uint64_t n)
{
    pStage->dwOutputSize = 0;
    if (!CImageProcess::ResizeStageBuffer(pStage, n))
        return false;
    pStage->dwOutputSize = static_cast<uint32_t>(n);
    return true;
}

// A line size the stage divides by must not be 0.
inline bool RequireStageValue(CImageProcess_StageInformation* pStage, bool ok)
{
    if (!ok)
        pStage->lError = kStageParameterError;
    return ok;
}

// Truncation toward zero that saturates instead of overflowing (NaN gives 0).
inline int32_t TruncateToInt32(long double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<long double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (v <= static_cast<long double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}
