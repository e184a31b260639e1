// The stroke records' initialisers and the helpers every stroke operation
// shares: the log lines and the capped append to a word's slant lists.
#include "orientation/strokes/AOstrokeSteps.h"

#include "frame/debug.h"

namespace {

// Fixed line numbers of the log lines.
constexpr int32_t kInitialStrokeIn = 20;
constexpr int32_t kInitialStrokeOut = 41;
constexpr int32_t kInitialWordIn = 46;
constexpr int32_t kInitialWordOut = 59;

}  // namespace

// Every mark writes the same tag, line number and name; the marks differ only in the text after
// the name: "in " with a trailing space, "out", or "out " with a trailing space.
void aoStrokeLog(uint32_t ulLevel, int32_t lLine, const char* pName, AoStrokeLogMark mark)
{
    switch (mark) {
    case AoStrokeLogMark::In:
        MDBG(ulLevel, "", "", "[%s:%d] %s in \n", "AOstroke", lLine, pName);
        break;
    case AoStrokeLogMark::Out:
        MDBG(ulLevel, "", "", "[%s:%d] %s out\n", "AOstroke", lLine, pName);
        break;
    case AoStrokeLogMark::OutSpaced:
        MDBG(ulLevel, "", "", "[%s:%d] %s out \n", "AOstroke", lLine, pName);
        break;
    }
}

// The id is stored only while the count lies in 0 to AO_WORD_LIST_MAX - 1. A full or negative
// count leaves both the list and the count unchanged, so extra ids are dropped without notice.
void aoAppendStrokeId(int32_t* pList, int32_t* pCount, int32_t id)
{
    if (*pCount < 0 || *pCount >= AO_WORD_LIST_MAX)
        return;
    pList[*pCount] = id;
    ++*pCount;
}

// Clears only the four list counts and the five longest values; the list entries themselves stay
// but are unread past their counts.
void aoInitialAOWord(AOWord* pWord)
{
    aoStrokeLog(AO_STROKE_LOG_LEVEL, kInitialWordIn, "InitialAOWord", AoStrokeLogMark::In);
    pWord->leftFallBend1Count = 0;
    pWord->rightFallBend1Count = 0;
    pWord->leftFallOtherCount = 0;
    pWord->rightFallOtherCount = 0;
    pWord->longestHorizontal = 0;
    pWord->longestVertical = 0;
    pWord->longestLeftFalling = 0;
    pWord->longestRightFalling = 0;
    pWord->longestStroke = 0;
    aoStrokeLog(AO_STROKE_LOG_LEVEL, kInitialWordOut, "InitialAOWord", AoStrokeLogMark::Out);
}

extern "C" {

void InitialStroke(AOStroke* pStroke, int32_t lStartMin)
{
    if (pStroke == nullptr)
        return;
    // A null stroke returns before the in line, so no log pair is written.
    aoStrokeLog(AO_STROKE_LOG_LEVEL, kInitialStrokeIn, "InitialStroke", AoStrokeLogMark::In);
    pStroke->maxX = 0;
    pStroke->maxY = 0;
    // The minima start at lStartMin cast to 8 bits and the maxima at 0. With the tracer's 200, any
    // coordinate below 200 lowers the minima.
    pStroke->minX = static_cast<uint8_t>(lStartMin);
    pStroke->minY = static_cast<uint8_t>(lStartMin);
    pStroke->ori = 0;
    pStroke->bendType = AO_BEND_NONE;
    pStroke->pointCount = 0;
    pStroke->slant = 0.0;
    pStroke->bulge = 0.0;
    pStroke->bendOffset = 0.0;
    pStroke->farX = 0;
    pStroke->farY = 0;
    aoStrokeLog(AO_STROKE_LOG_LEVEL, kInitialStrokeOut, "InitialStroke", AoStrokeLogMark::Out);
}

void InitialAOWord(AOWord* pWord)
{
    if (pWord == nullptr)
        return;
    aoInitialAOWord(pWord);
}

}  // extern "C"
