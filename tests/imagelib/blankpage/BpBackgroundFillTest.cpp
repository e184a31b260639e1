// The backing mask and the fill: which cells the scanners paint, where
// they stop, and that a cell outside the working page decides nothing.
#include "blankpage/firststage/BpBackgroundFill.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

constexpr uint8_t P = 255;  // paper in the mask
constexpr uint8_t B = 0;    // backing
constexpr uint8_t U = 100;  // a working-page level the fill leaves alone
constexpr uint8_t W = 255;  // painted

struct Grid {
    int32_t w = 0, h = 0;
    std::vector<uint8_t> cells;  // rows top first
    uint8_t at(int32_t x, int32_t y) const { return cells[static_cast<size_t>(y) * w + x]; }
};

Grid MirrorLeftRight(const Grid& g)
{
    Grid m = g;
    for (int32_t y = 0; y < g.h; ++y)
        for (int32_t x = 0; x < g.w; ++x)
            m.cells[static_cast<size_t>(y) * g.w + x] = g.at(g.w - 1 - x, y);
    return m;
}

Grid Transpose(const Grid& g)
{
    Grid t{g.h, g.w, std::vector<uint8_t>(g.cells.size())};
    for (int32_t y = 0; y < g.h; ++y)
        for (int32_t x = 0; x < g.w; ++x)
            t.cells[static_cast<size_t>(x) * t.w + y] = g.at(x, y);
    return t;
}

std::string Show(const Grid& g)
{
    std::string s;
    for (int32_t y = 0; y < g.h; ++y) {
        for (int32_t x = 0; x < g.w; ++x)
            s += g.at(x, y) == W ? '#' : g.at(x, y) == U ? '.' : '?';
        s += '\n';
    }
    return s;
}

// A grid drawn as text, one string a row: 'B' backing and 'P' paper in a
// mask, '#' painted and '.' left alone in a working page.
Grid FromRows(std::initializer_list<const char*> rows)
{
    Grid g;
    for (const char* row : rows) {
        const std::string text(row);
        g.w = static_cast<int32_t>(text.size());
        ++g.h;
        for (const char c : text)
            g.cells.push_back(c == 'P' || c == '#' ? P : c == 'B' ? B : U);
    }
    return g;
}

// Row 2 of the mask starts with backing, paper, backing. A scanner that read
// the cells left of column 0 as backing (in memory they are row 1's last
// cells, backing here) would find a notch at column 0 and stop there; with
// nothing outside the page it goes on and paints column 2. The right
// scanner gives up at once (paper at column w - 3), so only the left one
// can reach column 2.
const Grid kMask = FromRows({
    "BBBBBBBB",
    "BBPBBBBB",
    "BPBBPPBB",
    "BBBBBBBB",
    "BBBBBBBB",
});
// Worked out by hand: rows 0 and 4 are frame; row 1's left scanner stops on
// the paper at column 2, its right scanner paints down to column 4 (paper
// lies ahead of column 3, and paper below column 4 spoils the notch); row 3
// is backing throughout; row 2 as above, with columns 3..5 left (column 3
// has paper beside the previous cell, so it is no notch).
const Grid kRowPass = FromRows({
    "########",
    "##..####",
    "###...##",
    "########",
    "########",
});

