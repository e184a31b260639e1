// Contour store: growth and its refusal, kinds, deletion by moving the last
// record, reset, the occupancy report and allocation failures.
#include "ContourKit.h"
#include "AllocatorHooks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// These four points are shared by every insert below; a stored record refers to this array itself
// rather than a copy, as the kind test checks.
CONTOURPOINT gPoints[4] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};

// Kind 1 goes to the outer list and any other kind to the inner list; a nonzero grow lets a full
// list enlarge instead of refusing.
int Insert(CONTOURGROUP& g, uint8_t kind, uint8_t grow, int32_t minX = 2, int32_t maxX = 9)
{
    return SCInsertContour(gPoints, 4, minX, maxX, 3, 8, kind, grow, &g);
}

TEST(ContourStore, EmptyStoreGrowsByOneStepOrRefusesWithItsWarning)
{
    CapturedLog log;
    Store s(0, 0, 0);
    ASSERT_EQ(s.status, 0);
    EXPECT_EQ(s.g.Points, nullptr);
    EXPECT_EQ(s.g.Outer, nullptr);
    EXPECT_EQ(s.g.Inner, nullptr);

    // With zero capacity and grow 0, both lists refuse with -1 and change no count, and each list
    // logs its own numbered warning.
    EXPECT_EQ(Insert(s.g, 1, 0), -1);
    EXPECT_EQ(Insert(s.g, 5, 0), -1);
    EXPECT_EQ(s.g.OuterCount, 0);
    EXPECT_EQ(s.g.InnerCount, 0);
    EXPECT_EQ(s.g.PointCount, 0);
    const std::string text = log.Text();
    // The warnings carry the tag SCSketchContour, not the insert's own name.
    EXPECT_NE(text.find("[SCSketchContour:"), std::string::npos);
    EXPECT_NE(text.find("] Warning! #3145 Buffer is full.\n"), std::string::npos);
    EXPECT_NE(text.find("] Warning! #3146 Buffer is full.\n"), std::string::npos);

    // Growing from empty adds one step, so capacity goes from 0 to 1024.
    EXPECT_EQ(Insert(s.g, 1, 1), 0);
    EXPECT_EQ(s.g.OuterCapacity, 1024);
    EXPECT_EQ(s.g.OuterCount, 1);
    EXPECT_EQ(s.g.PointCount, 4);
}

TEST(ContourStore, FullListGrowsByExactlyOneStepAndKeepsItsRecords)
{
    Store s(0, 1000, 0);
    for (int32_t i = 0; i < 1000; ++i)
        ASSERT_EQ(Insert(s.g, 1, 0, i, i + 10), 0);
    ASSERT_EQ(Insert(s.g, 1, 0), -1);
    ASSERT_EQ(Insert(s.g, 1, 1, 5000, 5001), 0);
    // The step is fixed rather than a doubling: 1000 + 1024 = 2024.
    EXPECT_EQ(s.g.OuterCapacity, 2024);
    EXPECT_EQ(s.g.OuterCount, 1001);
    for (int32_t i = 0; i < 1000; ++i) {
        ASSERT_EQ(s.g.Outer[i].MinX, i);
        // Width counts both ends: maxX i + 10 minus minX i, plus 1, gives 11.
        ASSERT_EQ(s.g.Outer[i].Width, 11);
    }
    EXPECT_EQ(s.g.Outer[1000].MinX, 5000);
}

TEST(ContourStore, RecordCarriesItsBoxAndDerivedFieldsAndAnyOtherKindIsInner)
{
    Store s(0, 4, 4);
    // Kind 7 is not 1, so the record lands in the inner list and is stored with Kind 5.
    ASSERT_EQ(SCInsertContour(gPoints, 4, 3, 10, 5, 8, 7, 0, &s.g), 0);
    EXPECT_EQ(s.g.OuterCount, 0);
    ASSERT_EQ(s.g.InnerCount, 1);
    const CONTOURINFO& r = s.g.Inner[0];
    EXPECT_EQ(r.Kind, 5);
    EXPECT_EQ(r.Points, gPoints);
    EXPECT_EQ(r.PointCount, 4);
    EXPECT_EQ(r.CenterX, 6);  // (3 + 10) >> 1
    EXPECT_EQ(r.CenterY, 6);  // (5 + 8) >> 1
    // Width is 10 - 3 + 1 = 8 and Height is 8 - 5 + 1 = 4.
    EXPECT_EQ(r.Width, 8);
    EXPECT_EQ(r.Height, 4);
    EXPECT_EQ(r.NestedOuter, nullptr);
    EXPECT_EQ(r.NestedInner, nullptr);
    EXPECT_EQ(r.NestedOuterCount + r.NestedInnerCount, 0);
}

