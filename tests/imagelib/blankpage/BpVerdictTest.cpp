// The verdict: the extreme, normal and dark-page routes on drawn pages,
// the symmetry override, the stretch, grouping on hand-made marker images,
// and memory.
#include "blankpage/BlankPage.h"
#include "blankpage/verdict/BpContentScan.h"
#include "blankpage/verdict/BpDarkRoute.h"
#include "blankpage/verdict/BpGroups.h"
#include "blankpage/verdict/BpVerdict.h"

#include "AllocatorHooks.h"
#include "BlankPageTestPages.h"
#include "FixtureRandom.h"
#include "TestPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using bptest::SourcePage;

constexpr uint8_t kVerdictDarkBacking = 0;
constexpr uint8_t kVerdictLightBacking = 200;
constexpr int kPaper = 230;
constexpr double kSigma = 2.0;
constexpr double kMm = 1.0 / 25.4;

// An 80 x 80 page of set bits (white) at 50 dpi with a bar of clear bits
// (black) two pixels wide at columns 74 and 75 over `rows` rows from row
// 10: only the white pixel left of each bar row lies in the interior
// (columns 6 to 73) and steps to black.
SourcePage BarPage(int rows)
{
    qtxtest::Bitmap b;
    b.width = b.height = 80;
    b.bytesPerLine = 10;
    b.bits.assign(static_cast<size_t>(b.bytesPerLine) * b.height, 0xFF);
    for (int y = 10; y < 10 + rows; ++y)
        for (int x = 74; x <= 75; ++x)
            b.bits[static_cast<size_t>(y) * b.bytesPerLine + x / 8] &=
                static_cast<uint8_t>(~(0x80 >> (x % 8)));
    return bptest::FromBitmap(b, 50);
}

TEST(BpVerdict, AnExtremePageIsBlankBelow21PointsOnEitherRoute)
{
    struct Case {
        int rows;
        uint8_t backing;
        int32_t expected;
    };
    const Case cases[] = {
        {20, kVerdictDarkBacking, 1},
        {21, kVerdictDarkBacking, 0},  // mask built, normal route
        {20, kVerdictLightBacking, 1},
        {21, kVerdictLightBacking, 0},  // no mask, dark-page route
    };
    for (const Case& c : cases) {
        BpCall call;
        EXPECT_EQ(bptest::RunVerdict(BarPage(c.rows), c.backing, &call), c.expected)
            << c.rows << " rows, backing " << int(c.backing);
        EXPECT_TRUE(call.bExtreme);
        EXPECT_EQ(call.verdict.NumInfo, c.rows);
        if (c.backing == kVerdictLightBacking) {
            EXPECT_EQ(call.levels.nMaxHistIndex, 0);
            EXPECT_EQ(call.verdict.N, c.rows);
        } else {
            EXPECT_GE(call.levels.nMaxHistIndex, 100);
        }
        EXPECT_EQ(call.BPInfoData, nullptr);
        EXPECT_EQ(call.G, nullptr);
        EXPECT_EQ(call.K, nullptr);
        EXPECT_EQ(call.S, nullptr);
    }
}

qtxtest::ScannerPageSpec Paper(double widthInch, double heightInch, int paper = kPaper,
                               uint64_t seed = 11)
{
    return bptest::PaperOnBackingSpec(widthInch, heightInch, 300, 1, paper, 40, kSigma, {}, seed);
}

SourcePage Drawn(const qtxtest::ScannerPageSpec& spec)
{
    return bptest::FromRaw(qtxtest::MakeScannerPage(spec).image, 300);
}

TEST(BpVerdict, PlainPaperIsBlank)
{
    BpCall call;
    EXPECT_EQ(bptest::RunVerdict(Drawn(Paper(3, 3)), kVerdictDarkBacking, &call), 1);
    EXPECT_FALSE(call.bExtreme);
    EXPECT_LT(call.verdict.NumInfo, 15);
}

