// Histograms of background processing: the Gaussian table and smoothing,
// the counting, and the peak analysis.
#include "background/histograms/BgpHistogram.h"
#include "background/histograms/BgpPeaks.h"

#include "AllocatorHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using Bins = std::vector<int32_t>;

// Entry k of the kernel of row r, from its formula.
int32_t Weight(int row, int k)
{
    // The kernel widens with the row: sigma is half the row number, so row 1 has sigma 0.5 and row
    // 8 has sigma 4.
    const double sigma = row / 2.0;
    // The normal density is scaled by 16384 and rounded to nearest, giving the fixed-point weights
    // that the library's Filter table must reproduce exactly.
    return int32_t(std::llround(16384.0 * std::exp(-k * k / (2 * sigma * sigma)) /
                                (sigma * std::sqrt(2 * M_PI))));
}

// Row r reaches kRadius[r - 1] - 1 bins on each side, so row 1 uses 3 taps and rows 5 to 8 use 17;
// the table test checks these against FilterRadius.
constexpr int kRadius[] = {2, 3, 6, 7, 9, 9, 9, 9};

// The smoothing written out: taps outside the histogram read 0.
Bins Smoothed(const Bins& h, int row, bool everyBin = true, int32_t minValue = 0)
{
    // A reference for rows 1 to 8 only: kRadius is indexed by row - 1, so any other row would read
    // outside it.
    const int n = int(h.size());
    Bins out(h.size());
    for (int i = 0; i < n; ++i) {
        // With everyBin false, a bin at or below minValue is copied unchanged, while larger bins
        // are still smoothed from all their unmodified neighbours, small ones included.
        if (!everyBin && h[size_t(i)] <= minValue) {
            out[size_t(i)] = h[size_t(i)];
            continue;
        }
        // Starting at 8192, half of 16384, makes the final shift round to nearest instead of
        // truncating.
        int64_t sum = 8192;
        // Taps run from -(radius - 1) to radius - 1 and take their weight by distance; taps past
        // either end are skipped, which counts them as 0.
        for (int j = -(kRadius[row - 1] - 1); j < kRadius[row - 1]; ++j)
            if (i + j >= 0 && i + j < n)
                sum += int64_t{h[size_t(i + j)]} * Weight(row, std::abs(j));
        // The shift by 14 removes the 16384 scale of the weights; the sum is 64-bit because a
        // count times a weight can pass 32 bits.
        out[size_t(i)] = int32_t(sum >> 14);
    }
    return out;
}

// A histogram in the middle of a block with `margin` spare bins each side.
struct Padded {
    // The margin cells take the spare value, -5 by default, so a test can see whether the function
    // under test wrote outside the histogram proper.
    Padded(const Bins& bins, int32_t margin, int32_t spare = -5)
        : margin(margin), cells(bins.size() + 2 * size_t(margin), spare)
    {
        std::copy(bins.begin(), bins.end(), cells.begin() + margin);
    }
    // Points at the first real bin, so the function under test sees `margin` spare cells before
    // index 0 and after the last bin.
    int32_t* h() { return cells.data() + margin; }
    Bins bins() const { return Bins(cells.begin() + margin, cells.end() - margin); }
    // Both margins joined, left then right, giving 2 x margin values.
    Bins spare() const
    {
        Bins s(cells.begin(), cells.begin() + margin);
        s.insert(s.end(), cells.end() - margin, cells.end());
        return s;
    }
    int32_t margin;
    Bins cells;
};