struct DeleteCase {
    const char* name;
    int records;       // outer records with MinX 0, 1, 2 ...
    int32_t index;     // index argument
    int recordToPass;  // -1 passes no record
    std::vector<int32_t> expectedMinX;
};

class ContourDelete : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(ContourDelete, MovesTheLastRecordIntoTheGap)
{
    const DeleteCase& c = GetParam();
    Store s(0, 8, 0);
    for (int i = 0; i < c.records; ++i)
        ASSERT_EQ(Insert(s.g, 1, 0, i, i), 0);
    // When a record is passed, it decides what is deleted and the index is ignored, as the
    // by-record case with index 7 shows.
    CONTOURINFO* record = c.recordToPass < 0 ? nullptr : &s.g.Outer[c.recordToPass];
    EXPECT_EQ(SCDeleteContour(1, c.index, record, &s.g), 0);
    std::vector<int32_t> minX;
    for (int32_t i = 0; i < s.g.OuterCount; ++i)
        minX.push_back(s.g.Outer[i].MinX);
    EXPECT_EQ(minX, c.expectedMinX);
}

// Deleting slot 0 of MinX 0, 1, 2 moves the last record into the gap, giving 2, 1. An index past
// the end removes the last record.
INSTANTIATE_TEST_SUITE_P(
    Cases, ContourDelete,
    ::testing::Values(DeleteCase{"EmptyList", 0, 0, -1, {}}, DeleteCase{"OnlyRecord", 1, 0, -1, {}},
                      DeleteCase{"FirstOfThreeByIndex", 3, 0, -1, {2, 1}},
                      DeleteCase{"FirstOfThreeByRecord", 3, 7, 0, {2, 1}},
                      DeleteCase{"IndexPastTheEndTakesTheLast", 3, 9, -1, {0, 1}},
                      DeleteCase{"LastByRecord", 3, 0, 2, {0, 1}}),
    [](const ::testing::TestParamInfo<DeleteCase>& info) { return info.param.name; });

TEST(ContourStore, DeleteOfTheOtherKindTouchesOnlyTheInnerList)
{
    Store s(0, 4, 4);
    ASSERT_EQ(Insert(s.g, 1, 0), 0);
    ASSERT_EQ(Insert(s.g, 9, 0), 0);
    // Kind 3 is not 1, so only the inner list loses its record.
    EXPECT_EQ(SCDeleteContour(3, 0, nullptr, &s.g), 0);
    EXPECT_EQ(s.g.OuterCount, 1);
    EXPECT_EQ(s.g.InnerCount, 0);
}

TEST(ContourStore, ResetEmptiesTheListsAndKeepsTheArrays)
{
    Store s(100, 10, 20);
    ASSERT_EQ(Insert(s.g, 1, 0), 0);
    ASSERT_EQ(Insert(s.g, 5, 0), 0);
    CONTOURINFO* outer = s.g.Outer;
    EXPECT_EQ(SCResetContourGroup(&s.g), 0);
    // Reset zeros all four counts but keeps the capacities and the outer array pointer.
    EXPECT_EQ(s.g.PointCount + s.g.OuterCount + s.g.InnerCount + s.g.NestingCount, 0);
    EXPECT_EQ(s.g.PointCapacity, 100);
    EXPECT_EQ(s.g.OuterCapacity, 10);
    EXPECT_EQ(s.g.InnerCapacity, 20);
    EXPECT_EQ(s.g.Outer, outer);
}

TEST(ContourStore, ReportQuotesTheStoresOwnRecordSizes)
{
    Store s(1000, 100, 100);
    ASSERT_EQ(Insert(s.g, 1, 0), 0);
    char text[400];
    // The return value is the buffer size passed in, here 400; the short-buffer cases return 11, 1
    // and 0 the same way.
    EXPECT_EQ(SCContourStorageInfo(&s.g, text, sizeof text), 400);
    // 100 x 60 / 1024 = 5, 1000 x 8 / 1024 = 7, (8000 + 12000) / 1024 = 19.
    EXPECT_STREQ(text, "Outer contour size/capacity: 1 / 100 (5 KB)\n"
                       "Inner contour size/capacity: 0 / 100 (5 KB)\n"
                       "Point buffer size/capacity: 4 / 1000 (7 KB)\n"
                       "Total structure capacity: 19 KB");
}

