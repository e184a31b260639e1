// BpDarkRoute - the verdict on a page whose reference level lies below 100
// (dark paper, or an extreme page whose backing was not painted).
//
//   bpStretchFor         the stretch for a reference level
//   bpStretchLevel       one level stretched
//   bpStretchPage        S from G
//   bpDarkPageVerdict    second scan on S, grouping, the boxes' steps
//
// The stretch maps the paper and everything lighter to 255 and reads the
// rest through the factor k = 255 / c x 1024 (fixed point, 10 bits), so
// only levels well below the paper's (those whose stretched level stays
// below 221) become 0: with c = the reference level - 10, or c = 50 and
// k = 5222 for a reference level of 10 or less.
#pragma once

#include "blankpage/entry/BpCall.h"

#include <cstdint>

struct BpStretch {
    int32_t c;  // this level and above: 255
    int32_t k;  // factor for the levels below, 1/1024
};

BpStretch bpStretchFor(int32_t nMaxHistIndex);
uint8_t bpStretchLevel(const BpStretch& stretch, uint8_t v);

// S over the first w x h - 1 pixels of G; the last pixel of S is left as
// it is.
void bpStretchPage(const uint8_t* G, int64_t count, const BpStretch& stretch, uint8_t* S);

// The dark-page route after the content scan: allocates S (zero-filled)
// and stretches G by levels.nMaxHistIndex; counts the interior's steps
// S(x, y) to S(x + 1, y) of more than LevelTH into verdict.SecondCount,
// recording the first of them in BPInfoData from its start; N is the
// larger of the two counts. Then 1 blank or 0 not blank: an extreme page
// by N < 21 alone; N < 15 blank, N > 3000 not; else the groups (without
// the isolation filter): a largest group below 15 points is blank; a page
// where the largest group's box, or the box of any other group of 20 points
// or more whose count differs from the largest, has a quarter of its
// columns or rows with more than three steps above TransitionTH is not.
// ERR_LOWMEMORY when S cannot be allocated.
int32_t bpDarkPageVerdict(BpCall* pCall);
