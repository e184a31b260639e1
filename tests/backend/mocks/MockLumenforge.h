// Test double of the image library: the names the backend binds.
// InitializeLib and TerminateLib count, SetDebugMode records its
// arguments, JpegDecoder decodes through libjpeg into a block it allocates
// (FreeMemory releases it), lThreshold is a plain threshold that works in
// place. Every other bound name answers ERR_NOTSUPPORT.
#pragma once

#include <lumenforge.h>

#include <cstdint>
#include <string>
#include <vector>

#define MOCK_API __attribute__((visibility("default")))

namespace mocklf {

struct DebugModeCall {
    uint32_t level;
    std::string folder;
};

MOCK_API void Reset();

MOCK_API void SetInitializeResult(LF_MSG result);
MOCK_API int InitializeCount();
MOCK_API int TerminateCount();
MOCK_API std::string LastInitializeText();
MOCK_API std::vector<DebugModeCall> DebugModeCalls();

// The next JpegDecoder / lThreshold calls fail with these codes.
MOCK_API void FailDecoder(LF_MSG result, LF_STATUS status);
MOCK_API void FailThreshold(LF_MSG result, LF_STATUS status);

// lThreshold reports this height instead of the input's (0: the input's).
MOCK_API void ReportThresholdHeight(uint32_t height);

MOCK_API int DecodeCount();
MOCK_API int ThresholdCount();
MOCK_API int GrayQualityCount();
// The NIDATA lThreshold received last (before it wrote its results).
MOCK_API NIDATA LastThresholdInput();
// Blocks JpegDecoder handed out and FreeMemory has not released yet.
MOCK_API int LiveBlocks();
// FreeMemory calls with a block the library never handed out.
MOCK_API int ForeignFrees();

}  // namespace mocklf
