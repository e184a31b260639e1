// Cross matching: an orientation cue of 0, 90, 180 or 270 degrees drawn
// from the slanted strokes of one character, and two small operations of
// the same family, a template vote and a parallel test.
//
// The cue comes from two kinds of evidence, in this order: a left-falling
// stroke whose first point is joined in three or four directions (a
// junction, whose rule set reads the stroke counts, the zone and border
// counters and the longest strokes), and otherwise a left- and a
// right-falling stroke that start close together and end apart in columns
// (a crossing pair, judged by the pair's end flags with a few vetoes).
// The stroke path calls it once for each quarter turn of a character.
#include "orientation/strokes/AOstrokeSteps.h"

#include "frame/debug.h"
#include "orientation/strokes/AOstrokeCross.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>

namespace {

constexpr int32_t kTemplateIn = 6823;
constexpr int32_t kTemplateHits = 6838;
constexpr int32_t kTemplateOut = 6839;
constexpr uint32_t kTemplateLogLevel = 1;
constexpr uint32_t kTemplateHitsLogLevel = 2;
constexpr char kCountingCode = 'b';

// Squared cosine above which two chords count as parallel.
constexpr double kParallelCosine2 = 0.7;

int32_t aoPointCount(const AOStroke& stroke)
{
    return std::clamp<int32_t>(stroke.pointCount, 1, AO_STROKE_MAX_POINTS);
}

AoIdList aoList(const int32_t* ids, int32_t count)
{
    return AoIdList{ids, std::clamp<int32_t>(count, 0, AO_WORD_LIST_MAX)};
}

// The right-falling stroke with the most points, bend type 1 ones first,
// the earliest on ties.
bool aoMostPointsRightFalling(const AoCrossTerms& terms, AoStrokeEnds& best)
{
    bool found = false;
    for (const AoIdList& list : {terms.rightBend1, terms.rightOther}) {
        for (int32_t i = 0; i < list.count; ++i) {
            const AoStrokeEnds s = terms.At(list.ids[i]);
            if (!found || s.n > best.n) {
                best = s;
                found = true;
            }
        }
    }
    return found;
}

}  // namespace

AoStrokeEnds aoStrokeEnds(const AOStroke& stroke)
{
    const int32_t n = aoPointCount(stroke);
    AoStrokeEnds e;
    e.stroke = &stroke;
    e.r0 = stroke.list_x[0];
    e.c0 = stroke.list_y[0];
    e.rL = stroke.list_x[n - 1];
    e.cL = stroke.list_y[n - 1];
    e.rM = stroke.list_x[n / 2];
    e.cM = stroke.list_y[n / 2];
    e.n = n;
    e.len = stroke.runLength;
    e.ori = stroke.ori;
    e.startConnect = stroke.startConnect;
    e.endConnect = stroke.endConnect;
    return e;
}

AoCrossTerms aoCrossTerms(const AOStroke* strokes, const AOWord& word, int32_t width,
                          int32_t height)
{
    AoCrossTerms t{};
    t.strokes = strokes;
    t.word = &word;
    t.W = width;
    t.H = height;
    t.half = t.H / 2;
    t.t = std::max(t.W, t.H) / 10;
    t.leftBend1 = aoList(word.leftFallBend1, word.leftFallBend1Count);
    t.leftOther = aoList(word.leftFallOther, word.leftFallOtherCount);
    t.rightBend1 = aoList(word.rightFallBend1, word.rightFallBend1Count);
    t.rightOther = aoList(word.rightFallOther, word.rightFallOtherCount);
    t.nLF = t.leftBend1.count + t.leftOther.count;
    t.nRF = t.rightBend1.count + t.rightOther.count;
    // Id 0 stands for a class without strokes as well as for stroke 0.
    t.LH = t.At(word.longestHorizontal);
    t.LV = t.At(word.longestVertical);
    t.LS = t.At(word.longestStroke);

    constexpr int32_t kH = 0, kV = 1, kRightFalling = 3;
    t.upper = t.Z(0, 0, kRightFalling) + t.Z(0, 1, kRightFalling);
    t.lower = t.Z(2, 1, kRightFalling) + t.Z(2, 2, kRightFalling);
    t.topFrame = t.Z(0, 0, kV) != 0 && t.Z(0, 1, kH) != 0 && t.Z(0, 2, kV) != 0;
    t.sixVerticals = t.Z(0, 0, kV) != 0 && t.Z(0, 1, kV) != 0 && t.Z(0, 2, kV) != 0 &&
                     t.Z(2, 0, kV) != 0 && t.Z(2, 1, kV) != 0 && t.Z(2, 2, kV) != 0;
    t.loneTopVerticals = t.B(0) == 0 && t.B(1) != 0 && t.B(2) == 0 && t.B(3) == 0 &&
                         t.Z(1, 0, kV) == 0 && t.Z(1, 2, kV) == 0 && t.H * 6 - 11 <= t.LV.len * 10;
    t.hasM = aoMostPointsRightFalling(t, t.M);
    return t;
}

