// McdTurns - the quarter and half turns the crop's outputs can be given:
// the turn a detector code selects, the turned copy and the call of the
// orientation hook.
#pragma once

#include <cstdint>

#include "multicrop/outputs/McdOutputContext.h"

// The turns an output can be given.
enum class McdTurn { None, QuarterCounterClockwise, QuarterClockwise, Half };

// The turn a detector code in 1/128 degree selects: 11520 (and the 127
// codes above it) a quarter counter-clockwise, 34560 a quarter clockwise,
// 23040 a half turn, anything else none.
McdTurn mcdTurnOfCode(int32_t code);

// Copies the W x H image s (n bytes a pixel, 1 or 3: the page's channels)
// turned into t, of the same byte size and apart from s, and stores t's
// width and height. The quarter and half turns are the frame's byte-image
// turns (frame/PixelTurn.h).
void mcdTurnCopy(const uint8_t* s, int32_t W, int32_t H, int32_t n, McdTurn turn, uint8_t* t,
                 uint32_t* width, uint32_t* height);

// Asks the context's orientation hook for the turn of one w x h image of the page's
// kind: *slot becomes its answer (1/128 degree; with angleType 0 one of the
// codes 0, 11520, 23040, 34560), or stays 0 when the hook is not bound or
// writes nothing. Its result is not read.
void mcdDetectTurn(const McdOutputContext& c, uint8_t* image, int32_t w, int32_t h,
                   int32_t angleType, int32_t* slot);