// Each row is checked on 9 entries, the longest half-kernel (radius 9); for short rows, entries
// past the radius must match the formula too.
TEST(BgpFilter, TableFollowsItsFormula)
{
    for (int row = 1; row <= 8; ++row)
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(Filter[row - 1][k], Weight(row, k)) << "row " << row << ", entry " << k;
    // The rows the method spells out.
    EXPECT_EQ((Bins(Filter[0], Filter[0] + 3)), (Bins{13073, 1769, 4}));
    // Row 2 has sigma 1, so its centre weight is 16384 / sqrt(2 pi), rounded to 6536.
    EXPECT_EQ((Bins(Filter[1], Filter[1] + 5)), (Bins{6536, 3964, 885, 73, 2}));
    EXPECT_EQ((Bins(Filter[7], Filter[7] + 9)),
              (Bins{1634, 1584, 1442, 1233, 991, 748, 531, 353, 221}));
    EXPECT_EQ((Bins(FilterRadius, FilterRadius + 8)), (Bins{2, 3, 6, 7, 9, 9, 9, 9}));
}

// Row 8 is the widest kernel, so it needs the full 8-bin margins given here.
TEST(BgpGaussianBlur, FlatHistogramUnderRowEight)
{
    Padded src(Bins(256, 1000), 8);
    Padded dst(Bins(256, 0), 8);
    // Arguments as used throughout: source, destination, bin count, margin, row, then an every-bin
    // flag and a minimum value; 1 means success.
    ASSERT_EQ(bgpGaussianBlur(src.h(), dst.h(), 256, 8, 8, 1, 0), 1);
    // 1634 + 2 x 7103 = 15840: (1000 x 15840 + 8192) >> 14.
    for (size_t i = 8; i < 248; ++i)
        ASSERT_EQ(dst.bins()[i], 967) << i;
    // Bins 0 to 7 and 248 to 255 lose taps past the ends, which read 0, so they fall below 967;
    // the reference covers them too.
    EXPECT_EQ(dst.bins(), Smoothed(Bins(256, 1000), 8));
    // The destination's 16 margin cells hold 0 after the call, whatever they held before.
    EXPECT_EQ(dst.spare(), Bins(16, 0)) << "spare bins cleared";
    // When source and destination differ, the source bins and its -5 margins are left as they
    // were.
    EXPECT_EQ(src.bins(), Bins(256, 1000)) << "the source stays";
    EXPECT_EQ(src.spare(), Bins(16, -5));
}

TEST(BgpGaussianBlur, EveryRowAndTheBinsAboveMinValue)
{
    // A fixed seed gives every run the same histogram: about a third of the bins get up to 4999,
    // the rest below 40, so a minimum of 30 falls among the small bins and splits them.
    std::mt19937 random(11);
    Bins h(256);
    for (auto& v : h)
        v = int32_t(random() % 3 == 0 ? random() % 5000 : random() % 40);
    for (int row = 1; row <= 8; ++row)
        for (const bool everyBin : {true, false}) {
            Padded inPlace(h, 8);
            // Source and destination are the same block; matching a reference that reads only the
            // unmodified input means no bin may be smoothed from neighbours already overwritten.
            ASSERT_EQ(bgpGaussianBlur(inPlace.h(), inPlace.h(), 256, 8, row, everyBin, 30), 1);
            EXPECT_EQ(inPlace.bins(), Smoothed(h, row, everyBin, 30))
                << "row " << row << (everyBin ? ", every bin" : ", above 30");
            EXPECT_EQ(inPlace.spare(), Bins(16, 0));
        }
}