int32_t aoCrossMatching(const AOStroke* pStrokes, const AOWord* pWord, int32_t /*lStrokeCount*/,
                        int32_t lWidth, int32_t lHeight, int32_t /*lRotationCode*/, int32_t* pAngle)
{
    *pAngle = 0;
    if (lWidth < 1 || lHeight < 1)
        return 0;
    const AoCrossTerms terms = aoCrossTerms(pStrokes, *pWord, lWidth, lHeight);
    AoCrossOutcome outcome;
    if (aoCrossJunction(terms, outcome) == AoJunctionScan::NoJunction)
        aoCrossPair(terms, outcome);
    *pAngle = outcome.angle;
    return outcome.result;
}

extern "C" {

int32_t CrossMatching(const AOStroke* pStrokes, const AOWord* pWord, int32_t lStrokeCount,
                      int32_t lWidth, int32_t lHeight, int32_t lRotationCode, int32_t* pAngle)
{
    if (pAngle == nullptr)
        return 0;
    if (pStrokes == nullptr || pWord == nullptr) {
        *pAngle = 0;
        return 0;
    }
    return aoCrossMatching(pStrokes, pWord, lStrokeCount, lWidth, lHeight, lRotationCode, pAngle);
}

int32_t CrossTemplate(const AOCrossTemplate* pEntries, int32_t lCount, int32_t lIndex,
                      int32_t* pVotes)
{
    aoStrokeLog(kTemplateLogLevel, kTemplateIn, "CrossTemplate", AoStrokeLogMark::In);
    int32_t hits = 0;
    if (pEntries != nullptr && pVotes != nullptr) {
        for (int32_t i = 0; i < lCount; ++i) {
            if (pEntries[i].code == kCountingCode) {
                // Added as the 32-bit sum wraps.
                pVotes[lIndex] = int32_t(uint32_t(pVotes[lIndex]) + uint32_t(pEntries[i].weight));
                hits = 1;
                break;
            }
        }
    }
    MDBG(kTemplateHitsLogLevel, "", "", "[%s:%d] nHit=%d\n", "AOstroke", kTemplateHits, hits);
    aoStrokeLog(kTemplateLogLevel, kTemplateOut, "CrossTemplate", AoStrokeLogMark::Out);
    return hits;
}

int32_t CheckOrientation(const AOStroke* pA, const AOStroke* pB)
{
    if (pA == nullptr || pB == nullptr)
        return 0;
    const AoStrokeEnds a = aoStrokeEnds(*pA);
    const AoStrokeEnds b = aoStrokeEnds(*pB);
    const int64_t dxa = a.r0 - a.rL, dya = a.c0 - a.cL;
    const int64_t dxb = b.r0 - b.rL, dyb = b.c0 - b.cL;
    const int64_t lengths = (dxa * dxa + dya * dya) * (dxb * dxb + dyb * dyb);
    if (lengths == 0)
        return 0;
    const int64_t dot = dxa * dxb + dya * dyb;
    const double cosine2 = double(dot * dot) / double(lengths);
    return cosine2 > kParallelCosine2 ? 1 : 0;
}

}  // extern "C"
