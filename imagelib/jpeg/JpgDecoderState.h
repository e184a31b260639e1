// The decoder state layer (see JpgDecoderState.cpp). One decoder state
// exists per process; callers serialise through the decoder's busy mark.
#pragma once

#include "jpeg/JpgCodec.h"

// Parses a stream. Header-only: reports the geometry and keeps nothing.
// Decode mode: any kept state is released and the parsed stream kept for
// LFJPGJpegDecoderStrip (the caller's buffer is not read again). The
// outputs after pHeight may be nullptr; MCU width and height are 8 or 16.
int32_t LFJPGWriteJFIF(const uint8_t* pJFIF, uint32_t ulJFIFSize, bool bReadInfoOnly,
                       int32_t* pBitsPerPixel, int32_t* pWidth, int32_t* pHeight,
                       int32_t* pXResolution, int32_t* pYResolution, int32_t* pMCUCount,
                       int32_t* pStripCount, int32_t* pStripMCUCount, int32_t* pMCUWidth,
                       int32_t* pMCUHeight);

// Decodes lines lPosY .. min(lPosY + lLinesNum, height) - 1 of the kept
// stream into pBuffer from its first byte, lBytesPerLine apart: grey one
// byte a pixel, colour R, G, B. lLinesNum must be a multiple of 16 unless
// the strip reaches the last line; lPosY must start an MCU row. Releases
// the state after the last line and on every failure.
int32_t LFJPGJpegDecoderStrip(uint8_t* pBuffer, int32_t lPosY, int32_t lLinesNum,
                              int32_t lBytesPerLine);

// The whole image (JPGMsg_WrongSequence without a kept state).
int32_t LFJPGJpegDecoder(uint8_t* pBuffer, int32_t lBytesPerLine);

// Releases the kept state, if any. Always JPGMsg_Ok.
int32_t LFJPGResetJpegDecoder();

// Whether a parsed stream is kept between strip calls.
bool jpgHasDecoderState();