TEST(ContourStore, ShortReportBuffersAreCutAndNeverOverrun)
{
    Store s(1000, 100, 100);
    std::vector<char> cut(11, 'x');  // exactly 11 bytes for ASan
    // Eleven bytes hold ten characters plus the terminator.
    EXPECT_EQ(SCContourStorageInfo(&s.g, cut.data(), 11), 11);
    EXPECT_STREQ(cut.data(), "Outer cont");

    char one[1] = {'x'};
    EXPECT_EQ(SCContourStorageInfo(&s.g, one, 1), 1);
    // A one-byte buffer gets only the terminator.
    EXPECT_EQ(one[0], '\0');

    char* none = static_cast<char*>(std::malloc(1));
    none[0] = 'x';
    EXPECT_EQ(SCContourStorageInfo(&s.g, none, 0), 0);
    // A size of 0 leaves the buffer untouched.
    EXPECT_EQ(none[0], 'x');
    std::free(none);
}

TEST(ContourStore, PainterColoursEveryPointAndMarksFirstPointsWithTheirCounts)
{
    Store s(0, 2, 2);
    CONTOURPOINT outer[2] = {{0, 0}, {1, 0}};
    CONTOURPOINT inner[2] = {{1, 0}, {1, 1}};
    ASSERT_EQ(SCInsertContour(outer, 2, 0, 1, 0, 0, 1, 0, &s.g), 0);
    ASSERT_EQ(SCInsertContour(inner, 2, 1, 1, 0, 1, 5, 0, &s.g), 0);
    s.g.Outer[0].NestedOuterCount = 258;  // painted modulo 256
    s.g.Outer[0].NestedInnerCount = 1;
    std::vector<uint8_t> rgb(2 * 2 * 3, 0);
    // The first three colour values are the outer colour and the last three the inner. The 2 x 2
    // picture has three bytes per pixel in row order, so pixel (0, 1), which no chain reaches,
    // stays 0.
    SCPlotContour(rgb.data(), 2, 2, &s.g, 10, 20, 30, 40, 50, 60);
    const std::vector<uint8_t> expected = {
        2, 1, 255, 10, 20, 30,  // outer first point, then outer colour over the inner start
        0, 0, 0,   40, 50, 60,  // inner's last point keeps the inner colour
    };
    EXPECT_EQ(rgb, expected);
}

class ContourStoreAllocation : public FailingAllocator {};

TEST_F(ContourStoreAllocation, InitFailureAtEachArrayReleasesEverything)
{
    // Steps 1 to 3 fail each of the three array allocations in turn. No live block is left
    // afterwards, so any arrays already made are freed again.
    for (int step = 1; step <= 3; ++step) {
        SCOPED_TRACE(step);
        CapturedLog log;
        // g starts uninitialised, so a failed init must still leave it fit for the release at the
        // end of the loop.
        CONTOURGROUP g;
        FailAllocation(step);
        EXPECT_EQ(SCInitContourGroup(&g, 10, 10, 10), ERR_LOWMEMORY);
        EXPECT_EQ(LiveBlocks(), 0u);
        EXPECT_EQ(g.Points, nullptr);
        EXPECT_EQ(g.PointCapacity + g.OuterCapacity + g.InnerCapacity, 0);
        EXPECT_NE(log.Text().find("] Error! Allocate memory failed.\n"), std::string::npos);
        EXPECT_EQ(SCReleaseContourGroup(&g), 0);  // a second release is harmless
    }
}

TEST_F(ContourStoreAllocation, GrowthFailureLeavesTheStoreUnchanged)
{
    CONTOURGROUP g;
    // The outer capacity is 1, so the second insert with grow set must reallocate the outer list.
    ASSERT_EQ(SCInitContourGroup(&g, 0, 1, 0), 0);
    ASSERT_EQ(Insert(g, 1, 0), 0);
    CONTOURINFO* before = g.Outer;
    // The next allocation, the outer list's growth, fails; the array, count, capacity and point
    // count all stay as they were.
    FailAllocation(1);
    EXPECT_EQ(Insert(g, 1, 1), ERR_LOWMEMORY);
    EXPECT_EQ(g.Outer, before);
    EXPECT_EQ(g.OuterCount, 1);
    EXPECT_EQ(g.OuterCapacity, 1);
    EXPECT_EQ(g.PointCount, 4);
    SCReleaseContourGroup(&g);
    // Nothing is left live after release, so the failed growth leaked no block.
    EXPECT_EQ(LiveBlocks(), 0u);
}

}  // namespace
