// The stroke records: layout, the two initialisers and their log lines.
#include "orientation/strokes/AOstroke.h"

#include "HandStrokes.h"
#include "StrokeLog.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>

namespace {

// The fields stand in their documented order.
#define AO_IN_ORDER(T, a, b) static_assert(offsetof(T, a) < offsetof(T, b), #a " before " #b)
// Each assert only compares two neighbouring fields, but the chain of them orders every AOStroke
// field from list_x to pointCount, so moving any one field breaks the build with a message such as
// "maxX before maxY".
AO_IN_ORDER(AOStroke, list_x, list_y);
AO_IN_ORDER(AOStroke, list_y, maxX);
AO_IN_ORDER(AOStroke, maxX, maxY);
AO_IN_ORDER(AOStroke, maxY, minX);
AO_IN_ORDER(AOStroke, minX, minY);
AO_IN_ORDER(AOStroke, minY, ori);
AO_IN_ORDER(AOStroke, ori, startConnect);
AO_IN_ORDER(AOStroke, startConnect, endConnect);
AO_IN_ORDER(AOStroke, endConnect, id);
AO_IN_ORDER(AOStroke, id, slant);
AO_IN_ORDER(AOStroke, slant, bulge);
AO_IN_ORDER(AOStroke, bulge, bendOffset);
AO_IN_ORDER(AOStroke, bendOffset, farX);
AO_IN_ORDER(AOStroke, farX, farY);
AO_IN_ORDER(AOStroke, farY, farIndex);
AO_IN_ORDER(AOStroke, farIndex, bendType);
AO_IN_ORDER(AOStroke, bendType, runLength);
AO_IN_ORDER(AOStroke, runLength, leftArea);
AO_IN_ORDER(AOStroke, leftArea, rightArea);
AO_IN_ORDER(AOStroke, rightArea, altLeftArea);
AO_IN_ORDER(AOStroke, altLeftArea, altRightArea);
AO_IN_ORDER(AOStroke, altRightArea, downLeftSteps);
AO_IN_ORDER(AOStroke, downLeftSteps, downRightSteps);
AO_IN_ORDER(AOStroke, downRightSteps, straightSteps);
AO_IN_ORDER(AOStroke, straightSteps, inkRun);
AO_IN_ORDER(AOStroke, inkRun, widestIndex);
AO_IN_ORDER(AOStroke, widestIndex, pointCount);
// The same chain for AOWord runs from leftFallBend1 through the lists, their counts and the
// longest-stroke fields to xCut and yCut.
AO_IN_ORDER(AOWord, leftFallBend1, leftFallBend1Count);
AO_IN_ORDER(AOWord, leftFallBend1Count, rightFallBend1);
AO_IN_ORDER(AOWord, rightFallBend1, rightFallBend1Count);
AO_IN_ORDER(AOWord, rightFallBend1Count, leftFallOther);
AO_IN_ORDER(AOWord, leftFallOther, leftFallOtherCount);
AO_IN_ORDER(AOWord, leftFallOtherCount, rightFallOther);
AO_IN_ORDER(AOWord, rightFallOther, rightFallOtherCount);
AO_IN_ORDER(AOWord, rightFallOtherCount, longestHorizontal);
AO_IN_ORDER(AOWord, longestHorizontal, longestVertical);
AO_IN_ORDER(AOWord, longestVertical, longestLeftFalling);
AO_IN_ORDER(AOWord, longestLeftFalling, longestRightFalling);
AO_IN_ORDER(AOWord, longestRightFalling, longestStroke);
AO_IN_ORDER(AOWord, longestStroke, zoneCount);
AO_IN_ORDER(AOWord, zoneCount, borderCount);
AO_IN_ORDER(AOWord, borderCount, xCut);
AO_IN_ORDER(AOWord, xCut, yCut);
#undef AO_IN_ORDER

// list_x at 200 bytes means one byte per point, and inkRun at 800 bytes means four bytes for each
// of the same 200 points.
static_assert(sizeof(AOStroke::list_x) == 200 && sizeof(AOStroke::inkRun) == 200 * 4,
              "200 points a stroke");
// 800 bytes hold 200 four-byte stroke ids.
static_assert(sizeof(AOWord::leftFallOther) == 200 * 4, "200 ids a list");
// 36 bytes is 3 x 3 zones times 4 classes of one-byte counters, and 16 is 4 borders times 4
// classes.
static_assert(sizeof(AOWord::zoneCount) == 36 && sizeof(AOWord::borderCount) == 16,
              "8-bit counters");

// Compares the whole object representation, so C arrays, which EXPECT_EQ cannot compare, are
// checked element by element in one call.
template <typename T>
bool SameBytes(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(StrokeRecords, InitialStrokeClearsTheTracingFieldsOnly)
{
    AOStroke used;
    // The 0x5A fill marks every byte, so a field that InitialStroke does not write keeps a pattern
    // that the checks below can recognise.
    std::memset(&used, 0x5A, sizeof used);
    // The doubles get real non-zero values so their reset to 0.0 is visible.
    used.slant = 2.5;
    used.bulge = 3.0;
    used.bendOffset = -1.0;
    // s is the copy that gets initialised, and used stays as the untouched reference.
    AOStroke s = used;

    // The start minimum goes into minX and minY and the maxima go to 0, so the first traced point
    // sets both ends of the box.
    InitialStroke(&s, 200);

    EXPECT_EQ(s.pointCount, 0);
    EXPECT_EQ(s.minX, 200);
    EXPECT_EQ(s.minY, 200);
    EXPECT_EQ(s.maxX, 0);
    EXPECT_EQ(s.maxY, 0);
    EXPECT_EQ(s.ori, 0);
    EXPECT_EQ(s.bendType, 0);
    EXPECT_EQ(s.slant, 0.0);
    EXPECT_EQ(s.bulge, 0.0);
    EXPECT_EQ(s.bendOffset, 0.0);
    EXPECT_EQ(s.farX, 0);
    EXPECT_EQ(s.farY, 0);
    // Left as they were.
    EXPECT_TRUE(SameBytes(s.list_x, used.list_x));
    EXPECT_TRUE(SameBytes(s.list_y, used.list_y));
    EXPECT_EQ(s.id, used.id);
    EXPECT_EQ(s.runLength, used.runLength);
    EXPECT_EQ(s.farIndex, used.farIndex);
    EXPECT_EQ(s.startConnect, used.startConnect);
    EXPECT_EQ(s.endConnect, used.endConnect);
    EXPECT_EQ(s.widestIndex, used.widestIndex);
    EXPECT_TRUE(SameBytes(s.leftArea, used.leftArea));
    EXPECT_TRUE(SameBytes(s.rightArea, used.rightArea));
    EXPECT_TRUE(SameBytes(s.altLeftArea, used.altLeftArea));
    EXPECT_TRUE(SameBytes(s.altRightArea, used.altRightArea));
    EXPECT_TRUE(SameBytes(s.downLeftSteps, used.downLeftSteps));
    EXPECT_TRUE(SameBytes(s.downRightSteps, used.downRightSteps));
    EXPECT_TRUE(SameBytes(s.straightSteps, used.straightSteps));
    EXPECT_TRUE(SameBytes(s.inkRun, used.inkRun));
}

TEST(StrokeRecords, InitialStrokeKeepsTheLowEightBitsOfTheStartMinimum)
{
    // Zero-initialised, so only the minimum's truncation is under test.
    AOStroke s{};
    // 300 does not fit the 8-bit minimum: 300 - 256 = 44.
    InitialStroke(&s, 300);
    EXPECT_EQ(s.minX, 44);
    EXPECT_EQ(s.minY, 44);
}

TEST(StrokeRecords, InitialAOWordEmptiesCountsAndLongestOnly)
{
    AOWord used;
    // Filled with 0x3C, so every count and longest field starts non-zero.
    std::memset(&used, 0x3C, sizeof used);
    AOWord w = used;

    InitialAOWord(&w);

    EXPECT_EQ(w.leftFallBend1Count, 0);
    EXPECT_EQ(w.rightFallBend1Count, 0);
    EXPECT_EQ(w.leftFallOtherCount, 0);
    EXPECT_EQ(w.rightFallOtherCount, 0);
    EXPECT_EQ(w.longestHorizontal, 0);
    EXPECT_EQ(w.longestVertical, 0);
    EXPECT_EQ(w.longestLeftFalling, 0);
    EXPECT_EQ(w.longestRightFalling, 0);
    EXPECT_EQ(w.longestStroke, 0);
    // The id lists keep their stale ids, so a reader must bound them by the cleared counts.
    EXPECT_TRUE(SameBytes(w.leftFallBend1, used.leftFallBend1));
    EXPECT_TRUE(SameBytes(w.rightFallBend1, used.rightFallBend1));
    EXPECT_TRUE(SameBytes(w.leftFallOther, used.leftFallOther));
    EXPECT_TRUE(SameBytes(w.rightFallOther, used.rightFallOther));
    EXPECT_TRUE(SameBytes(w.zoneCount, used.zoneCount));
    EXPECT_TRUE(SameBytes(w.borderCount, used.borderCount));
    EXPECT_TRUE(SameBytes(w.xCut, used.xCut));
    EXPECT_TRUE(SameBytes(w.yCut, used.yCut));
}

TEST_F(StrokeLog, EntryAndExitLinesAtLevelTen)
{
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* text;
    };
    // Each case is one call together with the exact text it must log, including the space after
    // "in".
    const Case cases[] = {
        {"InitialStroke",
         [] {
             AOStroke s{};
             InitialStroke(&s, 200);
         },
         "[AOstroke:20] InitialStroke in \n[AOstroke:41] InitialStroke out\n"},
        {"InitialAOWord",
         [] {
             AOWord w{};
             InitialAOWord(&w);
         },
         "[AOstroke:46] InitialAOWord in \n[AOstroke:59] InitialAOWord out\n"},
        {"AssignStrokeEx",
         [] {
             aotest::StrokeBuffer buffer(2);
             AOWord w{};
             // Places a horizontal stroke at id 1 of a two-record buffer; Complete then has to
             // pass through AssignStrokeEx, as the expected entry and exit lines show.
             aotest::PlaceStroke(buffer, 1, AO_ORI_HORIZONTAL, aotest::RowRun(3, 2, 6), 5);
             aotest::Complete(buffer, 1, 6, w, 10, 1);
         },
         "[AOstroke:243] AssignStrokeEx in \n[AOstroke:444] AssignStrokeEx out\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // At level 9 the call must not create the log file at all; the same call at level 10 must
        // write exactly the two lines.
        nDebugLevel = 9;
        c.call();
        EXPECT_FALSE(Exists("DebugLog.Log"));
        nDebugLevel = 10;
        c.call();
        EXPECT_EQ(Lines(), c.text);
        // Removing the log lets the next case's Exists check at level 9 start from no file.
        std::remove(folder.file("DebugLog.Log").c_str());
    }
}

// A missing record or word is left alone, without a log line.
TEST_F(StrokeLog, MissingRecordsAreRefusedWithoutALine)
{
    aotest::StrokeBuffer buffer(2);
    AOStroke& s = aotest::PlaceStroke(buffer, 1, AO_ORI_HORIZONTAL, aotest::RowRun(3, 2, 6), 5);
    // A bytewise snapshot of the placed stroke, so that any write by the refused calls shows up.
    const AOStroke before = s;
    AOWord w{};
    nDebugLevel = 10;
    // Level 10 is set, so a call that went past its null check would leave a log file behind.
    InitialStroke(nullptr, 200);
    InitialAOWord(nullptr);
    // A null stroke with a valid word, then a valid stroke with a null word, cover both refusals
    // of AssignStrokeEx.
    AssignStrokeEx(nullptr, 9, 9, 0, 0, 5, 0, &w, 10, 1);
    AssignStrokeEx(&s, 9, 9, 0, 0, 5, 0, nullptr, 10, 1);
    EXPECT_FALSE(Exists("DebugLog.Log"));
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
}

}  // namespace
