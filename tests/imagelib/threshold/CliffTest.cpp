// Cliff kernels and members on small planes.
#include "lumenforge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace {

// 48 is 4 x 12, so with the largest block size used here, 4, the reduced grid still fits the full
// plane; block 6 then starts at pixel 24, with room on each side for the window and for areas
// three blocks wide.
constexpr int kCliffSide = 48;     // full-resolution planes are kCliffSide x kCliffSide
constexpr int kK = 12;        // reduced planes are kK x kK
// Offsets of -3..3 cells around block 6 stay inside the 12-cell reduced planes, at cells 3..9.
constexpr int kBlockRow = 6;  // the block under test, in blocks
constexpr int kBlockCol = 6;

// Planes around one block; `n` is the block size that places its pixels.
struct Planes {
    // Block size in pixels. Pixel places block (6, 6) at pixel 6 * n, so the same Planes serves
    // the 1, 2, 3 and 4 pixel functions.
    int n;
    // Background values are gray 200 everywhere, result 255 so that only pixels a member clears
    // read as black, reduced cells 120, and no cliff marks.
    std::vector<uint8_t> gray = std::vector<uint8_t>(kCliffSide * kCliffSide, 200);
    std::vector<uint8_t> result = std::vector<uint8_t>(kCliffSide * kCliffSide, 255);
    std::vector<uint8_t> reduced = std::vector<uint8_t>(kK * kK, 120);
    std::vector<uint8_t> marks = std::vector<uint8_t>(kK * kK, 0);
    // 77 is a value no case expects a call to write, so a cell still at 77 afterwards was not
    // written.
    uint8_t cells[5] = {77, 77, 77, 77, 77};  // left, right, up, down, centre

    explicit Planes(int blockSize) : n(blockSize) {}

    // Row-major index into a kCliffSide-wide plane, with r and c relative to the block's top-left
    // pixel and allowed to be negative; for n = 2, Pixel(-2, 0) is (12 - 2) * 48 + 12 = 492.
    size_t Pixel(int r, int c) const { return size_t(kBlockRow * n + r) * kCliffSide + kBlockCol * n + c; }
    uint8_t& Gray(int r, int c) { return gray[Pixel(r, c)]; }
    // Mark and Reduced take offsets in cells from the block's own cell on the kK-wide planes.
    uint8_t& Mark(int dr, int dc) { return marks[(kBlockRow + dr) * kK + kBlockCol + dc]; }
    uint8_t& Reduced(int dr, int dc) { return reduced[(kBlockRow + dr) * kK + kBlockCol + dc]; }

    // Writes u to the block's own reduced cell and its four edge neighbours; the diagonal
    // neighbours keep 120.
    void PlusMean(uint8_t u)
    {
        for (auto [dr, dc] : {std::pair{0, 0}, {0, -1}, {0, 1}, {1, 0}, {-1, 0}})
            Reduced(dr, dc) = u;
    }
    // The 36-pixel kernel window, r and c in -2..3, filled in order.
    void Window(std::vector<std::pair<uint8_t, int>> groups)
    {
        // i walks the 6 x 6 window row by row, so {{40, 18}, {200, 18}} gives 40 to rows -2..0 and
        // 200 to rows 1..3; the counts are meant to total 36, and more would spill into row 4.
        int i = 0;
        for (auto [value, count] : groups)
            for (int k = 0; k < count; ++k, ++i)
                Gray(i / 6 - 2, i % 6 - 2) = value;
    }
    bool Black(int r, int c) const { return result[Pixel(r, c)] == 0; }
    int BlackCount() const
    {
        // Counts over the whole plane, so a clear outside the block also shows.
        int black = 0;
        for (uint8_t v : result)
            black += v == 0;
        return black;
    }