// Each speck leaves a few points around one or two working pixels; 25 mm
// are 49 working pixels, more than the grouping distance of an A4-high
// page (584 rows >> 4 = 36), so every speck is a group of its own.
TEST(BpVerdict, SpecksFarApartAreBlank)
{
    qtxtest::ScannerPageSpec spec = Paper(5, 11.69);
    spec.paperSpecks = 20;
    spec.speckSize = 8;
    spec.speckLevel = 30;
    spec.speckSpacingInch = 25 * kMm;
    const qtxtest::ScannerPage page = qtxtest::MakeScannerPage(spec);
    ASSERT_EQ(page.specks.size(), 20u);
    BpCall call;
    EXPECT_EQ(bptest::RunVerdict(bptest::FromRaw(page.image, 300), kVerdictDarkBacking, &call), 1);
    EXPECT_EQ(std::max(call.derived.W_dif8, call.derived.H_dif8), 36);
    EXPECT_GE(call.verdict.NumInfo, 15);  // grouped, not decided by the count
    // No two specks share a group; specks near the edge (the 6-pixel
    // working margin is 36 page pixels) may leave no points.
    const int width = page.image.width, height = page.image.height;
    const auto wellInside =
        std::count_if(page.specks.begin(), page.specks.end(), [&](const auto& b) {
            return b.left >= 48 && b.top >= 48 && b.right <= width - 48 && b.bottom <= height - 48;
        });
    EXPECT_GE(call.verdict.nGroups, wellInside);
    EXPECT_LE(call.verdict.nGroups, 20);
    EXPECT_LT(call.verdict.InfoDataClassNumMax, 15);
}

// More than 3000 points; the ink below the paper peak keeps the symmetry
// override from taking them back.
TEST(BpVerdict, AParagraphOfTwelvePointTextIsNotBlank)
{
    qtxtest::ScannerPageSpec spec = Paper(7, 5);
    spec.text.push_back(bptest::Paragraph(14, 60, 12, 300, 150, 150, 30, 4));
    BpCall call;
    EXPECT_EQ(bptest::RunVerdict(Drawn(spec), kVerdictDarkBacking, &call), 0);
    EXPECT_GT(call.verdict.NumInfo, 3000);
    EXPECT_TRUE(call.verdict.bSymmetryTested);
    EXPECT_GT(call.verdict.Temp, 9);
}

// A strip of backing at 40 down the left 5 mm: painted when the setting
// says dark; otherwise its edge leaves one column of points, which the
// isolation filter drops point by point.
TEST(BpVerdict, BackingDownOneSideIsBlankEitherWay)
{
    qtxtest::BackingBands bands;
    bands.left = 5 * kMm;
    const SourcePage page =
        bptest::FromRaw(bptest::PaperOnBacking(4, 5, 300, 1, kPaper, 40, kSigma, bands).image, 300);
    for (uint8_t backing : {kVerdictDarkBacking, kVerdictLightBacking}) {
        BpCall call;
        EXPECT_EQ(bptest::RunVerdict(page, backing, &call), 1) << int(backing);
        EXPECT_EQ(call.bBackingFilled, backing == kVerdictDarkBacking);
        if (backing == kVerdictLightBacking) {
            EXPECT_GE(call.verdict.NumInfo, 15);
            EXPECT_EQ(call.verdict.nGroups, 0);
        }
    }
}

// A 105 x 105 page at 50 dpi: the interior (93 x 93 with EdgeMargin 6) holds
// a symmetric triangle of levels 170 to 230, 9 x (31 - |L - 200|) pixels of
// level L, in a seeded shuffle; the frame is at 200.
SourcePage TrianglePage()
{
    constexpr int kSide = 105, kMargin = 6;
    std::vector<uint8_t> levels;
    for (int L = 170; L <= 230; ++L)
        levels.insert(levels.end(), static_cast<size_t>(9 * (31 - std::abs(L - 200))),
                      static_cast<uint8_t>(L));
    qtxtest::FixtureRandom rng(96);
    for (size_t i = levels.size() - 1; i > 0; --i)
        std::swap(levels[i], levels[static_cast<size_t>(rng.Uniform(0, static_cast<int>(i)))]);
    SourcePage page;
    page.width = page.height = page.bytesPerLine = kSide;
    page.xRes = 50;
    page.bytes.assign(static_cast<size_t>(kSide) * kSide, 200);
    size_t next = 0;
    for (int y = kMargin; y < kSide - kMargin; ++y)
        for (int x = kMargin; x < kSide - kMargin; ++x)
            page.bytes[static_cast<size_t>(y) * kSide + x] = levels[next++];
    return page;
}

