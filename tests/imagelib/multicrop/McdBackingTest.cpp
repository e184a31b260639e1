// The backing mark: the four scans and their edge rule, the backing level,
// the mark against it and the clean-up, on small test areas drawn here,
// and the level measured on a page of the fixture kit.
#include "DebugFixture.h"
#include "MultiDocPage.h"

#include "multicrop/prepare/McdBacking.h"
#include "multicrop/prepare/McdPreparation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

struct Area {
    int32_t W, H;
    std::vector<uint8_t> px;

    Area(int32_t w, int32_t h, uint8_t fill = 0) : W(w), H(h), px(static_cast<size_t>(w) * h, fill)
    {}
    void Row(int32_t y, const std::vector<uint8_t>& values)
    {
        std::copy(values.begin(), values.end(), px.begin() + static_cast<ptrdiff_t>(y) * W);
    }
    void Block(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t v)
    {
        for (int32_t y = y0; y < y1; ++y)
            for (int32_t x = x0; x < x1; ++x)
                px[static_cast<size_t>(y) * W + x] = v;
    }
};

std::vector<uint8_t> Runs(std::initializer_list<std::pair<int, uint8_t>> runs)
{
    std::vector<uint8_t> row;
    for (const auto& [n, v] : runs)
        row.insert(row.end(), static_cast<size_t>(n), v);
    return row;
}

int32_t Hits(const Area& a, int scan)
{
    return mcdScanForBacking(a.px.data(), a.W, a.H, scan).hits;
}

// A row 12 wide whose only pair position (5, 6) is a rising edge seen
// from the left, after a window {v, 40, 40, 40, 40} of mean (160 + v) / 5.
// Seen from the right it is a falling edge whose window {65, 40, 40, 40,
// 40} has a mean of exactly 45: no hit.
std::vector<uint8_t> EdgeRow(uint8_t v)
{
    return {v, 40, 40, 40, 40, 65, 200, 200, 200, 200, 200, 200};
}

}  // namespace

// Scans on single rows (no column is 12 high, so scans 2 and 4 have no
// pairs): the thresholds, the pair positions and the edge state.
TEST(McdBackingScan, EdgeRuleTable)
{
    struct Case {
        std::string name;
        std::vector<std::vector<uint8_t>> rows;
        int32_t scan1, scan3;
    };
    const std::vector<Case> cases = {
        {"a step of 30 is no edge", {Runs({{6, 10}, {6, 40}})}, 0, 0},
        {"a step of 31 is", {Runs({{6, 10}, {6, 41}})}, 1, 1},
        {"window mean 45 is no hit", {Runs({{6, 45}, {6, 200}})}, 0, 0},
        {"window mean 44 is", {Runs({{6, 44}, {6, 200}})}, 1, 1},
        {"falling edge: window b and four after", {Runs({{6, 200}, {6, 10}})}, 1, 1},
        // Walked from the right, a is the pixel at p + 1 and a rising
        // edge's window lies at p + 2 .. p + 6 (mean 8); from the left the
        // same pair is a falling edge with the window p + 1 .. p + 5 (48).
        {"rising edge walked from the right", {{0, 0, 0, 0, 0, 255, 200, 10, 10, 10, 10, 0}}, 0, 1},
        {"width 11: no pair", {Runs({{6, 10}, {5, 200}})}, 0, 0},
        {"width 12: one pair position", {Runs({{6, 10}, {6, 200}})}, 1, 1},
        {"falling hit first: rising edges ignored", {Runs({{6, 200}, {6, 10}, {12, 200}})}, 1, 1},
        {"rising hit first: falling edges ignored", {Runs({{6, 10}, {6, 200}, {12, 10}})}, 1, 1},
        // From the bottom the second row comes first: a falling hit, then
        // the first row's falling edge also counts.
        {"the state carries to the next row",
         {Runs({{6, 200}, {6, 10}, {12, 200}}), Runs({{6, 10}, {18, 200}})},
         1,
         2},
        {"mean 45 from the right", {EdgeRow(0)}, 1, 0},
    };
    // Each case below a flat first row, which scan 3 leaves out.
    for (const Case& c : cases) {
        const int32_t W = static_cast<int32_t>(c.rows[0].size());
        Area a(W, static_cast<int32_t>(c.rows.size()) + 1, 100);
        for (size_t y = 0; y < c.rows.size(); ++y)
            a.Row(static_cast<int32_t>(y) + 1, c.rows[y]);
        EXPECT_EQ(Hits(a, 1), c.scan1) << c.name;
        EXPECT_EQ(Hits(a, 3), c.scan3) << c.name;
        EXPECT_EQ(Hits(a, 2), 0) << c.name;
        EXPECT_EQ(Hits(a, 4), 0) << c.name;
    }
    // Row 0 is not scanned from the bottom, nor column 0 from the right.
    Area row(12, 1);
    row.Row(0, Runs({{6, 10}, {6, 200}}));
    EXPECT_EQ(Hits(row, 1), 1);
    EXPECT_EQ(Hits(row, 3), 0);
    Area column(1, 12);
    column.px = Runs({{6, 200}, {6, 10}});
    EXPECT_EQ(Hits(column, 4), 1);
    EXPECT_EQ(Hits(column, 2), 0);
}