    // These four point at the block's first pixel and its own cell, so the function under test
    // reaches neighbours by offsets with strides kCliffSide and kK.
    const uint8_t* G() const { return gray.data() + Pixel(0, 0); }
    uint8_t* R() { return result.data() + Pixel(0, 0); }
    const uint8_t* Red() const { return reduced.data() + kBlockRow * kK + kBlockCol; }
    const uint8_t* M() const { return marks.data() + kBlockRow * kK + kBlockCol; }

    int32_t Call(LF_CLIFF_FUNC* f)
    {
        // Argument order is the four planes, the reduced stride kK, the full stride kCliffSide, a
        // 0, then the cells left, right, up, down and centre.
        return f(G(), R(), Red(), M(), kK, kCliffSide, 0, &cells[0], &cells[1], &cells[2], &cells[3],
                 &cells[4]);
    }
    // Edge forms (the edge flag) and NxN forms (the block size) alike.
    int32_t Call(LF_CLIFF_EDGE_FUNC* f, int32_t last)
    {
        return f(G(), R(), Red(), M(), kK, kCliffSide, 0, &cells[0], &cells[1], &cells[2], &cells[3],
                 &cells[4], last);
    }
    // Copied out as ints so the result compares with the vector<int> of the cases and of All.
    std::vector<int> Cells() const { return {cells[0], cells[1], cells[2], cells[3], cells[4]}; }
};

std::vector<int> All(int v) { return {v, v, v, v, v}; }

struct KernelCase {
    const char* name;
    uint8_t plusMean;
    std::vector<std::pair<uint8_t, int>> window;
    int32_t result;
    std::vector<int> cells;  // left, right, up, down, centre afterwards
};

class Kernel : public ::testing::TestWithParam<KernelCase> {};

TEST_P(Kernel, SettlesOrFails)
{
    const KernelCase& c = GetParam();
    // Each case starts from fresh planes of block size 2, so no state passes from one case to the
    // next.
    Planes p(2);
    p.PlusMean(c.plusMean);
    p.Window(c.window);
    EXPECT_EQ(p.Call(CalcCliff2x2), c.result);
    EXPECT_EQ(p.Cells(), c.cells);
    // Only members clear pixels, so every kernel case checks that the result plane stays at 255.
    EXPECT_EQ(p.BlackCount(), 0) << "the kernel never clears";
}

// Settled cases return 1 and write one threshold to all five cells: 120 between classes at 40 and
// 200, and 103 between 100 and 106; plus means of 115, 116 and 120 all end at 120. Failing cases
// return 0, leave up and down at 77, put the plus mean in the centre, and put the class means in
// left and right when there are two. Classes 5 apart fail where 6 apart settle, and a dark class
// at 0 fails.
INSTANTIATE_TEST_SUITE_P(
    Windows, Kernel,
    ::testing::Values(
        KernelCase{"OneIteration", 120, {{40, 18}, {200, 18}}, 1, All(120)},
        KernelCase{"FourAwayIsSettled", 116, {{40, 18}, {200, 18}}, 1, All(120)},
        KernelCase{"FiveAwayIteratesAgain", 115, {{40, 18}, {200, 18}}, 1, All(120)},
        KernelCase{"ThirdIterationIsFinal", 32,
                   {{25, 6}, {70, 10}, {90, 5}, {115, 1}, {143, 9}, {193, 5}}, 1, All(109)},
        KernelCase{"ClassesSixApart", 102, {{100, 18}, {106, 18}}, 1, All(103)},
        KernelCase{"ClassesFiveApart", 102, {{100, 18}, {105, 18}}, 0, {100, 105, 77, 77, 102}},
        KernelCase{"DarkClassAtZero", 100, {{0, 18}, {200, 18}}, 0, {0, 200, 77, 77, 100}},
        KernelCase{"AllAbove", 100, {{150, 36}}, 0, {77, 77, 77, 77, 100}},
        KernelCase{"AllAtOrBelow", 150, {{150, 36}}, 0, {77, 77, 77, 77, 150}}),
    [](const auto& info) { return info.param.name; });