TEST(BgpGaussianBlur, RowsAndMargins)
{
    const Bins h = {5, 0, 9, 300, 2, 7};
    // Rows 0 and -1 copy the source; row 9 is refused; the margin must reach radius - 1 bins, 8
    // for row 8 and 5 for row 3; an empty histogram is refused.
    const struct {
        const char* what;
        int32_t bins, margin, row, expected;
        bool copies;
    } cases[] = {{"row 0 copies", 6, 0, 0, 1, true},
                 {"row -1 copies", 6, 0, -1, 1, true},
                 {"row 9", 6, 8, 9, -2, false},
                 {"row 8 reaches 8 bins, margin 7", 6, 7, 8, -2, false},
                 {"row 3 reaches 5 bins, margin 4", 6, 4, 3, -2, false},
                 {"row 3, margin 5", 6, 5, 3, 1, false},
                 {"no bins", 0, 8, 3, -2, false}};
    for (const auto& c : cases) {
        Padded src(h, 8);
        // The destination is 77 throughout, margins included, so a refusal can be shown to write
        // nothing.
        Padded dst(Bins(6, 77), 8, 77);
        EXPECT_EQ(bgpGaussianBlur(src.h(), dst.h(), c.bins, c.margin, c.row, 1, 0), c.expected)
            << c.what;
        // Copying is checked on the bins only, since these cases have margin 0.
        if (c.copies) {
            EXPECT_EQ(dst.bins(), h) << c.what;
        } else if (c.expected != 1) {
            // 22 cells are the 6 bins and 2 x 8 margins, all still 77.
            EXPECT_EQ(dst.cells, Bins(22, 77)) << c.what;
        } else {
            EXPECT_EQ(dst.bins(), Smoothed(h, c.row)) << c.what;
        }
    }
    Padded dst(Bins(6, 77), 8);
    // A null source or destination is refused like a bad row.
    EXPECT_EQ(bgpGaussianBlur(nullptr, dst.h(), 6, 8, 3, 1, 0), -2);
    EXPECT_EQ(bgpGaussianBlur(dst.h(), nullptr, 6, 8, 3, 1, 0), -2);
}

TEST(BgpGetHistogram, CountsTheSamplesUnderTheMaskValue)
{
    // 3 x 2 samples in rows of 4 (plane) and 5 (mask).
    const std::vector<uint8_t> plane = {10, 20, 10, 99, 30, 10, 20, 99};
    const std::vector<uint8_t> mask = {255, 0, 255, 7, 7, 255, 255, 0, 7, 7};
    Bins h(256, 0);
    h[10] = 100;
    // Arguments: plane, mask, histogram, mask value, width 3, height 2, plane stride 4, mask
    // stride 5. Under mask 255 lie 10 and 10 in row 0 and 30 and 10 in row 1, so bin 10 goes from
    // 100 to 103: counts add to what the histogram holds.
    ASSERT_EQ(bgpGetHistogram(plane.data(), mask.data(), h.data(), 255, 3, 2, 4, 5), 1);
    Bins expected(256, 0);
    expected[10] = 103, expected[30] = 1;
    EXPECT_EQ(h, expected);
    // Mask value 0 selects the two samples at 20, again added on top; the padding (99 under mask
    // 7) is never counted.
    ASSERT_EQ(bgpGetHistogram(plane.data(), mask.data(), h.data(), 0, 3, 2, 4, 5), 1);
    expected[20] = 2;
    EXPECT_EQ(h, expected);
    // Width 0, height 0, a plane stride below the width and a mask stride below the width are each
    // refused with -2 and leave the histogram as it was.
    for (const auto& bad : {std::array<int32_t, 4>{0, 2, 4, 5},
                            {3, 0, 4, 5},
                            {3, 2, 2, 5},
                            std::array<int32_t, 4>{3, 2, 4, 2}}) {
        EXPECT_EQ(
            bgpGetHistogram(plane.data(), mask.data(), h.data(), 0, bad[0], bad[1], bad[2], bad[3]),
            -2);
        EXPECT_EQ(h, expected);
    }
    EXPECT_EQ(bgpGetHistogram(plane.data(), nullptr, h.data(), 0, 3, 2, 4, 5), -2);
}

// Three planes a set, 4 x 3 samples, half of them under the mask value.
struct PlaneSet {
    // Sample i of plane c is base + 10c + i % 4, so each row of 4 repeats the same four values.
    PlaneSet(uint8_t base) : data(3, std::vector<uint8_t>(12))
    {
        for (int c = 0; c < 3; ++c)
            for (int i = 0; i < 12; ++i)
                data[size_t(c)][size_t(i)] = uint8_t(base + 10 * c + i % 4);
        // planes points into data's own vectors, so a copied PlaneSet would still point into the
        // original's storage.
        for (int c = 0; c < 3; ++c)
            planes[c] = data[size_t(c)].data();
    }
    std::vector<std::vector<uint8_t>> data;
    const uint8_t* planes[3];
};

