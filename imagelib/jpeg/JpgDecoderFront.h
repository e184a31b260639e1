// The decoder front (see JpgDecoderFront.cpp): what the library's exported
// JpegDecoder and the JPEG crop call.
#pragma once

#include "jpeg/JpgCodec.h"

// Busy mark of the decoder: Run waits (5 microsecond sleeps) until the mark
// is free and takes it; Stop frees it.
void jpgDecoderRun();
void jpgDecoderStop();
bool jpgDecoderIsRunning();

// Drops the decoder state kept between strips.
void jpgResetDecoder();

// Decodes the stream whole (lPosY 0, lStripLines 0 or at least the height)
// or the strip of lStripLines lines from lPosY (a multiple of 16 unless it
// is the last strip) into *pImage, allocated when it holds no block. The
// geometry pointers receive the page's geometry on every return.
LF_MSG jpgDecoder(const uint8_t* pJFIF, uint8_t** pImage, uint32_t ulJFIFSize, int32_t lPosY,
                  int32_t lStripLines, int32_t* plBitsPerPixel, int32_t* plWidth, int32_t* plHeight,
                  int32_t* plBytesPerLine, int32_t* plXResolution, int32_t* plYResolution,
                  LF_STATUS* pStatus);

// Header only; the MCU and strip outputs may be nullptr. Keeps nothing.
LF_MSG jpgGetJFIFImageInfo(const uint8_t* pJFIF, uint32_t ulJFIFSize, int32_t* plBitsPerPixel,
                           int32_t* plWidth, int32_t* plHeight, int32_t* plXResolution,
                           int32_t* plYResolution, int32_t* plMCUCount, int32_t* plStripCount,
                           int32_t* plStripMCUCount, int32_t* plMCUWidth, int32_t* plMCUHeight,
                           LF_STATUS* pStatus);