TEST(CalcCliff, PixelKernelReadsFiveByFive)
{
    // Block size 1 pairs with the per-pixel form CalcCliff; the fill covers rows and columns
    // -2..3, one more than the window the test expects it to read.
    Planes p(1);
    p.PlusMean(120);
    for (int r = -2; r <= 3; ++r)
        for (int c = -2; c <= 3; ++c)
            p.Gray(r, c) = (r == 3 || c == 3) ? 0 : ((r + c) % 2 ? 40 : 200);
    // The pixels at row or column +3 lie outside the 5 x 5 window; had they
    // counted, the dark class would hold 0s and its mean would drop.
    EXPECT_EQ(p.Call(CalcCliff), 1);
    EXPECT_EQ(p.Cells(), All(120));
}

// Member fixture: the window splits at 120 (18 pixels at 40, 18 at 200).
Planes EdgeBlock(int n)
{
    Planes p(n);
    p.PlusMean(120);
    p.Window({{40, 18}, {200, 18}});
    return p;
}

TEST(CliffMember, StrongOwnMarkThresholdsTheCrossAtThePlusMean)
{
    // PlusMean(130) replaces the 120 the window would split at. With strong neighbour marks and
    // own mark 0x40, the member thresholds its cross at 130 and writes 130 to every cell.
    Planes p = EdgeBlock(2);
    p.PlusMean(130);
    p.Mark(0, 0) = 0x40;
    for (int dr = -3; dr <= 3; ++dr)
        for (int dc = -3; dc <= 3; ++dc)
            if (dr || dc)
                p.Mark(dr, dc) = 0xA0;
    p.Gray(-2, -2) = 40;  // square corner: outside the cross
    p.Gray(0, -2) = 130;  // cross, equal to the plus mean
    p.Gray(3, 1) = 131;   // cross, above the plus mean
    EXPECT_EQ(p.Call(NormalCalcCliff2x2), 1);
    EXPECT_EQ(p.Cells(), All(130));
    EXPECT_FALSE(p.Black(-2, -2));
    EXPECT_TRUE(p.Black(0, -2));
    EXPECT_FALSE(p.Black(3, 1));
}

struct MemberCase {
    const char* name;
    std::vector<std::pair<int, int>> weak;
    std::vector<std::pair<int, int>> strong;
    int32_t result;
    bool clears;
};

void Mark(Planes& p, const MemberCase& c)
{
    // Neighbours get 0x0A as weak marks and 0x0C as strong ones.
    p.Mark(0, 0) = 0x80;  // a weak own mark
    for (auto [dr, dc] : c.weak)
        p.Mark(dr, dc) = 0x0A;
    for (auto [dr, dc] : c.strong)
        p.Mark(dr, dc) = 0x0C;
}

class Normal : public ::testing::TestWithParam<MemberCase> {};
class Noise12 : public ::testing::TestWithParam<MemberCase> {};
class Noise16 : public ::testing::TestWithParam<MemberCase> {};

void Check(Planes& p, const MemberCase& c, int32_t result)
{
    // clears tracks whether any pixel turned black; a member that returns 0 must also leave the
    // five cells at 77.
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(p.BlackCount() > 0, c.clears);
    if (result == 0) {
        EXPECT_EQ(p.Cells(), All(77)) << "nothing written";
    }
}

TEST_P(Normal, NeedsTwoWeakOrOneStrong)
{
    // Block sizes 2, 3 and 4 match the 2x2, 3x3 and 4x4 member each test calls.
    Planes p = EdgeBlock(2);
    Mark(p, GetParam());
    Check(p, GetParam(), p.Call(NormalCalcCliff2x2));
}

TEST_P(Noise12, NeedsFiveWeakOrOneStrong)
{
    Planes p = EdgeBlock(3);
    Mark(p, GetParam());
    Check(p, GetParam(), p.Call(Noise12CalcCliff3x3));
}

TEST_P(Noise16, NeedsOneStrong)
{
    Planes p = EdgeBlock(4);
    Mark(p, GetParam());
    Check(p, GetParam(), p.Call(Noise16CalcCliff4x4));
}

