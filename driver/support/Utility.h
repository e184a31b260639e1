// Small numeric helpers, the processor-time tick and the driver-path global.
#pragma once

#include "kwdriver.h"

#include <cstdint>

extern "C" {
// Trimmed mean of count 16-bit samples: the (count - 1) / 3 extreme samples
// (the smaller half of them from the low end, the rest from the high end)
// are set aside. The array is left reordered. 0 samples give 0.
KW_API uint32_t BubbleSort(uint16_t *pSamples, uint8_t count);
KW_API uint32_t GetGCD(uint32_t a, uint32_t b);
// Least common multiple; GetLCM(0, 0) is 0 (callers treat 0 as 1).
KW_API uint32_t GetLCM(uint32_t a, uint32_t b);
// Processor time used by the process, in milliseconds.
KW_API double MyGetTickCount(void);
KW_API void DetectCPUSpeed(void);
KW_API char *GetDriverPath(void);
KW_API void LogToDV(const char *format, ...);

KW_API extern double fCPUSpeed;
KW_API extern char DriverPath[256];
}
