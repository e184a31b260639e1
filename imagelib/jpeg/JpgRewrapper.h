// The JFIF stream re-wrapper (see JpgRewrapper.cpp).
#pragma once

#include "jpeg/JpgCodec.h"

// Owned by the caller: cleared before the first piece, then optionally
// given a buffer (pStream) and its capacity, the densities, the height,
// the restart interval and, for bare scan data, the bits per pixel,
// sampling code and quantisation tables. After the final call pStream and
// lLength describe the finished stream.
struct JPGJfifWrapInfo {
    uint8_t* pStream;       // the buffer while pieces come in; then the stream's SOI
    int32_t lLength;        // bytes held (a 1024-byte header room first), then the stream's length
    int32_t lCapacity;      // buffer size
    int32_t lBitsPerPixel;  // 8 or 24
    int32_t lWidth;
    int32_t lHeight;
    int32_t lPieceLines;  // lines of the first piece's frame header
    int32_t lXDensity;
    int32_t lYDensity;
    int32_t lSampling;               // luminance sampling: 0 1x1, 16 2x1, 32 1x2, 48 2x2
    int32_t lRestartInterval;        // MCUs per restart segment; 0 none
    const uint8_t* pLuminanceTable;  // 64 values, natural order (bare scan data)
    const uint8_t* pChrominanceTable;
    uint8_t* pOwnedBuffer;     // the buffer the re-wrapper allocated, or nullptr
    int32_t lCopyHeader;       // 1: the first piece's header is kept
    int32_t lPieceCount;       // pieces appended while a restart interval is set
    int32_t lHeightFieldPos;   // offset of the kept frame header's line count, 0 when none
    int32_t lRestartFieldPos;  // offset of the kept DRI value, 0 when none
};

// Appends one piece (a complete JFIF stream or bare scan data); the call
// with bFinal set (a piece may come with it) writes the header in front.
// JPGMsg_Ok, or JPGMsg_BadParameter, JPGMsg_NoMemory, JPGMsg_WrongSequence.
int32_t jpgJFIFWrite(JPGJfifWrapInfo* pInfo, const uint8_t* pPiece, int32_t lPieceLength,
                     int32_t bFinal);

// MCUs of `lines` lines (a multiple of 16) for the re-wrapper's sampling
// codes; JPGMsg_Ok, JPGMsg_NotSupported for 1-bit, else JPGMsg_BadParameter
// (a count above 65535 is still stored).
int32_t jpgJFIFGetDRI(int32_t lSampling, int32_t lBitsPerPixel, int32_t lWidth, int32_t lLines,
                      int32_t* plInterval);

// Releases an owned buffer and clears the record.
void jpgJFIFFree(JPGJfifWrapInfo* pInfo);
