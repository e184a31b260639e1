// The full-resolution check on hand-made groups over a drawn 600 x 900
// page at 300 dpi (working page 100 x 150, scale 6): which lines count,
// which byte is read, edge lines, and which groups are looked at.
#include "blankpage/entry/BpEntry.h"
#include "blankpage/verdict/BpFullResolution.h"

#include "BlankPageTestPages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 600, kHeight = 900, kScale = 6;
constexpr int kFullPaper = 230;

// A group's working box: count, seed and box.
struct Group {
    int32_t count, minX, minY, maxX, maxY;
};

// The working box (10, 20) to (14, 60) is the page box 61..97 x 121..373
// ((10 + 1) x 6 - 5, (14 + 1) x 6 + 7; likewise down): 36 wide, 252 high.
constexpr Group kTallBox{20, 10, 20, 14, 60};
constexpr int kBoxLeft = 61, kBoxRight = 97, kBoxTop = 121, kBoxBottom = 373;
// A box far from the edges, over plain paper: page 295..331 x 367..433.
constexpr Group kPlainBox{20, 49, 61, 53, 70};

struct Page {
    int components = 1;
    std::vector<uint8_t> pixels;

    Page(int c, int paper) : components(c), pixels(size_t(kWidth) * kHeight * c, uint8_t(paper)) {}
    void Set(int x, int y, int channel, int v)
    {
        pixels[(size_t(y) * kWidth + x) * components + channel] = uint8_t(v);
    }
    // Columns alternating ink and paper in one channel (every channel
    // with -1) over the box, with a margin of 8 around it.
    void Stripes(int channel, int ink, int paper)
    {
        for (int y = kBoxTop - 8; y <= kBoxBottom + 8; ++y)
            for (int x = kBoxLeft - 8; x <= kBoxRight + 8; ++x)
                for (int c = 0; c < components; ++c)
                    if (channel < 0 || c == channel)
                        Set(x, y, c, (x / 2) % 2 ? ink : paper);
    }
};

int32_t Judge(const Page& page, const std::vector<Group>& groups)
{
    BpCall call;
    bptest::HandMadeCall(std::vector<uint8_t>(100 * 150, kFullPaper), 100, 150, 9, &call);
    call.source.pSrc = page.pixels.data();
    call.source.lWidth = kWidth;
    call.source.lHeight = kHeight;
    call.source.bits = page.components == 3 ? 24 : 8;
    call.derived = bpDerivedValues(300, 300, kWidth, kHeight);
    call.levels.PaperLevel = kFullPaper;
    BpVerdictValues& V = call.verdict;
    V.nGroups = static_cast<int32_t>(groups.size());
    for (int id = 1; id <= V.nGroups; ++id) {
        const Group& g = groups[size_t(id - 1)];
        int32_t* r = call.BPInfoClass[id].lWord;
        r[kBpGroupCount] = g.count;
        r[kBpGroupSeedX] = r[kBpGroupMinX] = g.minX;
        r[kBpGroupSeedY] = r[kBpGroupMinY] = g.minY;
        r[kBpGroupMaxX] = g.maxX;
        r[kBpGroupMaxY] = g.maxY;
        if (g.count > V.InfoDataClassNumMax) {
            V.InfoDataClassNumMax = g.count;
            V.nLargestGroup = id;
        }
    }
    return bpFullResolutionVerdict(&call);
}

TEST(BpFullResolution, TheDerivedDistancesAreThoseOf300Dpi)
{
    const BpDerived d = bpDerivedValues(300, 300, kWidth, kHeight);
    EXPECT_EQ(d.scale, kScale);
    EXPECT_EQ(d.MinWidth, 11);    // 300 / 25.4
    EXPECT_EQ(d.Width5mm, 59);    // x 5
    EXPECT_EQ(d.Width10mm, 118);  // x 10
}

// Stripes give every row of the box more than three steps and no column
// any: the rows decide.
TEST(BpFullResolution, RowsCountOnlyWithoutASampleAbove240)
{
    struct Case {
        const char* name;
        int paper;
        int32_t expected;
    };
    const Case cases[] = {
        {"paper 230", 230, 0},
        {"paper 240", 240, 0},
        {"paper 241", 241, 1},  // bright lines never count
    };
    for (const Case& c : cases) {
        Page page(1, kFullPaper);
        page.Stripes(-1, 30, c.paper);
        EXPECT_EQ(Judge(page, {kTallBox}), c.expected) << c.name;
    }
    Page plain(1, kFullPaper);
    EXPECT_EQ(Judge(plain, {kTallBox}), 1);
}

TEST(BpFullResolution, AColourPageIsReadInItsGreenBytes)
{
    for (int channel = 0; channel < 3; ++channel) {
        Page page(3, kFullPaper);
        page.Stripes(channel, 30, kFullPaper);
        EXPECT_EQ(Judge(page, {kTallBox}), channel == 1 ? 0 : 1)
            << "stripes in channel " << channel;
    }
}

// The tall box lies within 10 mm of the left edge. With backing showing
// 5 mm left of it (column 2) and paper 10 mm right of it (column 215), it
// is an edge line, judged by its columns alone, and its rows' steps do
// not count.
TEST(BpFullResolution, AnEdgeLineIsJudgedByItsColumnsAlone)
{
    struct Case {
        const char* name;
        int backingTo;  // columns 0 .. backingTo - 1 at level 40
        int32_t expected;
    };
    const Case cases[] = {
        {"no backing", 0, 0},
        {"backing at the edge", 10, 1},
    };
    for (const Case& c : cases) {
        Page page(1, kFullPaper);
        page.Stripes(-1, 30, kFullPaper);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < c.backingTo; ++x)
                page.Set(x, y, 0, 40);
        EXPECT_EQ(Judge(page, {kTallBox}), c.expected) << c.name;
    }
}

// The largest group lies on plain paper, the striped box is another group:
// looked at with 19 points, never with as many points as the largest.
TEST(BpFullResolution, AGroupAsLargeAsTheLargestIsNotLookedAt)
{
    Page page(1, kFullPaper);
    page.Stripes(-1, 30, kFullPaper);
    struct Case {
        int32_t count;
        int32_t expected;
    };
    const Case cases[] = {{20, 1}, {19, 0}, {10, 0}, {9, 1}};
    for (const Case& c : cases) {
        Group striped = kTallBox;
        striped.count = c.count;
        EXPECT_EQ(Judge(page, {kPlainBox, striped}), c.expected) << c.count << " points";
    }
}

}  // namespace