std::vector<std::pair<int, int>> AllNeighbours()
{
    // The 48 cells of the 7 x 7 neighbourhood, minus the centre.
    std::vector<std::pair<int, int>> cells;
    for (int dr = -3; dr <= 3; ++dr)
        for (int dc = -3; dc <= 3; ++dc)
            if (dr || dc)
                cells.push_back({dr, dc});
    return cells;
}

INSTANTIATE_TEST_SUITE_P(Marks, Normal,
                         ::testing::Values(MemberCase{"OneWeak", {{1, 1}}, {}, 0, false},
                                           MemberCase{"TwoWeak", {{1, 1}, {-3, 3}}, {}, 1, true},
                                           MemberCase{"OneStrong", {}, {{3, -3}}, 1, true},
                                           MemberCase{"None", {}, {}, 0, false}),
                         [](const auto& info) { return info.param.name; });

// For Noise12, a strong mark at (3, 0), the vertical end of the range, does not count, while one
// at (3, 1) does.
INSTANTIATE_TEST_SUITE_P(
    Marks, Noise12,
    ::testing::Values(MemberCase{"FourWeak", {{1, 1}, {2, 2}, {-1, 0}, {0, 3}}, {}, 0, false},
                      MemberCase{"FiveWeak", {{1, 1}, {2, 2}, {-1, 0}, {0, 3}, {3, 3}}, {}, 1, true},
                      MemberCase{"StrongAtVerticalEnd", {}, {{3, 0}}, 0, false},
                      MemberCase{"StrongElsewhere", {}, {{3, 1}}, 1, true}),
    [](const auto& info) { return info.param.name; });

INSTANTIATE_TEST_SUITE_P(Marks, Noise16,
                         ::testing::Values(MemberCase{"AllWeak", AllNeighbours(), {}, 0, false},
                                           MemberCase{"OneStrong", {}, {{-3, -3}}, 1, true}),
                         [](const auto& info) { return info.param.name; });

TEST(CliffMember, EdgeFormsLeaveOutTheirCorner)
{
    // Per the cases, edge 0 leaves out (-3, -2), and any nonzero edge, 1 or 7 alike, leaves out
    // (3, 2); the column-0 cells count either way.
    const struct {
        std::pair<int, int> strong;
        int32_t edge;
        int32_t result;
    } cases[] = {{{-3, -2}, 0, 0}, {{-3, -2}, 1, 1}, {{-3, -2}, 7, 1}, {{3, 2}, 1, 0},
                 {{3, 2}, 0, 1},   {{3, 0}, 1, 1},   {{-3, 0}, 0, 1}};
    for (const auto& c : cases) {
        Planes p = EdgeBlock(2);
        p.Mark(0, 0) = 0x08;
        p.Mark(c.strong.first, c.strong.second) = 0xC0;
        EXPECT_EQ(p.Call(Noise16CalcCliff2x2Special, c.edge), c.result)
            << c.strong.first << "," << c.strong.second << " edge " << c.edge;
    }
    // The plain 2x2 form does count (-3, -2), so leaving that cell out is particular to the edge
    // form.
    Planes plain = EdgeBlock(2);
    plain.Mark(0, 0) = 0x08;
    plain.Mark(-3, -2) = 0xC0;
    EXPECT_EQ(plain.Call(Noise16CalcCliff2x2), 1);
}