// The unsmoothed histogram of one plane under mask 255.
Bins Counted(const std::vector<uint8_t>& plane, const std::vector<uint8_t>& mask)
{
    // The reference counts only samples whose mask is exactly 255 and uses no strides, as the test
    // planes have none.
    Bins h(256, 0);
    for (size_t i = 0; i < plane.size(); ++i)
        if (mask[i] == 255)
            ++h[plane[i]];
    return h;
}

TEST(BgpGetImageHistogram, CountsSmoothsClearsAndAccumulates)
{
    const PlaneSet a(40), b(140);
    std::vector<uint8_t> mask(12, 0);
    // Even indices are columns 0 and 2 of each row of 4, so each plane has six masked samples:
    // three at base + 10c and three at base + 10c + 2.
    for (size_t i = 0; i < 12; i += 2)
        mask[i] = 255;
    // Histograms 0 to 2 are set A's channels, 3 to 5 set B's.
    std::vector<BgpHistogram> hists(6);
    int32_t* histsA[3] = {hists[0].bins(), hists[1].bins(), hists[2].bins()};
    int32_t* histsB[3] = {hists[3].bins(), hists[4].bins(), hists[5].bins()};
    // Filling every cell, margins included, with 3 shows which cells a call writes.
    auto junk = [&] {
        for (auto& h : hists)
            std::fill(std::begin(h.cells), std::end(h.cells), 3);
    };
    auto binsOf = [](const BgpHistogram& h) { return Bins(h.bins(), h.bins() + 256); };

    // Rows 0: counts only; rows above 8 smooth as row 8.
    const int32_t rowsA[3] = {0, 0, 0}, rowsB[3] = {12, 2, 8};
    junk();
    // A leading 1 clears before counting; then come the A and B plane sets, mask, mask value,
    // histogram sets, 3 channels, width 4, height 3, plane and mask strides 4, and each set's rows
    // per channel.
    ASSERT_EQ(bgpGetImageHistogram(1, a.planes, b.planes, mask.data(), 255, histsA, histsB, 3, 4, 3,
                                   4, 4, rowsA, rowsB, 1, 0),
              1);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(binsOf(hists[size_t(c)]), Counted(a.data[size_t(c)], mask)) << "A " << c;
        // Set B's rows are 12, 2 and 8; row 12 smooths exactly as row 8.
        EXPECT_EQ(binsOf(hists[size_t(3 + c)]),
                  Smoothed(Counted(b.data[size_t(c)], mask), c == 1 ? 2 : 8))
            << "B " << c;
        // cells[0] is a margin cell: 3 before the clearing call, 0 after.
        EXPECT_EQ(hists[size_t(c)].cells[0], 0) << "spare bins cleared";
    }

    // Without clearing the counts add up; a set without planes is left out.
    ASSERT_EQ(bgpGetImageHistogram(0, a.planes, nullptr, mask.data(), 255, histsA, nullptr, 3, 4, 3,
                                   4, 4, rowsA, nullptr, 1, 0),
              1);
    // With clearing off and set B absent, set A's unsmoothed counts are added to the first call's,
    // doubling each bin.
    Bins twice = Counted(a.data[0], mask);
    for (auto& v : twice)
        v *= 2;
    EXPECT_EQ(binsOf(hists[0]), twice);

    // One channel, set B only.
    junk();
    // One channel with set A absent: only hists[3] is written, and rowsA's 0 serves as set B's
    // row, so the result is unsmoothed.
    ASSERT_EQ(bgpGetImageHistogram(1, nullptr, b.planes, mask.data(), 255, nullptr, histsB, 1, 4, 3,
                                   4, 4, nullptr, rowsA, 1, 0),
              1);
    EXPECT_EQ(binsOf(hists[3]), Counted(b.data[0], mask));
    // Cell 20 is bin 12 of set B's second channel, beyond the single channel asked for.
    EXPECT_EQ(hists[4].cells[20], 3) << "channel 1 untouched";
    EXPECT_EQ(hists[0].cells[20], 3) << "set A untouched";
}

