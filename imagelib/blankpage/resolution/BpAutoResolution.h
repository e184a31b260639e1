// BpAutoResolution - the content analysis behind ARMain, on a 50-dpi copy
// of the page: a threshold from the histogram, a two-level page, its
// opening, the thin strokes the opening removed, and the verdict of an
// 8 x 8 grid of blocks.
#pragma once

#include <cstdint>

// The log file of the resolution choice.
constexpr const char* kBpArLogName = "AutoResolution_Debug_Log.txt";
constexpr const char* kBpArUnit = "ARMain";

// Levels of the reduced page's histogram as the threshold walk sees them.
struct BpArLevels {
    int32_t total = 0;     // N
    int32_t inkLevel = 0;  // most frequent level at or below 128
    int32_t inkCount = 0;
    int32_t paperLevel = 0;  // most frequent level above 128
    int32_t paperCount = 0;
};

struct BpArThreshold {
    int32_t T = 0;
    int64_t S = 0;  // pixels at or below T (before a dark-page T moves to 128)
};

// The threshold walk and its corrections.
BpArThreshold bpArThreshold(const int32_t* pHistogram, const BpArLevels& levels);

// What the grid found on the reduced page.
struct BpArVerdict {
    int32_t textBlocks = 0;
    int32_t emptyBlocks = 0;
    int32_t documentBlocks = 0;
    bool lower = false;  // content, and none of it document-like
};

// The grid of D (0 black, 255 white; painted per block as it is judged)
// with the histograms taken from G, both n x m. Blocks are clipped to the
// page; a block without a pixel is empty.
BpArVerdict bpArJudgeGrid(const uint8_t* G, uint8_t* D, int32_t n, int32_t m);

// The analysis on the page: 1 for the lower resolutions, 0 for the higher,
// -1 when the page reduces to no pixel (the caller chooses by length), -2
// when the reduction or conversion failed, ERR_LOWMEMORY when a working
// image could not be allocated. Everything it takes is released.
int32_t bpArAnalyse(const uint8_t* pSrc, int32_t width, int32_t height, int32_t res, int32_t bits);