TEST(BpFill, ACellOutsideThePageIsNeitherBackingNorPaper)
{
    struct Case {
        const char* what;
        Grid mask, expected;
        bool columns;
    };
    const Case cases[] = {
        {"rows, left end", kMask, kRowPass, false},
        {"rows, right end", MirrorLeftRight(kMask), MirrorLeftRight(kRowPass), false},
        {"columns, top end", Transpose(kMask), Transpose(kRowPass), true},
        {"columns, bottom end", Transpose(MirrorLeftRight(kMask)),
         Transpose(MirrorLeftRight(kRowPass)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Grid G{c.mask.w, c.mask.h, std::vector<uint8_t>(c.mask.cells.size(), U)};
        if (c.columns)
            bpFillColumns(G.cells.data(), c.mask.cells.data(), G.w, G.h);
        else
            bpFillRows(G.cells.data(), c.mask.cells.data(), G.w, G.h);
        EXPECT_EQ(Show(G), Show(c.expected));
    }
}

TEST(BpFill, TheNotchPaintsTheLastBackingCellAndStops)
{
    // Rows 1..3: backing up to column 4, paper from column 5, with a
    // backing hole at (7, 2). The left scanners paint while backing lies
    // ahead, meet the notch at column 4, paint it and stop. In rows 1 and 3
    // the right scanner gives up at once (paper at column 10 - 3); in row 2
    // it crosses the paper without painting it, leaves the hole (paper
    // ahead of it) and paints the backing again from column 4.
    const Grid mask = FromRows({
        "BBBBBBBBBB",
        "BBBBBPPPPP",
        "BBBBBPPBPP",
        "BBBBBPPPPP",
        "BBBBBBBBBB",
    });
    Grid G{10, 5, std::vector<uint8_t>(50, U)};
    bpFillRows(G.cells.data(), mask.cells.data(), G.w, G.h);
    const Grid expected = FromRows({
        "##########",
        "#####...##",
        "#####...##",
        "#####...##",
        "##########",
    });
    EXPECT_EQ(Show(G), Show(expected));
}

TEST(BpBackingMask, PaperSideDependsOnTheLevels)
{
    // A 41 x 23 page of three bands: rows 0..7 at 20, 8..15 at 120, 16..22
    // at 230; valley 100.
    const int32_t w = 41, h = 23;
    std::vector<uint8_t> G(static_cast<size_t>(w) * h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            G[static_cast<size_t>(y) * w + x] = y < 8 ? 20 : y < 16 ? 120 : 230;
    struct Case {
        const char* what;
        int32_t first, second, paper, back;
        uint8_t darkRows;      // mask of rows 0..7
        int32_t maxHistIndex;  // the paper's peak
    };
    const Case cases[] = {
        {"paper the second peak", 20, 230, 230, 20, B, 230},
        {"dark paper, dark backing", 20, 230, 20, 100, P, 20},
        {"dark paper, light backing", 20, 230, 20, 230, B, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BpLevels L;
        L.FirstPeakLevel = c.first;
        L.SecondPeakLevel = c.second;
        L.PaperLevel = c.paper;
        L.BackLevel = c.back;
        L.ValleyLevel = 100;
        std::vector<uint8_t> M(G.size(), 7);
        bpBuildBackingMask(G.data(), w, h, &L, M.data());
        EXPECT_EQ(M[0], c.darkRows);
        EXPECT_EQ(M[static_cast<size_t>(10) * w], 255 - c.darkRows);
        // The last pixel is not part of the mask.
        EXPECT_EQ(M.back(), 7);
        EXPECT_EQ(M[M.size() - 2], 255 - c.darkRows);
        EXPECT_EQ(L.nMaxHistIndex, c.maxHistIndex);
    }

    // Light paper on a lighter backing: paper below the valley, and only
    // between rows 19 and h - 19 (none of 23 rows).
    BpLevels L;
    L.FirstPeakLevel = 190;
    L.SecondPeakLevel = 230;
    L.PaperLevel = 190;
    L.BackLevel = 230;
    L.ValleyLevel = 210;
    std::vector<uint8_t> light(G.size(), 7);
    std::vector<uint8_t> tall(static_cast<size_t>(w) * 60, 200);
    std::vector<uint8_t> tallMask(tall.size(), 7);
    bpBuildBackingMask(G.data(), w, h, &L, light.data());
    EXPECT_EQ(std::count(light.begin(), light.end() - 1, P), 0);
    bpBuildBackingMask(tall.data(), w, 60, &L, tallMask.data());
    EXPECT_EQ(tallMask[static_cast<size_t>(19) * w], B);
    EXPECT_EQ(tallMask[static_cast<size_t>(20) * w], P);
    EXPECT_EQ(tallMask[static_cast<size_t>(40) * w], P);
    EXPECT_EQ(tallMask[static_cast<size_t>(41) * w], B);
    EXPECT_EQ(L.nMaxHistIndex, 190);
}

TEST(BpBackingMask, OneDilationThreeErosionsMovesAStraightEdgeTwoCellsIn)
{
    // Paper from column 10 on a 30 x 20 mask; a one-cell backing hole in the
    // paper at (20, 10) closes.
    const int32_t w = 30, h = 20;
    std::vector<uint8_t> M(static_cast<size_t>(w) * h), scratch(M.size());
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            M[static_cast<size_t>(y) * w + x] = x >= 10 ? P : B;
    M[static_cast<size_t>(10) * w + 20] = B;
    bpTrimPaperMask(M.data(), scratch.data(), w, h);
    EXPECT_EQ(M[static_cast<size_t>(10) * w + 11], B);
    EXPECT_EQ(M[static_cast<size_t>(10) * w + 12], P);
    EXPECT_EQ(M[static_cast<size_t>(10) * w + 20], P);
}

TEST(BpBackingMatches, BothDarkOrBothLight)
{
    EXPECT_TRUE(bpBackingMatches(25, 0));
    EXPECT_TRUE(bpBackingMatches(127, 127));
    EXPECT_TRUE(bpBackingMatches(128, 128));
    EXPECT_TRUE(bpBackingMatches(230, 200));
    EXPECT_FALSE(bpBackingMatches(128, 0));
    EXPECT_FALSE(bpBackingMatches(25, 200));
}

}  // namespace
