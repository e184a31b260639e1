// Bad sensor columns: streaks of constant grey drawn into strips of paper
// are found and mapped to good neighbours; nothing else is.
#include "CropTestSupport.h"

#include "ScannerPage.h"
#include "crop/records/CdcBadPixelBlock.h"
#include "crop/strip/CdcBadPixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using qtxtest::RawImage;

constexpr uint8_t kStreak = 128;
constexpr int kGradient = 12;  // what the preprocessing passes for the reset thresholds

void DrawStreak(RawImage& strip, int column, uint8_t value = kStreak)
{
    for (int y = 0; y < strip.height; ++y)
        for (int c = 0; c < strip.components; ++c)
            strip.pixels[(static_cast<size_t>(y) * strip.width + column) * strip.components + c] =
                value;
}

// Flags and map sized exactly to the strip, so that any access beyond them
// shows under ASan; they start with values the detection never writes.
struct Columns {
    std::vector<uint8_t> flags;
    std::vector<uint16_t> map;

    std::vector<int> Bad() const
    {
        std::vector<int> bad;
        for (size_t x = 0; x < flags.size(); ++x)
            if (flags[x] != kCdcColumnGood)
                bad.push_back(static_cast<int>(x));
        return bad;
    }
    // Columns read from elsewhere, as (column, source) pairs.
    std::vector<std::pair<int, int>> Moved() const
    {
        std::vector<std::pair<int, int>> moved;
        for (size_t x = 0; x < map.size(); ++x)
            if (map[x] != x)
                moved.emplace_back(static_cast<int>(x), map[x]);
        return moved;
    }
};

struct Detection {
    int xdpi = 300, ydpi = 300;
    bool pageMode = false;
    int padSides = 1, padWidth = 0;
};

Columns Detect(const RawImage& strip, const Detection& d)
{
    Columns out{std::vector<uint8_t>(strip.width, 0x11),
                std::vector<uint16_t>(strip.width, 0xBEEF)};
    cdcGetBadPixels_8u(d.pageMode, d.padSides, d.padWidth, strip.pixels.data(), out.flags.data(),
                       out.map.data(), strip.components, 8, strip.width, strip.height,
                       strip.width * strip.components, d.xdpi, d.ydpi, kGradient, d.xdpi);
    return out;
}

RawImage PaperWithText(double widthInch, double heightInch, int dpi, int components)
{
    return qtxtest::PaperDocument(widthInch, heightInch, dpi, dpi, components, true, 0.25, 3);
}

using Pairs = std::vector<std::pair<int, int>>;

}  // namespace

TEST(CdcBadPixels, AStreakOnPaperWithTextMapsToItsRightNeighbour)
{
    for (int components : {1, 3}) {
        SCOPED_TRACE(components);
        RawImage strip = PaperWithText(3.0, 1.5, 300, components);
        const Columns clean = Detect(strip, {});
        EXPECT_TRUE(clean.Bad().empty());
        EXPECT_TRUE(clean.Moved().empty());

        DrawStreak(strip, 70);   // in the paper margin, within R of the left end
        DrawStreak(strip, 450);  // through the text
        DrawStreak(strip, 830);  // within R of the right end
        const Columns found = Detect(strip, {});
        EXPECT_EQ(found.Bad(), (std::vector<int>{70, 450, 830}));
        EXPECT_EQ(found.Moved(), (Pairs{{70, 71}, {450, 451}, {830, 831}}));
        EXPECT_EQ(found.flags[70], kCdcColumnBad);
    }
}

TEST(CdcBadPixels, StripsTooShortForEvidenceStayAllGood)
{
    RawImage strip = PaperWithText(3.0, 31.0 / 300, 300, 1);
    ASSERT_EQ(strip.height, 31);
    DrawStreak(strip, 40);
    const Columns found = Detect(strip, {});
    EXPECT_TRUE(found.Bad().empty());
    EXPECT_TRUE(found.Moved().empty());
}