// Twenty-one rows give scan 1 its hits; scan 3 leaves out row 0 and sees
// only windows of mean 45. The level is the sum of the 21 means over 20.
TEST(McdBackingScan, LevelIsTheSumOfTwentyOneMeansOverTwenty)
{
    Area a(12, 21);
    long double sum = 0.0L;
    for (int32_t y = 0; y < 21; ++y) {
        const uint8_t v = static_cast<uint8_t>(y % 4);
        a.Row(y, EdgeRow(v));
        sum += (160 + v) * 0.2;
    }
    const McdScanTally scan1 = mcdScanForBacking(a.px.data(), 12, 21, 1);
    EXPECT_EQ(scan1.hits, 21);
    EXPECT_EQ(Hits(a, 3), 0);
    EXPECT_DOUBLE_EQ(mcdBackingLevel(a.px.data(), 12, 21), static_cast<double>(sum / 20));

    // Twenty such rows: 20 hits, which measure nothing.
    std::vector<uint8_t> mark(14 * 22, 0);
    EXPECT_EQ(mcdBackingLevel(a.px.data(), 12, 20), -1.0);
    EXPECT_EQ(MCDMarkBackground(a.px.data(), 12, 20, mark.data(), 0), 1);
    EXPECT_EQ(mark, std::vector<uint8_t>(14 * 22, 0));
    // A scan stops at its 21st hit: more rows change nothing.
    Area longer(12, 30);
    for (int32_t y = 0; y < 30; ++y)
        longer.Row(y, EdgeRow(y < 21 ? static_cast<uint8_t>(y % 4) : 30));
    EXPECT_EQ(mcdBackingLevel(longer.px.data(), 12, 30), static_cast<double>(sum / 20));
}

TEST(McdBackingMark, ThresholdIsFiveAboveTheLevelAndAbove25)
{
    const Area a = [] {
        Area r(4, 1);
        r.Row(0, {26, 25, 24, 255});
        return r;
    }();
    struct Case {
        double level;
        std::vector<uint8_t> marked;  // the area's row, in the mark
    };
    const Case cases[] = {
        {20.0, {255, 0, 0, 255}},
        {10.0, {255, 0, 0, 255}},  // 25 is never marked
        {20.5, {255, 0, 0, 255}},
        {21.0, {0, 0, 0, 255}},  // 26 is not above 26
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> mark(6 * 3, 7);
        mcdMarkAgainstBacking(a.px.data(), 4, 1, mark.data(), c.level);
        EXPECT_EQ(std::vector<uint8_t>(mark.begin() + 7, mark.begin() + 11), c.marked) << c.level;
        // The frame is the caller's.
        EXPECT_EQ(mark[0], 7);
        EXPECT_EQ(mark[6], 7);
        EXPECT_EQ(mark[11], 7);
    }
}

// The clean-up clears a marked pixel with more than four unmarked
// neighbours, in place and in row order, inside the area less its
// outermost rows and columns.
TEST(McdBackingMark, CleanUp)
{
    const int32_t W = 8, H = 8, MW = W + 2;
    std::vector<uint8_t> mark(MW * (H + 2), 0);
    const auto at = [&](int x, int y) -> uint8_t& { return mark[y * MW + x]; };
    at(4, 4) = 255;  // alone
    at(1, 5) = 255;  // outermost area column
    at(8, 2) = 255;  // last area column
    at(3, 1) = 255;  // first area row
    at(6, 8) = 255;  // last area row
    // A diagonal pair: the first has 7 unmarked neighbours and goes; the
    // second then has 8.
    at(6, 3) = 255;
    at(7, 4) = 255;
    // Three in a row: the left end (7 unmarked) goes, then the middle (7
    // once the left end has gone), then the right end.
    at(3, 6) = 255;
    at(4, 6) = 255;
    at(5, 6) = 255;
    mcdCleanMark(mark.data(), W, H);
    std::vector<uint8_t> expected(MW * (H + 2), 0);
    expected[5 * MW + 1] = expected[2 * MW + 8] = expected[1 * MW + 3] = expected[8 * MW + 6] = 255;
    EXPECT_EQ(mark, expected);

    // Areas of fewer than three rows or columns have nothing inside.
    std::vector<uint8_t> small = {0, 0, 0, 0, 0, 255, 255, 0, 0, 0, 0, 0};
    const std::vector<uint8_t> before = small;
    mcdCleanMark(small.data(), 2, 1);
    EXPECT_EQ(small, before);
}

