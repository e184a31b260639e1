// FPHRHoleRepair on small pages drawn by the test: the frame's dominant
// cluster, the noise around its mean, and the cases that paint nothing.
#include "punchhole/FphrRepair.h"

#include "DebugFixture.h"
#include "FphrKit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

using fphrtest::Colour;
using fphrtest::FixedNoise;
using fphrtest::Page;

constexpr Colour kGray(uint8_t v)
{
    return Colour{v, v, v};
}

// Box (15, 15)..(24, 24) of a 40 x 40 page; its frame is rows 10..14 and
// 25..29 over columns 10..29 and columns 10..14 and 25..29 over rows
// 15..24: 300 pixels.
constexpr int32_t kL = 15, kT = 15, kR = 24, kB = 24;

int32_t Repair(Page& page, int32_t left = kL, int32_t top = kT, int32_t right = kR,
               int32_t bottom = kB, int32_t bits = 0)
{
    return FPHRHoleRepair(left, top, right, bottom, right - left + 1, bottom - top + 1,
                          page.px.data(), page.w, page.h, bits != 0 ? bits : page.channels * 8);
}

// Every pixel outside the box is as before.
void ExpectOnlyBoxChanged(const Page& before, const Page& after)
{
    for (int32_t y = 0; y < before.h; ++y)
        for (int32_t x = 0; x < before.w; ++x)
            if (x < kL || x > kR || y < kT || y > kB) {
                for (int32_t ch = 0; ch < before.channels; ++ch)
                    ASSERT_EQ(before.At(x, y)[ch], after.At(x, y)[ch]) << x << "," << y;
            }
}

// Every box pixel of a colour page is c plus one noise value in -5..+5
// added to all three channels.
void ExpectBoxPaintedNear(const Page& page, Colour c)
{
    for (int32_t y = kT; y <= kB; ++y)
        for (int32_t x = kL; x <= kR; ++x) {
            const uint8_t* p = page.At(x, y);
            const int n = p[0] - c.r;
            EXPECT_GE(n, -5);
            EXPECT_LE(n, 5);
            EXPECT_EQ(p[1] - c.g, n);
            EXPECT_EQ(p[2] - c.b, n);
        }
}

TEST(FphrHoleRepair, PaintsTheMajorityLevelOfTheFrame)
{
    // 180 frame pixels at 200 (60 %), 120 at 100 (40 %): the inside of the
    // box is dark and must not count.
    Page page(40, 40, 1, kGray(100));
    page.Rect(10, 10, 29, 14, kGray(200)).Rect(10, 25, 29, 28, kGray(200));
    page.Rect(kL, kT, kR, kB, kGray(0));
    const Page before = page;
    const FixedNoise noise(7);
    ASSERT_EQ(Repair(page), 0);
    std::set<int> levels;
    for (int32_t y = kT; y <= kB; ++y)
        for (int32_t x = kL; x <= kR; ++x) {
            EXPECT_GE(page.At(x, y)[0], 195);
            EXPECT_LE(page.At(x, y)[0], 205);
            levels.insert(page.At(x, y)[0]);
        }
    EXPECT_GT(levels.size(), 1u) << "no noise";
    ExpectOnlyBoxChanged(before, page);
}

TEST(FphrHoleRepair, MeanOfTheClusterNotItsSeed)
{
    // The cluster's seed is the first frame pixel (190); its members run up
    // to 199 and the paint follows their mean (196), not the seed.
    Page page(40, 40, 1, kGray(196));
    page.Set(10, 10, kGray(190));
    page.Rect(11, 10, 29, 10, kGray(199));
    page.Rect(kL, kT, kR, kB, kGray(0));
    int64_t sum = 0;
    int32_t count = 0;
    for (int32_t y = 10; y <= 29; ++y)
        for (int32_t x = 10; x <= 29; ++x)
            if (x < kL || x > kR || y < kT || y > kB)
                sum += page.At(x, y)[0], ++count;
    const int32_t mean = static_cast<int32_t>(sum / count);
    ASSERT_EQ(Repair(page), 0);
    for (int32_t y = kT; y <= kB; ++y)
        for (int32_t x = kL; x <= kR; ++x) {
            EXPECT_GE(page.At(x, y)[0], mean - 5);
            EXPECT_LE(page.At(x, y)[0], mean + 5);
        }
}

TEST(FphrHoleRepair, ColourNoiseIsOneValuePerPixel)
{
    const Colour paper{230, 225, 215};
    Page page(40, 40, 3, paper);
    page.Rect(kL, kT, kR, kB, Colour{20, 20, 20});
    ASSERT_EQ(Repair(page), 0);
    ExpectBoxPaintedNear(page, paper);
}