TEST(BpVerdict, TheSymmetryOverrideTakesBackTheCountUpToThreshold60)
{
    const SourcePage page = TrianglePage();
    ASSERT_EQ(page.bytes.size(), 105u * 105u);
    {
        BpCall call;
        EXPECT_EQ(bptest::RunVerdict(page, kVerdictDarkBacking, &call, 60.0), 1);
        EXPECT_EQ(call.EdgeMargin, 6);
        EXPECT_EQ(call.verdict.H2Mode, 200);
        EXPECT_EQ(call.verdict.H2[200], 9 * 31);
        EXPECT_EQ(call.verdict.H2[170], 9);
        EXPECT_TRUE(call.verdict.bSymmetryTested);
        EXPECT_EQ(call.verdict.IsSymmetry, 1);
        EXPECT_EQ(call.verdict.Temp, 0);
        EXPECT_EQ(call.verdict.NumInfo, 0);
    }
    {
        BpCall call;
        EXPECT_EQ(bptest::RunVerdict(page, kVerdictDarkBacking, &call, 61.0), 0);
        EXPECT_FALSE(call.verdict.bSymmetryTested);
        EXPECT_GT(call.verdict.NumInfo, 3000);
    }
}

TEST(BpDarkRoute, TheStretchFollowsTheReferenceLevel)
{
    struct Case {
        int32_t reference, c, k, lastInk;
    };
    // 255 / 70 x 1024 = 3730.3; 60 x 3730 >> 10 = 218, 61 x 3730 >> 10 = 222;
    // 43 x 5222 >> 10 = 219, 44 x 5222 >> 10 = 224.
    const Case cases[] = {{80, 70, 3730, 60}, {10, 50, 5222, 43}, {0, 50, 5222, 43}};
    for (const Case& c : cases) {
        const BpStretch s = bpStretchFor(c.reference);
        EXPECT_EQ(s.c, c.c) << c.reference;
        EXPECT_EQ(s.k, c.k) << c.reference;
        for (int v = 0; v < 256; ++v)
            EXPECT_EQ(bpStretchLevel(s, static_cast<uint8_t>(v)), v <= c.lastInk ? 0 : 255)
                << c.reference << " level " << v;
    }
}

TEST(BpDarkRoute, DarkPaperIsJudgedOnTheStretchedPage)
{
    qtxtest::ScannerPageSpec spec = Paper(4, 4, 80);
    {
        BpCall call;
        EXPECT_EQ(bptest::RunVerdict(Drawn(spec), kVerdictDarkBacking, &call), 1);
        EXPECT_LT(call.levels.nMaxHistIndex, 100);
        EXPECT_GT(call.levels.nMaxHistIndex, 70);
    }
    spec.text.push_back(bptest::Paragraph(6, 30, 12, 300, 150, 150, 20, 5));
    {
        BpCall call;
        EXPECT_EQ(bptest::RunVerdict(Drawn(spec), kVerdictDarkBacking, &call), 0);
        EXPECT_LT(call.levels.nMaxHistIndex, 100);
        EXPECT_GE(call.verdict.N, 15);
    }
}

// The count's bound on the normal route, on a hand-made 60 x 40 working
// page of level 200 (reference level 200) with dark pixels 15 apart: each
// leaves three points (the pixel above it and the one to its left step
// down, the pixel itself steps right), so 5 pixels give exactly 15 points.
// Fewer than 15 decide at once; 15 are grouped, one small group a pixel.
TEST(BpVerdict, FifteenPointsAreGroupedFewerDecideAtOnce)
{
    struct Case {
        int pixels;
        int32_t points, groups;
    };
    const Case cases[] = {{4, 12, 0}, {5, 15, 5}};
    const int spots[][2] = {{10, 10}, {25, 10}, {40, 10}, {10, 25}, {25, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixels);
        std::vector<uint8_t> G(60 * 40, 200);
        for (int i = 0; i < c.pixels; ++i)
            G[spots[i][1] * 60 + spots[i][0]] = 100;
        BpCall call;
        bptest::HandMadeCall(G, 60, 40, 9, &call);
        call.levels.nMaxHistIndex = 200;
        EXPECT_EQ(bpJudgeWorkingPage(&call), 1);
        EXPECT_EQ(call.verdict.NumInfo, c.points);
        EXPECT_EQ(call.verdict.nGroups, c.groups);
        EXPECT_EQ(call.verdict.InfoDataClassNumMax, c.groups == 0 ? 0 : 3);
    }
}