// Every refusal leaves all 272 cells of every histogram at 3: the arguments are checked before
// anything is cleared or counted.
TEST(BgpGetImageHistogram, RefusesBeforeCounting)
{
    const PlaneSet a(40);
    const std::vector<uint8_t> mask(12, 255);
    BgpHistogram hists[3];
    for (auto& h : hists)
        std::fill(std::begin(h.cells), std::end(h.cells), 3);
    int32_t* histsA[3] = {hists[0].bins(), hists[1].bins(), hists[2].bins()};
    const int32_t rows[3] = {1, 1, 1};
    const uint8_t* missing[3] = {a.planes[0], nullptr, a.planes[2]};
    // Two channels are refused, although 1 and 3 are accepted above.
    const struct {
        const char* what;
        const uint8_t* const* planes;
        const uint8_t* mask;
        int32_t* const* hists;
        const int32_t* rows;
        int32_t channels, width, stride;
    } cases[] = {
        {"no mask", a.planes, nullptr, histsA, rows, 3, 4, 4},
        {"2 channels", a.planes, mask.data(), histsA, rows, 2, 4, 4},
        {"no histograms", a.planes, mask.data(), nullptr, rows, 3, 4, 4},
        {"no rows", a.planes, mask.data(), histsA, nullptr, 3, 4, 4},
        {"a plane missing", missing, mask.data(), histsA, rows, 3, 4, 4},
        {"width 0", a.planes, mask.data(), histsA, rows, 3, 0, 4},
        {"stride below the width", a.planes, mask.data(), histsA, rows, 3, 4, 3},
    };
    for (const auto& c : cases) {
        // Set B is absent in every case, and one stride serves plane and mask alike.
        EXPECT_EQ(bgpGetImageHistogram(1, c.planes, nullptr, c.mask, 255, c.hists, nullptr,
                                       c.channels, c.width, 3, c.stride, c.stride, c.rows, nullptr,
                                       1, 0),
                  -2)
            << c.what;
        for (const auto& h : hists)
            EXPECT_EQ(Bins(std::begin(h.cells), std::end(h.cells)), Bins(272, 3)) << c.what;
    }
}

// The analysis's outputs; -7 marks one not written.
struct Peaks {
    // result holds the return value; every output starts at -7 so an unwritten one stands out.
    int32_t result = 0;
    int32_t first = -7, last = -7, found = -7, peaks = -7, shallow = -7, pos = -7, left = -7,
            right = -7, valleySum = -7, shallowAround = -7, hasSecond = -7, secondPos = -7,
            secondPercent = -7;
};

struct Query {
    int32_t peakHeight, minHeight, minArea, valleyPercent;
    int32_t targetMode = 0, targetPos = 0;
};

Peaks Analyse(const Bins& h, const Query& q)
{
    Peaks p;
    // The 1 before the outputs asks for the first and last positions; with 0, Refusals shows a
    // null first pointer is accepted.
    p.result =
        bgpGetCOIInfo(h.data(), int32_t(h.size()), q.peakHeight, q.minHeight, q.minArea,
                      q.valleyPercent, q.targetMode, q.targetPos, 1, &p.first, &p.last, &p.found,
                      &p.peaks, &p.shallow, &p.pos, &p.left, &p.right, &p.valleySum,
                      &p.shallowAround, &p.hasSecond, &p.secondPos, &p.secondPercent);
    return p;
}

// Bins from..to (both included) at `value`.
Bins Plateau(int from, int to, int32_t value, Bins h = Bins(256, 0))
{
    for (int i = from; i <= to; ++i)
        h[size_t(i)] = value;
    return h;
}

// 70125 samples at 123 and 163625 at 128 smoothed with row 3:
// ..., 118: 73, 14933, 123: 18822, 16172, 125: 13558, 20412, 35375,
// 128: 43596, 34844, ..., 133: 170, 0.
Bins TwoSpikes()
{
    Bins spikes(256, 0);
    spikes[123] = 70125;
    spikes[128] = 163625;
    // Row 3 spreads each spike over 11 bins, 5 each side, so the two overlap between 123 and 128.
    return Smoothed(spikes, 3);
}

