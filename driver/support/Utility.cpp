// Numeric helpers for calibration and job start, and the log's clock.
#include "support/Utility.h"

#include <ctime>
#include <utility>

double fCPUSpeed = 0.0;
char DriverPath[256] = "";

uint32_t BubbleSort(uint16_t *pSamples, uint8_t count)
{
    const unsigned n = count;
    if (n == 0)
        return 0;
    const unsigned trimmed = (n - 1) / 3;
    const unsigned low = trimmed / 2;

    // The low smallest samples to the front, ascending.
    for (unsigned j = 0; j < low; ++j)
        for (unsigned k = j + 1; k < n; ++k)
            if (pSamples[k] < pSamples[j])
                std::swap(pSamples[j], pSamples[k]);
    // Then the largest of the rest, descending.
    for (unsigned i = low; i < trimmed; ++i)
        for (unsigned k = i + 1; k < n; ++k)
            if (pSamples[k] > pSamples[i])
                std::swap(pSamples[i], pSamples[k]);

    uint32_t sum = 0;
    for (unsigned i = trimmed; i < n; ++i)
        sum += pSamples[i];
    return sum / (n - trimmed);
}

uint32_t GetGCD(uint32_t a, uint32_t b)
{
    while (b != 0) {
        const uint32_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

uint32_t GetLCM(uint32_t a, uint32_t b)
{
    const uint32_t gcd = GetGCD(a, b);
    if (gcd == 0)
        return 0;
    // Dividing first keeps the product small.
    return a / gcd * b;
}

double MyGetTickCount(void)
{
    return static_cast<double>(clock()) * 1000.0 / CLOCKS_PER_SEC;
}

void DetectCPUSpeed(void)
{
    fCPUSpeed = 100.0;
}

char *GetDriverPath(void)
{
    return DriverPath;
}

void LogToDV(const char *, ...)
{
}