// The dark route's line count on a hand-made 60 x 40 working page of level
// 60 (reference level 60: ink below 43 after the stretch) with ink of level
// 20 over rows 10 to 29, all one group (distance 30). Two bars, columns 20
// and 21 and columns 24 and 25, give every row of the box four steps: the
// 20 rows reach the bound of 25 / 4 + 1 = 7 and the page is not blank. A
// bar at 44 and 45 and ink from column 48 to the page's edge give three
// steps a row inside the box, which ends at the interior's last column:
// no row counts, no column has more than its top and bottom steps, blank.
TEST(BpDarkRoute, ARowCountsWithFourStepsNotThree)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> inkColumns;  // first, last
        int32_t expected;
    };
    const Case cases[] = {
        {"two bars", {{20, 21}, {24, 25}}, 0},
        {"a bar and ink to the edge", {{44, 45}, {48, 59}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> G(60 * 40, 60);
        for (int y = 10; y <= 29; ++y)
            for (const auto& run : c.inkColumns)
                for (int x = run.first; x <= run.second; ++x)
                    G[y * 60 + x] = 20;
        BpCall call;
        bptest::HandMadeCall(G, 60, 40, 30, &call);
        call.levels.nMaxHistIndex = 60;
        EXPECT_EQ(bpJudgeWorkingPage(&call), c.expected);
        EXPECT_EQ(call.verdict.nGroups, 1);
        EXPECT_GE(call.verdict.InfoDataClassNumMax, 15);
    }
}

// A grey page with a paragraph, binarised by the library itself (a set bit
// white): the paper is light to the verdict whatever the backing setting.
TEST(BpVerdict, ALibraryOneBitTextPageIsNotBlankAndItsClearedCopyIs)
{
    qtxtest::ScannerPageSpec spec = Paper(3, 3);
    spec.text.push_back(bptest::Paragraph(10, 30, 12, 300, 100, 100, 30, 6));
    qtxtest::RawImage grey = qtxtest::MakeScannerPage(spec).image;
    NIDATA ni = lftest::MakePageRecord(8, static_cast<uint32_t>(grey.width),
                                       static_cast<uint32_t>(grey.height), 300);
    ni.OutImage.OutMode = 1;
    ni.OutImage.BW.Mode = 1;
    ni.OutImage.BW.DyThreshold = 20;
    ni.OutImage.BW.ColorFilter = 0;
    ni.OutImage.BW.BWThreshold = 128;
    ni.OutImage.BW.BytesPerLine = static_cast<uint32_t>(grey.width / 8);
    std::vector<uint8_t> bits(static_cast<size_t>(grey.height) * ni.OutImage.BW.BytesPerLine);
    void* des = bits.data();
    LF_STATUS status = 0;
    ASSERT_EQ(lThreshold(grey.pixels.data(), &des, &ni, nullptr, &status), 0);

    qtxtest::Bitmap b;
    b.width = grey.width / 8 * 8;
    b.height = grey.height;
    b.bytesPerLine = static_cast<int>(ni.OutImage.BW.BytesPerLine);
    b.bits = bits;
    ASSERT_GT(std::count_if(bits.begin(), bits.end(), [](uint8_t v) { return v != 0xFF; }), 0);
    for (uint8_t backing : {kVerdictDarkBacking, kVerdictLightBacking}) {
        BpCall call;
        EXPECT_EQ(bptest::RunVerdict(bptest::FromBitmap(b, 300), backing, &call), 0)
            << int(backing);
    }
    std::fill(b.bits.begin(), b.bits.end(), 0xFF);
    for (uint8_t backing : {kVerdictDarkBacking, kVerdictLightBacking}) {
        BpCall call;
        EXPECT_EQ(bptest::RunVerdict(bptest::FromBitmap(b, 300), backing, &call), 1)
            << int(backing);
    }
}

// The content scan on a hand-made 60 x 40 working page of level 200 with
// one marked pixel at (20, 20), LevelTH 25.
TEST(BpContentScan, WhichPixelsAreTestedAndHowOftenTheyCount)
{
    struct Case {
        const char* name;
        bool extreme;
        int level;      // of (20, 20)
        bool white;     // a 255 at (21, 21)
        int32_t count;  // points, row-major from (20, 19)
    };
    const Case cases[] = {
        // (20, 19) down, (19, 20) right, (20, 20) right.
        {"a dark pixel", false, 100, false, 3},
        // (20, 20) has the 255 in its neighbourhood.
        {"beside a 255", false, 100, true, 2},
        // 0 is neither tested nor a tested neighbour.
        {"a black pixel", false, 0, false, 0},
        // Every pixel takes both tests: (20, 20) counts twice.
        {"extreme", true, 0, false, 4},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> G(60 * 40, 200);
        G[20 * 60 + 20] = static_cast<uint8_t>(c.level);
        if (c.white)
            G[21 * 60 + 21] = 255;
        BpCall call;
        bptest::HandMadeCall(G, 60, 40, 9, &call);
        call.bExtreme = c.extreme;
        ASSERT_TRUE(bpScanContent(&call));
        EXPECT_EQ(call.verdict.NumInfo, c.count) << c.name;
        EXPECT_EQ(call.verdict.H2[200], 48 * 28 - 1 - (c.white ? 1 : 0)) << c.name;
        if (c.count >= 2 && !c.extreme) {
            const int32_t* first = call.BPInfoData[0].lWord;
            const int32_t* second = call.BPInfoData[1].lWord;
            EXPECT_EQ(first[kBpPointX], 20) << c.name;
            EXPECT_EQ(first[kBpPointY], 19) << c.name;
            EXPECT_EQ(second[kBpPointX], 19) << c.name;
            EXPECT_EQ(second[kBpPointY], 20) << c.name;
            EXPECT_EQ(call.K[19 * 60 + 20], 0) << c.name;
            EXPECT_EQ(call.K[20 * 60 + 19], 0) << c.name;
            EXPECT_EQ(call.K[20 * 60 + 20], c.count == 3 ? 0 : 255) << c.name;
        }
    }
}

// Grouping on a hand-made 60 x 40 working page: points placed in K and the
// point table as the content scan leaves them.
struct Marked {
    BpCall call;
    int32_t count = 0;

    Marked(const std::vector<std::pair<int, int>>& points, int32_t distance)
    {
        bptest::HandMadeCall(std::vector<uint8_t>(60 * 40, kPaper), 60, 40, distance, &call);
        call.K = static_cast<uint8_t*>(AllocateMemory(nullptr, 60 * 40, 0));
        std::fill(call.K, call.K + 60 * 40, 255);
        for (const auto& p : points) {
            call.BPInfoData[count].lWord[kBpPointX] = p.first;
            call.BPInfoData[count].lWord[kBpPointY] = p.second;
            call.K[p.second * 60 + p.first] = 0;
            ++count;
        }
    }
    const int32_t* Group(int id) const { return call.BPInfoClass[id].lWord; }
    uint8_t K(int x, int y) const { return call.K[y * 60 + x]; }
};

TEST(BpGroups, PointsJoinTheFirstGroupWhoseSeedIsNearerThanD)
{
    // D = 10. (20,10) opens 1; (25,12) is 7 away; (29,14) is 13 from the
    // seed but 6 from the last point: it opens 2; (24,10) joins 1 (4 away,
    // and 9 from group 2's seed, which 1 precedes); (40,30) opens 3;
    // (33,16) is 8 from group 2's seed.
    Marked m({{20, 10}, {25, 12}, {29, 14}, {24, 10}, {40, 30}, {33, 16}}, 10);
    bpGroupPoints(&m.call, m.count, false);
    const BpVerdictValues& V = m.call.verdict;
    EXPECT_EQ(V.nGroups, 3);
    EXPECT_EQ(V.InfoDataClassNumMax, 3);
    EXPECT_EQ(V.nLargestGroup, 1);
    const std::vector<int32_t> g1(m.Group(1), m.Group(1) + 7);
    EXPECT_EQ(g1, (std::vector<int32_t>{3, 20, 10, 20, 10, 25, 12}));
    const std::vector<int32_t> g2(m.Group(2), m.Group(2) + 7);
    EXPECT_EQ(g2, (std::vector<int32_t>{2, 29, 14, 29, 14, 33, 16}));
    EXPECT_EQ(m.Group(3)[0], 1);
    const int32_t expectedIds[] = {1, 1, 2, 1, 3, 2};
    for (int p = 0; p < m.count; ++p)
        EXPECT_EQ(m.call.BPInfoData[p].lWord[kBpPointGroup], expectedIds[p]) << p;
    EXPECT_EQ(m.K(20, 10), 30);
    EXPECT_EQ(m.K(29, 14), 40);
    EXPECT_EQ(m.K(40, 30), 50);
}

TEST(BpGroups, TheFirstGroupToReachTheLargestCountKeepsTheLead)
{
    // Two groups of two; the second reaches 2 later.
    Marked m({{10, 10}, {40, 10}, {11, 10}, {41, 10}}, 5);
    bpGroupPoints(&m.call, m.count, false);
    EXPECT_EQ(m.call.verdict.nLargestGroup, 1);
    EXPECT_EQ(m.call.verdict.InfoDataClassNumMax, 2);
}

TEST(BpGroups, TheIsolationFilterDropsLonePointsPairsAndThinLines)
{
    // A lone point, a pair, a line of five one pixel wide, and a 2 x 2
    // block (each of its points has three marked neighbours).
    Marked m({{10, 10},
              {20, 10},
              {21, 10},
              {30, 5},
              {30, 6},
              {30, 7},
              {30, 8},
              {30, 9},
              {45, 20},
              {46, 20},
              {45, 21},
              {46, 21}},
             8);
    bpGroupPoints(&m.call, m.count, true);
    const BpVerdictValues& V = m.call.verdict;
    EXPECT_EQ(V.nGroups, 1);
    EXPECT_EQ(V.InfoDataClassNumMax, 4);
    EXPECT_EQ(m.Group(1)[1], 45);
    EXPECT_EQ(m.Group(1)[2], 20);
    for (const auto& p : std::vector<std::pair<int, int>>{{10, 10}, {20, 10}, {21, 10}, {30, 7}})
        EXPECT_EQ(m.K(p.first, p.second), 255) << p.first << "," << p.second;
    EXPECT_EQ(m.K(45, 20), 30);
    // Without the filter every point is grouped.
    Marked all({{10, 10}, {20, 10}, {21, 10}}, 8);
    bpGroupPoints(&all.call, all.count, false);
    EXPECT_EQ(all.call.verdict.nGroups, 2);
}

class BpVerdictMemory : public FailingAllocator {};

// Every allocation of a whole call failing in turn, on both routes: the
// tables, the first stage's blocks, K, and S on the dark-page route.
TEST_F(BpVerdictMemory, EachAllocationFailingInTurnReleasesEverything)
{
    // The same route through the first stage on both pages; S is one more
    // block on the dark one.
    const SourcePage pages[] = {Drawn(Paper(2, 2, kPaper, 3)), Drawn(Paper(2, 2, 80, 3))};
    std::vector<int> counts;
    for (const SourcePage& page : pages) {
        NIDATA ni = lftest::MakePageRecord(8, static_cast<uint32_t>(page.width),
                                           static_cast<uint32_t>(page.height), 300);
        const auto run = [&] {
            return blank_page2(page.bytes.data(), page.bytesPerLine, page.width, page.height, 300,
                               8, 50.0, 1.0, &ni);
        };
        const int before = Allocations();
        ASSERT_EQ(run(), 1);
        const int requests = Allocations() - before;
        EXPECT_EQ(LiveBlocks(), 0u);
        counts.push_back(requests);
        for (int n = 1; n <= requests; ++n) {
            FailAllocation(n);
            EXPECT_EQ(run(), ERR_LOWMEMORY) << "request " << n;
            EXPECT_EQ(LiveBlocks(), 0u) << "request " << n;
        }
    }
    ASSERT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[1], counts[0] + 1);
}

}  // namespace