TEST(CliffMember, ClearAreasByFamily)
{
    // Normal clears the square, Noise12 the cross, each with the kernel's
    // threshold (120): corners of gray 40 turn black only for the square.
    const struct {
        LF_CLIFF_FUNC* member;
        int n;
        bool square;
    } cases[] = {{NormalCalcCliff2x2, 2, true},  {Noise12CalcCliff2x2, 2, false},
                 {NormalCalcCliff3x3, 3, true},  {Noise12CalcCliff3x3, 3, false},
                 {NormalCalcCliff4x4, 4, true},  {Noise12CalcCliff4x4, 4, false},
                 {NormalCalcCliff, 1, true},     {Noise12CalcCliff, 1, true},
                 {Noise16CalcCliff, 1, false}};
    for (const auto& c : cases) {
        Planes p(c.n);
        p.PlusMean(120);
        // Gray 40 goes over the whole three-block square -n..2n-1, so any pixel the member clears
        // at the threshold 120 turns black.
        for (int r = -c.n; r < 2 * c.n; ++r)
            for (int col = -c.n; col < 2 * c.n; ++col)
                p.Gray(r, col) = 40;
        p.Window({{40, 18}, {200, 18}});  // the kernel's 36 (or 25) pixels
        // For n = 1 and 2 the window has just written 200 here; resetting the corner keeps the
        // square check meaningful for every size.
        p.Gray(2 * c.n - 1, 2 * c.n - 1) = 40;  // the square's last corner
        // This pixel is one row above the square, so it must stay white whatever the family.
        p.Gray(-c.n - 1, 0) = 40;              // just outside either area
        // A weak own mark plus one strong neighbour is enough for every family, judging by the
        // member cases above.
        p.Mark(0, 0) = 0x80;
        p.Mark(2, 2) = 0xC0;
        p.Call(c.member);
        EXPECT_EQ(p.Black(2 * c.n - 1, 2 * c.n - 1), c.square) << "block " << c.n;
        EXPECT_TRUE(p.Black(0, -c.n)) << "block " << c.n;  // in both areas
        EXPECT_FALSE(p.Black(-c.n - 1, 0)) << "block " << c.n;
    }
}

TEST(CliffMember, NxNWithoutBlockSizeClearsNothing)
{
    // Block sizes 0 and -1 still return 1 and write the cells but clear nothing; only a real size,
    // 2, clears pixels.
    Planes p = EdgeBlock(2);
    p.Mark(0, 0) = 0x80;
    p.Mark(1, 1) = 0x0E;
    EXPECT_EQ(p.Call(NormalCalcCliffNxN, 0), 1);
    EXPECT_EQ(p.Cells(), All(120));
    EXPECT_EQ(p.BlackCount(), 0);
    p.Mark(0, 0) = 0x44;
    EXPECT_EQ(p.Call(Noise12CalcCliffNxN, -1), 1);
    EXPECT_EQ(p.BlackCount(), 0);
    EXPECT_EQ(p.Call(Noise16CalcCliffNxN, 2), 1);
    EXPECT_GT(p.BlackCount(), 0);
}

TEST(CliffMember, FastAndQuality)
{
    Planes fast = EdgeBlock(2);
    // Fast acts with no mark at all.
    EXPECT_EQ(fast.Call(FastCalcCliff2x2), 1);  // no mark at all
    EXPECT_EQ(fast.Cells(), All(120));
    EXPECT_TRUE(fast.Black(0, -2));  // the cross's gray 40 pixels

    Planes quality = EdgeBlock(2);
    quality.Mark(0, 0) = 0xE0;  // ignored
    EXPECT_EQ(quality.Call(QualityCalcCliff2x2), 0);
    EXPECT_EQ(quality.BlackCount(), 0);
    quality.Mark(1, 2) = 0xE0;  // not one of its cells
    EXPECT_EQ(quality.Call(QualityCalcCliff2x2), 0);
    quality.Mark(2, 1) = 0x08;  // one weak cell is enough
    // When it acts, QualityCalcCliff2x2 returns the threshold, 120, rather than 1.
    EXPECT_EQ(quality.Call(QualityCalcCliff2x2), 120);
    EXPECT_GT(quality.BlackCount(), 0);

    // Every gray pixel is 200, so the kernel finds no classes and even a strong mark does not
    // help.
    Planes flat(2);
    flat.Mark(3, 3) = 0xE0;
    EXPECT_EQ(flat.Call(QualityCalcCliff2x2), 0) << "kernel finds no classes";
}

}  // namespace