TEST(CdcBadPixels, PaddedSidesAreNeverReported)
{
    RawImage strip = PaperWithText(3.0, 1.5, 300, 1);
    DrawStreak(strip, 20);
    DrawStreak(strip, 40);
    DrawStreak(strip, strip.width - 10);
    // Column 10 lies within d = 30 of the side, so it is compared with the
    // streak at 40 alone and collects no evidence either.
    EXPECT_EQ(Detect(strip, {}).Bad(), (std::vector<int>{10, 20, 40, strip.width - 10}));

    Detection padded;
    padded.padSides = 0;
    padded.padWidth = 30;
    const Columns found = Detect(strip, padded);
    EXPECT_EQ(found.Bad(), (std::vector<int>{40}));
    EXPECT_EQ(found.Moved(), (Pairs{{40, 41}}));
}

// At 200 dpi the row step is 8 and the band near each end 0.2 inch (40
// lines, evidence 5) or in page mode 0.15 inch (30 lines, evidence 4). A
// column of 128 that shows the paper only on the lines 32 from the top and
// from the bottom collects 3 + 3 inside the wider band, 1 + 1 outside.
TEST(CdcBadPixels, PageModeNarrowsTheWeightedBand)
{
    RawImage strip;
    strip.width = 300;
    strip.height = 400;
    strip.components = 1;
    strip.pixels.assign(static_cast<size_t>(strip.width) * strip.height, 230);
    DrawStreak(strip, 100);
    strip.pixels[32 * strip.width + 100] = 230;
    strip.pixels[(strip.height - 1 - 32) * strip.width + 100] = 230;

    Detection d;
    d.xdpi = d.ydpi = 200;
    const Columns normal = Detect(strip, d);
    EXPECT_TRUE(normal.Bad().empty());
    d.pageMode = true;
    const Columns page = Detect(strip, d);
    EXPECT_EQ(page.Bad(), (std::vector<int>{100}));
    EXPECT_EQ(page.Moved(), (Pairs{{100, 101}}));

    // The paper on one more sampled line near each end is enough evidence.
    strip.pixels[24 * strip.width + 100] = 230;
    strip.pixels[(strip.height - 1 - 24) * strip.width + 100] = 230;
    EXPECT_TRUE(Detect(strip, d).Bad().empty());
}

// 250 pixels at 300 dpi lie below the search radius of 300: the map search
// stays inside the columns (the arrays are exactly 250 long).
TEST(CdcBadPixels, StripsNarrowerThanTheSearchRadiusStayInside)
{
    RawImage strip = PaperWithText(250.0 / 300, 1.2, 300, 1);
    ASSERT_EQ(strip.width, 250);
    for (int column : {0, 100, 249})
        DrawStreak(strip, column);
    const Columns found = Detect(strip, {});
    EXPECT_EQ(found.Bad(), (std::vector<int>{0, 100, 249}));
    EXPECT_EQ(found.Moved(), (Pairs{{0, 1}, {100, 101}, {249, 248}}));

    // A run of bad columns at the right end takes the nearest good one.
    for (int column = 240; column < 250; ++column)
        DrawStreak(strip, column, static_cast<uint8_t>(100 + column % 2 * 60));
    const Columns run = Detect(strip, {});
    for (int column = 240; column < 250; ++column) {
        SCOPED_TRACE(column);
        EXPECT_EQ(run.flags[column], kCdcColumnBad);
        EXPECT_EQ(run.map[column], 239);
    }
}

TEST(CdcBadPixels, RefusedInputsLeaveTheOutputsUntouched)
{
    RawImage strip = PaperWithText(3.0, 1.5, 300, 1);
    std::vector<uint8_t> flags(strip.width, 0x11);
    std::vector<uint16_t> map(strip.width, 0xBEEF);
    cdcGetBadPixels_8u(0, 1, 0, strip.pixels.data(), flags.data(), nullptr, 1, 8, strip.width,
                       strip.height, strip.width, 300, 300, kGradient, 300);
    cdcGetBadPixels_8u(0, 1, 0, strip.pixels.data(), flags.data(), map.data(), 1, 8, strip.width,
                       strip.height, strip.width, 300, 300, 0, 300);
    cdcGetBadPixels_8u(0, 1, 0, strip.pixels.data(), flags.data(), map.data(), 1, 1, strip.width,
                       strip.height, strip.width, 300, 300, kGradient, 300);
    EXPECT_EQ(flags, std::vector<uint8_t>(strip.width, 0x11));
    EXPECT_EQ(map, std::vector<uint16_t>(strip.width, 0xBEEF));
}
