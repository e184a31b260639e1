// StrokeProc: the stroke analysis of one cut-out character. The character
// is decomposed once; the three quarter turns reuse its strokes, and each
// of the four orientations is matched on its own.
#include "orientation/strokes/AOstrokeSteps.h"

namespace {

constexpr int32_t kStrokeProcIn = 7912;
constexpr int32_t kStrokeProcOut = 8027;
constexpr int32_t kTurns = 4;
constexpr int32_t kVote = 3;  // what one matching orientation adds

// The rotation code CrossMatching is told for each number of quarter
// turns; the result of a match is the code + 1.
constexpr int32_t kRotationCode[kTurns] = {0, 3, 2, 1};

}  // namespace

AoCrossMatchFunc g_aoStrokeCrossMatch = aoCrossMatching;

int32_t aoStrokeProc(uint8_t* pCanvas, uint8_t* /*pSecond*/, uint8_t* pWork, int32_t /*lCharWidth*/,
                     int32_t /*lCharHeight*/, int32_t /*lSize*/, int32_t lDepth,
                     int32_t lWindowWidth, int32_t lWindowHeight, int32_t lStride, AOWord* pWord,
                     int32_t* pVotes, int32_t /*lIndex*/)
{
    aoStrokeLog(AO_STROKE_LOG_LEVEL, kStrokeProcIn, "StrokeProc", AoStrokeLogMark::In);
    AOStroke* buffers[kTurns] = {};
    bool complete = true;
    for (AOStroke*& buffer : buffers) {
        buffer = static_cast<AOStroke*>(
            AllocateMemory(nullptr, AO_STROKE_BUFFER_BYTES, LF_ALLOC_ZEROFILL));
        if (buffer == nullptr) {
            complete = false;
            break;
        }
    }

    int32_t result = 0;
    if (complete) {
        int32_t count = AO_STROKE_BUFFER_STROKES;
        aoStrokeDecompose(pCanvas, pWork, buffers[0], &count, pWord, lWindowWidth, lWindowHeight,
                          lStride, lDepth);

        // Turn r shows the character r quarter turns on: its width and
        // height trade places at every turn.
        AOWord turned[kTurns - 1] = {};
        const AOWord* words[kTurns] = {pWord, &turned[0], &turned[1], &turned[2]};
        int32_t widths[kTurns] = {lWindowWidth, lWindowHeight, lWindowWidth, lWindowHeight};
        int32_t heights[kTurns] = {lWindowHeight, lWindowWidth, lWindowHeight, lWindowWidth};
        for (int32_t r = 1; r < kTurns; ++r)
            aoStrokeRotate90(buffers[r - 1], buffers[r], words[r - 1], &turned[r - 1], count,
                             heights[r - 1], widths[r - 1]);

        for (int32_t r = 0; r < kTurns; ++r) {
            int32_t angle = 0;
            if (g_aoStrokeCrossMatch(buffers[r], words[r], count, widths[r], heights[r],
                                     kRotationCode[r], &angle) <= 0)
                continue;
            int64_t m = (360 - 90 * int64_t{r} - angle) % 360;
            if (m < 0)
                m += 360;
            pVotes[m / 90] += kVote;
            result = kRotationCode[r] + 1;
        }
    }

    aoStrokeLog(AO_STROKE_LOG_LEVEL, kStrokeProcOut, "StrokeProc", AoStrokeLogMark::Out);
    for (AOStroke* buffer : buffers)
        if (buffer != nullptr)
            FreeMemory(buffer);
    return result;
}

extern "C" {

int32_t StrokeProc(uint8_t* pCanvas, uint8_t* pSecond, uint8_t* pWork, int32_t lCharWidth,
                   int32_t lCharHeight, int32_t lSize, int32_t lDepth, int32_t lWindowWidth,
                   int32_t lWindowHeight, int32_t lStride, AOWord* pWord, int32_t* pVotes,
                   int32_t lIndex)
{
    if (pWord == nullptr || pVotes == nullptr)
        return 0;
    return aoStrokeProc(pCanvas, pSecond, pWork, lCharWidth, lCharHeight, lSize, lDepth,
                        lWindowWidth, lWindowHeight, lStride, pWord, pVotes, lIndex);
}

}  // extern "C"