TEST(BgpGetCOIInfo, PlateauHasOnePeakAtItsEnd)
{
    // Peak height 300, minimum height 50, minimum area 1000, valley percent 15.
    const Peaks p = Analyse(Plateau(100, 120, 500), {300, 50, 1000, 15});
    ASSERT_EQ(p.result, 1);
    EXPECT_EQ(p.found, 1);
    EXPECT_EQ(p.peaks, 1);
    EXPECT_EQ(p.shallow, 0);
    // Valleys 100 (the first bin of 50) and 121 (the first below 50), no
    // tails: h at 100 equals the peak's, at 121 it is 0.
    EXPECT_EQ(p.pos, 120);
    EXPECT_EQ(p.left, 20);
    EXPECT_EQ(p.right, 1);
    EXPECT_EQ(p.valleySum, 500);
    EXPECT_EQ(p.shallowAround, 0);
    EXPECT_EQ(p.hasSecond, 0);
    EXPECT_EQ(p.secondPos, -7);
    EXPECT_EQ(p.first, 120);
    EXPECT_EQ(p.last, 120);
    // Area 21 x 500 = 10500: found at that area, not above it.
    EXPECT_EQ(Analyse(Plateau(100, 120, 500), {300, 50, 10500, 15}).found, 1);
    EXPECT_EQ(Analyse(Plateau(100, 120, 500), {300, 50, 10501, 15}).found, 0);
}

// Peaks at 124 (|d| 3889 >= 2650: the next bin) and 128 (8221 < 8752),
// the valley between them at 125 and after the last at 134. The 124 peak
// spans 118..125 with a right tail 13558 / 2614 = 5, cut to half the way
// to 128: area 74280 + 13558 / 4 = 77669; the 128 peak's left tail is cut
// to 0: area 172971, extents 3 and 6.
TEST(BgpGetCOIInfo, TwoSmoothedSpikes)
{
    // Only the shallow flag differs: the valley of 13558 at 125 is above a peak height of 125, and
    // is 83 % of the 124 peak's 16172, which is shallow against 15 % but not against 90 %.
    const struct {
        const char* what;
        Query q;
        int32_t shallow;
    } cases[] = {{"valley above the peak height", {125, 25, 2200, 15}, 1},
                 {"valley 83 % of the peak, 15 % asked", {14000, 25, 2200, 15}, 1},
                 {"valley 83 % of the peak, 90 % asked", {14000, 25, 2200, 90}, 0}};
    for (const auto& c : cases) {
        const Peaks p = Analyse(TwoSpikes(), c.q);
        ASSERT_EQ(p.result, 1) << c.what;
        EXPECT_EQ(p.found, 1) << c.what;
        EXPECT_EQ(p.peaks, 2) << c.what;
        EXPECT_EQ(p.shallow, c.shallow) << c.what;
        EXPECT_EQ(p.pos, 128) << c.what;
        EXPECT_EQ(p.left, 3) << c.what;
        EXPECT_EQ(p.right, 6) << c.what;
        // 13558 at 125 plus 0 at 134.
        EXPECT_EQ(p.valleySum, 13558) << c.what;
        EXPECT_EQ(p.shallowAround, c.shallow) << c.what << ": the 124 peak's";
        EXPECT_EQ(p.hasSecond, 1) << c.what;
        EXPECT_EQ(p.secondPos, 124) << c.what;
        // Integer division: 7766900 / 172971 = 44.
        EXPECT_EQ(p.secondPercent, 77669 * 100 / 172971) << c.what;
        EXPECT_EQ(p.first, 124) << c.what;
        EXPECT_EQ(p.last, 128) << c.what;
    }
    // Only the 128 peak reaches an area of 100000.
    const Peaks large = Analyse(TwoSpikes(), {125, 25, 100000, 15});
    EXPECT_EQ(large.pos, 128);
    // A second peak below the minimum area is not reported.
    EXPECT_EQ(large.hasSecond, 0);
}

