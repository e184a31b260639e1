// Memory budget of a scan job's pipes, fixed by the job start.
#pragma once

#include <cstdint>

struct BatchScanSettingsRecord {
    uint32_t PipeMemoryUsageDivider = 2;        // share of free memory a pipe may take: 1/divider
    int64_t PipeDiskModeHardLimit = 0x8000000;  // a pipe's memory never exceeds this
    uint32_t BatchScanPageRangeMinimum = 2;
    uint32_t BatchScanPageRangeMaximum = 4;
    int64_t BatchScanDisableThreshold = 0;
};