class McdMarkBackground : public DebugFolderTest {};

TEST_F(McdMarkBackground, UniformAreaHasNoBacking)
{
    nDebugLevel = 2;
    const Area a(30, 30, 20);
    std::vector<uint8_t> mark(32 * 32, 0);
    EXPECT_EQ(MCDMarkBackground(a.px.data(), 30, 30, mark.data(), 0), 1);
    EXPECT_EQ(mark, std::vector<uint8_t>(32 * 32, 0));
    const std::string log = Text("DebugLog.Log");
    EXPECT_NE(log.find("\t\n =>In MCDMarkBackground <MCDMark> \n [MCDMarkBackground:"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\n background_avg: -1.000000 \n"), std::string::npos) << log;
    EXPECT_NE(log.find("]  \n Didn't find black background! \n"), std::string::npos) << log;
    EXPECT_EQ(log.find("<=Out"), std::string::npos) << log;
    // An empty area: the same answer.
    EXPECT_EQ(MCDMarkBackground(a.px.data(), 0, 30, mark.data(), 0), 1);
}

// A 24 x 24 document of 200 on a backing of 10: every scan takes 21 edges
// with windows of 10, so the level is 4 x 210 / 80 = 10.5; the document is
// marked and the clean-up takes its four corners.
TEST_F(McdMarkBackground, DocumentOnBlackBacking)
{
    nDebugLevel = 2;
    Area a(40, 40, 10);
    a.Block(8, 8, 32, 32, 200);
    for (int scan = 1; scan <= 4; ++scan)
        EXPECT_EQ(Hits(a, scan), 21) << "scan " << scan;
    std::vector<uint8_t> mark(42 * 42, 0);
    ASSERT_EQ(MCDMarkBackground(a.px.data(), 40, 40, mark.data(), 0), 0);
    std::vector<uint8_t> expected(42 * 42, 0);
    for (int y = 9; y < 33; ++y)
        for (int x = 9; x < 33; ++x)
            expected[y * 42 + x] = 255;
    for (int corner : {9 * 42 + 9, 9 * 42 + 32, 32 * 42 + 9, 32 * 42 + 32})
        expected[corner] = 0;
    EXPECT_EQ(mark, expected);
    const std::string log = Text("DebugLog.Log");
    EXPECT_NE(log.find("\n background_avg: 10.500000 \n"), std::string::npos) << log;
    EXPECT_NE(log.find("\t\n <=Out MCDMarkBackground <MCDMark> \n [MCDMarkBackground:"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\t\n[MCDMarkBackground:"), std::string::npos) << log;
    EXPECT_NE(log.find(" Time="), std::string::npos) << log;
}

// Two blank documents of 200 on a noise-free backing of exactly 10, drawn
// by the fixture kit at 100 dpi (no scaling) and cut to the test area:
// each scan's 21 means of 10 over 20 make 10.5.
TEST(McdBackingLevel, TwoBlankDocumentsOnBackingTen)
{
    qtxtest::MultiDocPageSpec spec;
    spec.widthMm = 120;
    spec.heightMm = 150;
    spec.xDpi = spec.yDpi = 100;
    spec.backingLevel = 10;
    spec.noise = 0;
    spec.checkSpacing = false;  // both lie straight
    for (const auto& [x, y] : {std::pair<double, double>{50, 40}, {65, 110}}) {
        qtxtest::DocSpec d;
        d.centreXMm = x;
        d.centreYMm = y;
        d.paperLevel = 200;
        d.content = false;
        spec.docs.push_back(d);
    }
    const qtxtest::MultiDocPage page = qtxtest::MakeMultiDocPage(spec);
    uint8_t* scaled = nullptr;
    uint8_t* area = nullptr;
    int32_t sw, sh, aw, ah;
    double rx, ry, off[4];
    uint32_t memory = 0;
    ASSERT_EQ(MCDScaleImage(page.image.pixels.data(), page.image.width, page.image.height, 100, 100,
                            &scaled, &sw, &sh, &rx, &ry, &memory),
              0);
    ASSERT_EQ(MCDReduceTestArea(scaled, sw, sh, &area, &aw, &ah, 2.0, 2.0, 2.0, 2.0, 100, 100, rx,
                                ry, &off[0], &off[1], &off[2], &off[3], &memory),
              0);
    EXPECT_EQ(off[0], 8.0);
    EXPECT_EQ(mcdBackingLevel(area, aw, ah), 10.5);
    FreeMemory(scaled);
    FreeMemory(area);
}
