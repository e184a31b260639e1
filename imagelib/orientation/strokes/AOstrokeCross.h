// The terms the cross matching reads off a stroke buffer and its word, and
// its two stages: the junction rules (AOstrokeCrossJunction.cpp) and the
// crossing pair (AOstrokeCrossPair.cpp). CrossMatching
// (AOstrokeCrossMatch.cpp) runs them in order.
//
// All values are held in 64 bits: the rules compare sums and products of
// sizes that stay far inside 32 bits for any character a stroke buffer can
// describe, and a hand-made record with huge values cannot overflow them.
// Every division drops its remainder.
#pragma once

#include "orientation/strokes/AOstroke.h"

#include <cstdint>

// The points and sizes of one stroke that the rules read, its point count
// taken within 1..AO_STROKE_MAX_POINTS.
struct AoStrokeEnds {
    const AOStroke* stroke = nullptr;
    int64_t r0 = 0, c0 = 0;  // first point: row, column
    int64_t rL = 0, cL = 0;  // last point
    int64_t rM = 0, cM = 0;  // point n / 2
    int64_t n = 0;           // points
    int64_t len = 0;         // runLength
    uint8_t ori = 0;
    uint8_t startConnect = 0, endConnect = 0;
};

AoStrokeEnds aoStrokeEnds(const AOStroke& stroke);

// A slant list of the word, its count taken within 0..AO_WORD_LIST_MAX.
struct AoIdList {
    const int32_t* ids;
    int32_t count;
};

struct AoCrossTerms {
    const AOStroke* strokes;
    const AOWord* word;
    int64_t W, H;
    int64_t half;  // H / 2
    int64_t t;     // minimum size of a stroke that is not of bend type 1
    AoIdList leftBend1, leftOther, rightBend1, rightOther;
    int64_t nLF, nRF;         // left- and right-falling strokes
    AoStrokeEnds LH, LV, LS;  // longest horizontal, vertical, any
    // Right-falling strokes in the top-left and top-middle zones against
    // those in the bottom-middle and bottom-right zones.
    int64_t upper, lower;
    bool topFrame;          // verticals top left and right, a horizontal top middle
    bool sixVerticals;      // verticals in all six top and bottom zones
    bool loneTopVerticals;  // only verticals reach the top, tall, none beside the middle
    bool hasM;
    AoStrokeEnds M;  // the right-falling stroke with the most points

    AoStrokeEnds At(int32_t id) const { return aoStrokeEnds(strokes[id]); }
    // Long strokes by row third, column third and class.
    int64_t Z(int32_t r, int32_t c, int32_t k) const { return word->zoneCount[r][c][k]; }
    // Strokes at the top side by class.
    int64_t B(int32_t k) const { return word->borderCount[0][k]; }
    // M ends above S's first row and starts left of S's middle.
    bool MClears(const AoStrokeEnds& S) const { return hasM && M.rL < S.r0 && M.c0 < S.cM; }
};

AoCrossTerms aoCrossTerms(const AOStroke* strokes, const AOWord& word, int32_t width,
                          int32_t height);

struct AoCrossOutcome {
    int32_t result = 0;
    int32_t angle = 0;
};

enum class AoJunctionScan {
    Decided,    // a rule set, or an undecided junction, settled the outcome
    NoJunction  // go on to the crossing pair
};

// Looks for a left-falling stroke joined in three or four directions at its
// first point and lets its rule set decide.
AoJunctionScan aoCrossJunction(const AoCrossTerms& terms, AoCrossOutcome& outcome);

// Chooses a left- and a right-falling stroke that start together and end
// apart, and judges the pair.
void aoCrossPair(const AoCrossTerms& terms, AoCrossOutcome& outcome);