// Target mode picks the peak around targetPos: 118 and 121 go to 124, 125 and 130 to 128, while
// 117 and 140 lie outside both.
TEST(BgpGetCOIInfo, TargetMode)
{
    const struct {
        int32_t target, found, pos;
    } cases[] = {{130, 1, 128}, {125, 1, 128}, {121, 1, 124},
                 {118, 1, 124}, {117, 0, -7},  {140, 0, -7}};
    for (const auto& c : cases) {
        const Peaks p = Analyse(TwoSpikes(), {125, 25, 2200, 15, 1, c.target});
        ASSERT_EQ(p.result, 1);
        EXPECT_EQ(p.found, c.found) << "target " << c.target;
        EXPECT_EQ(p.pos, c.pos) << "target " << c.target;
        EXPECT_EQ(p.peaks, 2);
        EXPECT_EQ(p.hasSecond, 0) << "no second peak in target mode";
    }
    // The target's own values, area or not.
    const Peaks small = Analyse(TwoSpikes(), {125, 25, 1000000, 15, 1, 120});
    EXPECT_EQ(small.found, 1);
    EXPECT_EQ(small.pos, 124);
    EXPECT_EQ(small.left, 6);
    EXPECT_EQ(small.right, 2);
    EXPECT_EQ(small.shallowAround, 1);
}

TEST(BgpGetCOIInfo, ShapesOfTheList)
{
    // A peak on a step down, then a flat shoulder that also falls: no
    // valley between them, so the first stays, halfway, alone. Tail
    // (3 - 2) x 400 / 100 = 4 to the left; area 1200 + 4 x 400 / 4.
    Bins step(16, 0);
    step[2] = 400, step[3] = 300, step[4] = 300, step[5] = 200;
    const Peaks merged = Analyse(step, {250, 50, 100, 15});
    EXPECT_EQ(merged.peaks, 1);
    EXPECT_EQ(merged.pos, 3);
    EXPECT_EQ(merged.left, 5);
    EXPECT_EQ(merged.right, 3);
    EXPECT_EQ(merged.valleySum, 400);

    // Still rising at the end: a peak at 255 from the valley at 240, left
    // tail 15 x 100 / 1500 = 1.
    Bins rising(256, 0);
    for (int i = 240; i < 256; ++i)
        rising[size_t(i)] = 100 * (i - 239);
    const Peaks end = Analyse(rising, {300, 50, 1000, 15});
    EXPECT_EQ(end.found, 1);
    EXPECT_EQ(end.pos, 255);
    EXPECT_EQ(end.left, 16);
    EXPECT_EQ(end.right, 0);
    EXPECT_EQ(end.valleySum, 100 + 1600);
    EXPECT_EQ(end.first, 255);

    // Equal areas: the later peak leads, the earlier is the second at 100 %.
    const Peaks equal = Analyse(Plateau(150, 160, 500, Plateau(50, 60, 500)), {300, 50, 1000, 15});
    EXPECT_EQ(equal.peaks, 2);
    EXPECT_EQ(equal.pos, 160);
    EXPECT_EQ(equal.secondPos, 60);
    EXPECT_EQ(equal.secondPercent, 100);

    // Peaks below minArea: counted, nothing found, the dominant's values
    // not written.
    const Peaks tiny = Analyse(Plateau(100, 120, 500), {300, 50, 20000, 15});
    EXPECT_EQ(tiny.found, 0);
    EXPECT_EQ(tiny.peaks, 1);
    EXPECT_EQ(tiny.pos, -7);
    EXPECT_EQ(tiny.hasSecond, 0);

    // No peak: only the outer positions are written.
    const Peaks none = Analyse(Plateau(100, 120, 200), {300, 50, 1000, 15});
    ASSERT_EQ(none.result, 1);
    EXPECT_EQ(none.first, -1);
    EXPECT_EQ(none.last, 256);
    EXPECT_EQ(none.found, -7);
    EXPECT_EQ(none.peaks, -7);
    EXPECT_EQ(none.hasSecond, -7);
}

