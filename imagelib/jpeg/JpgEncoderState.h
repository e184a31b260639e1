// The encoder state layer (see JpgEncoderState.cpp). One encoder state
// exists per process; callers serialise through the encoder's busy mark.
#pragma once

#include "jpeg/JpgCodec.h"

// Sampling codes: 0 all 1x1, 32 luminance 2x1, 16 luminance 1x2, 48 2x2.
int32_t LFJPGJpegEncoder(int32_t lJpgSampling, int32_t lQuality, int32_t bitsPerPixel,
                         int32_t width, int32_t height, int32_t xResolution, int32_t yResolution);

// Encodes lines lPosY .. min(lPosY + lLinesNum, height) - 1 from pBuffer
// (its first byte is line lPosY), lBytesPerLine apart: grey, or R, G, B.
// Strips come in order from line 0, each a multiple of 16 lines but the
// last. The call reaching the last line writes the stream and reports its
// length. Every failure releases the state and reports 0.
int32_t LFJPGWriteStrip(const uint8_t* pBuffer, int32_t lPosY, int32_t lLinesNum,
                        int32_t lBytesPerLine, uint32_t* pulJFIFSize);
int32_t LFJPGWriteImage(const uint8_t* pBuffer, int32_t lBytesPerLine, uint32_t* pulJFIFSize);

// Copies the finished stream and releases the state (in every case).
int32_t LFJPGReadJFIF(uint8_t* pJFIF, uint32_t ulJFIFSize);
// Hands the finished stream's own block (ulJFIFSize bytes, a FreeMemory
// block) to the caller instead of copying it, and releases the state (in
// every case); *ppJFIF stays untouched on failure.
int32_t jpgTakeJFIF(uint8_t** ppJFIF, uint32_t ulJFIFSize);

int32_t LFJPGResetJpegEncoder();

int32_t LFJPGJpegEncoderImage(const uint8_t* pBuffer, int32_t lJpgSampling, int32_t lQuality,
                              int32_t bitsPerPixel, int32_t width, int32_t height,
                              int32_t lBytesPerLine, int32_t xResolution, int32_t yResolution,
                              uint32_t* pulJFIFSize);

bool jpgHasEncoderState();
