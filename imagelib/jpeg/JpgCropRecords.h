// The JPEG crop's per-side records: each side of the feeder collects its
// strips in a chain of chunks.
//
//   JPGCropNode   one chunk: raw rows back to back, or one JFIF stream
//                 whose restart intervals are the strips stored in it
//   JPGCropSide   a side's chain, its geometry and its hand-out progress
//
// The pipeline on the interface floor keeps the two sides (jpgCrop);
// the JPEG-domain crop here reads and advances one it is handed.
//
// A JFIF chunk holds the first strip's header with a DRI of the strip's
// MCU count, each strip's entropy-coded data followed by RSTn (n = strip
// index mod 8) and a final EOI; its SOF0 height always equals nLines,
// which therefore stays at most kJpgCropMaxChunkLines. Chunks and their
// blocks come from AllocateMemory. Internal records: native pointers.
#pragma once

#include <cstdint>

struct JPGCropNode {
    int32_t nStripCount;    // strips stored (JFIF chunks only)
    int32_t nIsClosed;      // 1: takes no further strips
    uint8_t* pMemory;       // the chunk's data
    int32_t nMemorySize;    // capacity of pMemory
    int32_t nImageSize;     // bytes used
    int32_t nLines;         // rows stored
    int32_t nStripHeight;   // rows of the first strip
    int32_t nHeightOffset;  // offset of the SOF0 height in pMemory
    JPGCropNode* pNext;
};

struct JPGCropSide {
    JPGCropNode* pFirst;
    int32_t nIsJpeg;  // 1: JFIF chunks; 0: raw rows
    int32_t nChannels;
    int32_t nDepth;  // bits per channel, 8
    int32_t nResolutionX;
    int32_t nResolutionY;
    int32_t nImageWidth;
    int32_t nImageHeight;     // rows collected so far
    int32_t nImageWidthStep;  // bytes per raw row
    int32_t nImageStripNum;   // chunks in the chain
    // Document box in source rows and columns (right, bottom exclusive).
    int32_t nCropTop;
    int32_t nCropLeft;
    int32_t nCropRight;
    int32_t nCropBottom;
    int32_t nOutWidth;
    int32_t nOutHeight;
    int32_t nOutWidthStep;
    int32_t nOutLine;  // next source row to hand out; 0 before the first strip
};

// Most rows a chunk holds: its height must fit SOF0's 16-bit field.
constexpr int32_t kJpgCropMaxChunkLines = 65519;