TEST(FphrHoleRepair, NoiseIsClampedToTheByte)
{
    for (uint8_t level : {uint8_t{2}, uint8_t{253}}) {
        Page page(40, 40, 1, kGray(level));
        ASSERT_EQ(Repair(page), 0);
        for (int32_t y = kT; y <= kB; ++y)
            for (int32_t x = kL; x <= kR; ++x) {
                EXPECT_GE(page.At(x, y)[0], level == 2 ? 0 : 248);
                EXPECT_LE(page.At(x, y)[0], level == 2 ? 7 : 255);
            }
    }
}

TEST(FphrHoleRepair, MoreThanAHundredColoursKeepsTheFirstCluster)
{
    // Every frame pixel a colour of its own, at least 10 apart in some
    // channel from every other: the first 100 start clusters of one member,
    // the rest are dropped; the first cluster (top-left frame pixel) wins.
    Page page(40, 40, 3, Colour{0, 0, 0});
    int32_t k = 0;
    for (int32_t y = 10; y <= 29; ++y)
        for (int32_t x = 10; x <= 29; ++x, ++k)
            page.Set(x, y,
                     Colour{uint8_t(20 + 10 * (k % 10)), uint8_t(20 + 10 * (k / 10 % 10)),
                            uint8_t(20 + 10 * (k / 100))});
    const Colour first{20, 20, 20};
    ASSERT_EQ(Repair(page), 0);
    ExpectBoxPaintedNear(page, first);
}

TEST(FphrHoleRepair, BoxNearTheCornerSamplesOnlyThePage)
{
    // The frame above and left of the box lies off the page: only its
    // pixels on the page (level 180) count.
    Page page(40, 40, 1, kGray(180));
    page.Rect(0, 0, 3, 3, kGray(0));
    const Page before = page;
    ASSERT_EQ(Repair(page, 0, 0, 3, 3), 0);
    for (int32_t y = 0; y <= 3; ++y)
        for (int32_t x = 0; x <= 3; ++x) {
            EXPECT_GE(page.At(x, y)[0], 175);
            EXPECT_LE(page.At(x, y)[0], 185);
        }
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 40; ++x)
            if (x > 3 || y > 3) {
                ASSERT_EQ(page.At(x, y)[0], before.At(x, y)[0]);
            }
}

class FphrHoleRepairRefusal : public DebugFolderTest {};

TEST_F(FphrHoleRepairRefusal, NothingToPaint)
{
    nDebugLevel = 0x80000001;
    struct Case {
        const char* name;
        int32_t left, top, right, bottom, bits, result;
        bool dividesByZero;
    };
    const Case cases[] = {
        {"frame wholly off the page", 50, 50, 60, 60, 8, -1, true},
        {"frame wholly off the page, left", -30, 10, -10, 20, 8, -1, true},
        {"bottom above top", kL, kB, kR, kT, 8, 0, false},
        {"one bit", kL, kT, kR, kB, 1, -1, false},
        {"sixteen bits", kL, kT, kR, kB, 16, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page(40, 40, 1, kGray(200));
        page.Rect(kL, kT, kR, kB, kGray(10));
        const Page before = page;
        std::remove(folder.file("DebugLog.Log").c_str());
        EXPECT_EQ(Repair(page, c.left, c.top, c.right, c.bottom, c.bits), c.result);
        EXPECT_EQ(page.px, before.px);
        const std::string log = Text("DebugLog.Log");
        EXPECT_EQ(log.find("FPHRHoleRepair Divide 0.\n") != std::string::npos, c.dividesByZero)
            << log;
    }
}

TEST(FphrHoleRepairNoise, SeedDecidesTheNoise)
{
    const auto paint = [](bool fixed, uint32_t seed) {
        Page page(40, 40, 1, kGray(128));
        FphrSetNoiseSeed(fixed, seed);
        EXPECT_EQ(Repair(page), 0);
        FphrSetNoiseSeed(false);
        return page.px;
    };
    EXPECT_EQ(paint(true, 11), paint(true, 11));
    EXPECT_NE(paint(true, 11), paint(true, 12));
    // Fresh seeds: two repairs in a row, however close, differ.
    EXPECT_NE(paint(false, 0), paint(false, 0));
}

TEST(FphrHoleRepairNoise, LeavesTheCRandomStateAlone)
{
    std::srand(99);
    const int expected = std::rand();
    std::srand(99);
    Page page(40, 40, 1, kGray(128));
    ASSERT_EQ(Repair(page), 0);
    EXPECT_EQ(std::rand(), expected);
}

}  // namespace
