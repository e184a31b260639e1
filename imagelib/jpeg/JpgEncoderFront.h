// The encoder front (see JpgEncoderFront.cpp): what the library's exported
// JpegEncoder and the JPEG crop call.
#pragma once

#include "jpeg/JpgCodec.h"

// Busy mark of the encoder (separate from the decoder's).
void jpgEncoderRun();
void jpgEncoderStop();
// Frees the segment blocks the encoder keeps for its next image.
void jpgFreeSpareSegments();
bool jpgEncoderIsRunning();

void jpgResetEncoder();

// Quality code: bits 0-3 level L (quality L * 5 + 25), bits 4-5 chroma
// sampling for colour (0: 2x1, 1: 1x1, 2: 1x2, 3: 2x2 luminance), bit 6
// invalid, higher bits ignored.
//
// Encodes the whole image (8-bit grey or 24-bit R, G, B, lBytesPerLine
// apart) into one JFIF stream: into *pJFIF when it holds a block (the
// caller's block must hold the stream), else into a block of exactly the
// stream's size that the call allocates (the caller's, FreeMemory).
LF_MSG jpgEncoder(const uint8_t* pImage, uint8_t** pJFIF, int32_t lQuality, int32_t lBitsPerPixel,
                  int32_t lWidth, int32_t lHeight, int32_t lBytesPerLine, int32_t lXResolution,
                  int32_t lYResolution, uint32_t* pulJFIFSize, LF_STATUS* pStatus);