// A peak of two thousand million falling by 1 over 244 bins: its right
// tail 244 x 2e9 / 1 runs far past the histogram, and tail x height
// passes 64 bits. The extent stops at the largest int32_t, the area stays
// defined (UBSan), and the peak is found. Its left tail is 1 x 2000000002
// / 1, after the valley at 10.
TEST(BgpGetCOIInfo, HugeCountsStayDefined)
{
    Bins h(256, 2000000000);
    std::fill(h.begin(), h.begin() + 10, 0);
    h[10] = 2000000002, h[11] = 2000000001;
    const Peaks p = Analyse(h, {1000, 1, 1000, 15});
    ASSERT_EQ(p.result, 1);
    EXPECT_EQ(p.found, 1);
    EXPECT_EQ(p.pos, 11);
    EXPECT_EQ(p.left, 2000000002 + 1);
    EXPECT_EQ(p.right, INT32_MAX);
}

TEST(BgpGetCOIInfo, Refusals)
{
    const Bins h = Plateau(100, 120, 500);
    // v receives every output but those passed as first and found, all starting at -7.
    int32_t v[13];
    std::fill(std::begin(v), std::end(v), -7);
    auto call = [&](const int32_t* hist, int32_t bins, int32_t wantOuter, int32_t* first,
                    int32_t* found) {
        return bgpGetCOIInfo(hist, bins, 300, 50, 1000, 15, 0, 0, wantOuter, first, &v[1], found,
                             &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10], &v[11],
                             &v[12]);
    };
    EXPECT_EQ(call(nullptr, 256, 1, &v[0], &v[2]), -2);
    // A one-bin histogram is refused.
    EXPECT_EQ(call(h.data(), 1, 1, &v[0], &v[2]), -2);
    EXPECT_EQ(call(h.data(), 256, 1, &v[0], nullptr), -2);
    EXPECT_EQ(call(h.data(), 256, 1, nullptr, &v[2]), -2) << "outer positions asked";
    // No refusal writes any output.
    for (const int32_t value : v)
        EXPECT_EQ(value, -7);
    EXPECT_EQ(call(h.data(), 256, 0, nullptr, &v[2]), 1) << "and not asked";
}

class BgpHistogramMemory : public FailingAllocator {};

TEST_F(BgpHistogramMemory, EveryAllocationFailing)
{
    const Bins spikes = TwoSpikes();
    // Allocations() counts requests, so the difference is the analysis's own requests for this
    // histogram, three.
    int before = Allocations();
    ASSERT_EQ(Analyse(spikes, {125, 25, 2200, 15}).result, 1);
    const int analysis = Allocations() - before;
    EXPECT_EQ(analysis, 3);
    for (int n = 1; n <= analysis; ++n) {
        // The n-th request of the next call fails.
        FailAllocation(n);
        const Peaks p = Analyse(spikes, {125, 25, 2200, 15});
        // A failed request gives -3 with no output written, and LiveBlocks 0 shows each block
        // obtained before the failure was freed.
        EXPECT_EQ(p.result, -3) << "request " << n;
        EXPECT_EQ(p.found, -7);
        EXPECT_EQ(p.first, -7);
        EXPECT_EQ(LiveBlocks(), 0u);
    }

    Padded src(spikes, 8), dst(Bins(256, 77), 8, 77);
    FailAllocation(1);
    // Only the blur's first request fails; it returns -3 and leaves all 272 destination cells at
    // 77, margins included.
    EXPECT_EQ(bgpGaussianBlur(src.h(), dst.h(), 256, 8, 3, 1, 0), -3);
    EXPECT_EQ(dst.cells, Bins(272, 77));
    EXPECT_EQ(LiveBlocks(), 0u);
    FailAllocation(0);
}

}  // namespace
