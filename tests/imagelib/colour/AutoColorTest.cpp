// Automatic colour detection: colour pages, specks, the threshold, the
// sampled rows, the conversion of a page without colour, a stride past the
// run rows, independence from the debug level, a failed allocation, and
// the fixture kit's colour forms and grey documents after a JPEG round
// trip.
#include "colour/Colour.h"
#include "frame/PublicDefaults.h"

#include "AllocatorHooks.h"
#include "ColourPage.h"
#include "DebugFixture.h"
#include "PicturesOnFailure.h"
#include "TestPage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kAutoSentinel = 0xEE;

// The product defaults as start-up leaves them (colour threshold 37,
// dynamic threshold 20).
void ResetAutoDefaults()
{
    GetIPDefaultSetting(nullptr, nullptr, LF_IPDEF_RESET, nullptr);
}

struct Outcome {
    LF_MSG msg;
    LF_STATUS status;
    Bytes out;
};

// AutoColor into a sentinel block of `outBytes` (none when 0).
Outcome Detect(lftest::TestPage& page, int32_t threshold, uint64_t outBytes)
{
    Outcome o;
    o.out.assign(outBytes, kAutoSentinel);
    o.status = 12345;
    o.msg = AutoColor(page.data(), outBytes != 0 ? o.out.data() : nullptr, &page.ni, threshold,
                      &o.status);
    return o;
}

// A grey page (paper 230, a dark bar) of width x height at `dpi`.
lftest::TestPage GreyPage(uint32_t width, uint32_t height, uint16_t dpi = 100)
{
    lftest::TestPage page(24, width, height, 230, dpi);
    page.Fill(LFRect{4, 4, static_cast<int32_t>(width) - 4, 8}, 40);
    return page;
}

TEST(AutoColor, UniformRedSheetIsAColourPage)
{
    ResetAutoDefaults();
    lftest::TestPage page(24, 40, 30, 0, 100);
    page.FillColour(LFRect{0, 0, 40, 30}, 255, 0, 0);
    page.ni.OutImage.OutMode = 2;
    const Outcome o = Detect(page, 0, 40 * 30);
    EXPECT_EQ(o.msg, ERR_SUCCESS);
    EXPECT_EQ(o.status, SS_COLORPAGE);
    EXPECT_EQ(o.out, Bytes(40 * 30, kAutoSentinel));
    EXPECT_EQ(+page.ni.OutImage.ImageWidth, 40u);
    EXPECT_EQ(+page.ni.OutImage.ImageHeight, 30u);
}

TEST(AutoColor, IsolatedSpecksAreNoColour)
{
    ResetAutoDefaults();
    lftest::TestPage page = GreyPage(60, 40);
    // 2 x 2 specks: a speck pixel's neighbour two rows away is grey.
    for (int32_t x = 6; x < 54; x += 6)
        for (int32_t y = 10; y < 36; y += 5)
            page.FillColour(LFRect{x, y, x + 2, y + 2}, 255, 0, 0);
    const Outcome o = Detect(page, 0, 0);
    EXPECT_EQ(o.msg, ERR_SUCCESS);
    EXPECT_EQ(o.status, SS_NOTCOLORPAGE);
}

TEST(AutoColor, ThresholdOutsideOneTo99TakesTheDefault37)
{
    // A page whose channels spread by `spread`: coloured above the
    // threshold (weak hits: the spread stays within 3T).
    const struct {
        int32_t threshold;
        int spread;
        LF_STATUS status;
    } cases[] = {{0, 38, SS_COLORPAGE},      {0, 37, SS_NOTCOLORPAGE},  {100, 38, SS_COLORPAGE},
                 {100, 37, SS_NOTCOLORPAGE}, {-5, 38, SS_COLORPAGE},    {-5, 37, SS_NOTCOLORPAGE},
                 {99, 100, SS_COLORPAGE},    {99, 99, SS_NOTCOLORPAGE}, {1, 2, SS_COLORPAGE},
                 {1, 1, SS_NOTCOLORPAGE}};
    ResetAutoDefaults();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.threshold) + ", spread " + std::to_string(c.spread));
        lftest::TestPage page(24, 40, 30, 0, 100);
        page.FillColour(LFRect{0, 0, 40, 30}, static_cast<uint8_t>(100 + c.spread), 100, 100);
        EXPECT_EQ(Detect(page, c.threshold, 0).status, c.status);
    }
}

TEST(AutoColor, OneInteriorPixelIsEvidenceOnlyWhenStrong)
{
    // A 3 x 5 block on a grey page of 100 x 20 at 100 dpi: only its middle
    // pixel has six coloured neighbours. N = 20 x 100, sum limit 10. With
    // T 20 a spread above 3T = 60 is strong (run value 100, the page is a
    // colour page); 60 itself is weak (run value 1).
    const struct {
        int spread;
        LF_STATUS status;
    } cases[] = {{61, SS_COLORPAGE}, {60, SS_NOTCOLORPAGE}};
    ResetAutoDefaults();
    for (const auto& c : cases) {
        SCOPED_TRACE("spread " + std::to_string(c.spread));
        lftest::TestPage page(24, 100, 20, 100, 100);
        page.FillColour(LFRect{10, 8, 13, 13}, static_cast<uint8_t>(100 + c.spread), 100, 100);
        EXPECT_EQ(Detect(page, 20, 0).status, c.status);
    }
}

TEST(AutoColor, SamplesEveryRowStepByResolution)
{
    ResetAutoDefaults();
    // A full-width red band of five rows is a hit only where its middle row
    // is sampled: rows 2, 2 + s, 2 + 2s, ... with s = (dpi + 99) / 100.
    const struct {
        uint16_t dpi;
        int32_t middle;
        LF_STATUS status;
    } cases[] = {
        {300, 11, SS_COLORPAGE}, {300, 10, SS_NOTCOLORPAGE}, {300, 12, SS_NOTCOLORPAGE},
        {150, 10, SS_COLORPAGE}, {150, 11, SS_NOTCOLORPAGE}, {100, 11, SS_COLORPAGE},
        {0, 10, SS_COLORPAGE},   {201, 14, SS_COLORPAGE},    {201, 13, SS_NOTCOLORPAGE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dpi) + " dpi, band around row " + std::to_string(c.middle));
        lftest::TestPage page(24, 40, 30, 255, c.dpi);
        page.FillColour(LFRect{0, c.middle - 2, 40, c.middle + 3}, 255, 0, 0);
        EXPECT_EQ(Detect(page, 0, 0).status, c.status);
    }
}

TEST(AutoColor, GreyPageWithoutOutputModeIsLeftAlone)
{
    ResetAutoDefaults();
    lftest::TestPage page = GreyPage(40, 30);
    page.ni.OutImage.OutMode = 0;
    const Outcome o = Detect(page, 0, 40 * 30);
    EXPECT_EQ(o.msg, ERR_SUCCESS);
    EXPECT_EQ(o.status, SS_NOTCOLORPAGE);
    EXPECT_EQ(o.out, Bytes(40 * 30, kAutoSentinel));
    EXPECT_EQ(+page.ni.OutImage.ImageWidth, 0u);
}

TEST(AutoColor, GreyPageToFixedBlackAndWhite)
{
    ResetAutoDefaults();
    // Columns alternate 50 and 200 in every channel; the green channel at
    // threshold 128: bit 1 on the 200 columns.
    lftest::TestPage page(24, 16, 14, 50, 100);
    for (int32_t x = 1; x < 16; x += 2)
        page.Fill(LFRect{x, 0, x + 1, 14}, 200);
    NIDATA_OUTIMAGE& out = page.ni.OutImage;
    out.OutMode = 1;
    out.BW.Mode = 0;
    out.BW.BytesPerLine = 2;
    out.BW.BWThreshold = 128;
    out.BW.ColorFilter = 2;
    const Outcome o = Detect(page, 0, 2 * 14);
    EXPECT_EQ(o.msg, ERR_SUCCESS);
    EXPECT_EQ(o.status, SS_NOTCOLORPAGE);
    EXPECT_EQ(o.out, Bytes(2 * 14, 0x55));
    EXPECT_EQ(+out.ImageWidth, 16u);
    EXPECT_EQ(+out.ImageHeight, 14u);
}

TEST(AutoColor, GreyPageToGrey)
{
    ResetAutoDefaults();
    // Gray.Mode 2: the plain conversion, (3 R + 6 G + B) / 10 of each pixel.
    lftest::TestPage page = GreyPage(20, 10);
    page.ni.OutImage.OutMode = 2;
    page.ni.OutImage.Gray.Mode = 2;
    const Outcome o = Detect(page, 0, 20 * 10);
    EXPECT_EQ(o.msg, ERR_SUCCESS);
    EXPECT_EQ(o.status, SS_NOTCOLORPAGE);
    Bytes expected(20 * 10, 230);
    for (int y = 4; y < 8; ++y)
        std::memset(expected.data() + y * 20 + 4, 40, 12);
    EXPECT_EQ(o.out, expected);
    EXPECT_EQ(+page.ni.OutImage.ImageWidth, 20u);
}

TEST(AutoColor, StridePastTheRunRowsStaysInside)
{
    ResetAutoDefaults();
    // 3 x Pixel + 8 bytes a row: the walk keeps to the page's columns.
    lftest::TestPage page(lftest::MakePageRecord(24, 20, 12, 100, 3 * 20 + 8), 0);
    page.FillColour(LFRect{0, 0, 20, 12}, 0, 0, 255);
    EXPECT_EQ(Detect(page, 0, 0).status, SS_COLORPAGE);
    lftest::TestPage grey(lftest::MakePageRecord(24, 20, 12, 100, 3 * 20 + 8), 128);
    EXPECT_EQ(Detect(grey, 0, 0).status, SS_NOTCOLORPAGE);
}

class AutoColorDebug : public DebugFolderTest {};

TEST_F(AutoColorDebug, ResultDoesNotDependOnTheDebugLevel)
{
    ResetAutoDefaults();
    for (const bool colour : {true, false}) {
        SCOPED_TRACE(colour ? "colour page" : "grey page");
        std::vector<Outcome> outcomes;
        for (const uint32_t level : {0u, 0x40000002u}) {
            nDebugLevel = level;
            lftest::TestPage page = GreyPage(40, 30);
            if (colour)
                page.FillColour(LFRect{10, 10, 30, 20}, 200, 30, 30);
            page.ni.OutImage.OutMode = 2;
            page.ni.OutImage.Gray.Mode = 2;
            const Bytes source(page.data(), page.data() + page.size());
            outcomes.push_back(Detect(page, 0, 40 * 30));
            EXPECT_EQ(Bytes(page.data(), page.data() + page.size()), source);
        }
        nDebugLevel = 0;
        EXPECT_EQ(outcomes[0].status, colour ? SS_COLORPAGE : SS_NOTCOLORPAGE);
        EXPECT_EQ(outcomes[0].status, outcomes[1].status);
        EXPECT_EQ(outcomes[0].out, outcomes[1].out);
        EXPECT_TRUE(Exists("AutoColor_hits.tif"));
    }
}

class AutoColorMemory : public FailingAllocator {};

TEST_F(AutoColorMemory, RunRowsNotAllocated)
{
    ResetAutoDefaults();
    lftest::TestPage page = GreyPage(40, 30);
    page.ni.OutImage.OutMode = 2;
    const size_t live = LiveBlocks();
    FailAllocation(1);
    const Outcome o = Detect(page, 0, 40 * 30);
    EXPECT_EQ(o.msg, ERR_LOWMEMORY);
    EXPECT_EQ(o.status, SS_LOWMEMORY);
    EXPECT_EQ(o.out, Bytes(40 * 30, kAutoSentinel));
    EXPECT_EQ(+page.ni.OutImage.ImageWidth, 0u);
    EXPECT_EQ(LiveBlocks(), live);
}

// A fixture page in a library block, as a 24-bit page record.
lftest::TestPage PageOf(const qtxtest::ColourPage& fixture, uint16_t dpi)
{
    const qtxtest::RawImage& image = fixture.image;
    lftest::TestPage page(lftest::MakePageRecord(24, static_cast<uint32_t>(image.width),
                                                 static_cast<uint32_t>(image.height), dpi),
                          0);
    std::memcpy(page.data(), image.pixels.data(), image.pixels.size());
    return page;
}

TEST(AutoColorFixtures, FormsAndGreyDocumentsAfterJpeg)
{
    ResetAutoDefaults();
    lftest::PicturesOnFailure pictures;
    qtxtest::ColourFormSpec form;
    form.jpegRoundTrip = true;
    const qtxtest::ColourPage formFixture = qtxtest::MakeColourForm(form);
    pictures.Add("form", formFixture.image);
    lftest::TestPage formPage = PageOf(formFixture, 150);
    EXPECT_EQ(Detect(formPage, 0, 0).status, SS_COLORPAGE);

    qtxtest::GreyDocumentSpec noisy;
    noisy.chromaNoise = 3;
    noisy.colourSpecks = 12;
    noisy.jpegRoundTrip = true;
    const qtxtest::ColourPage noisyFixture = qtxtest::MakeGreyDocument(noisy);
    pictures.Add("noisy", noisyFixture.image);
    lftest::TestPage noisyPage = PageOf(noisyFixture, 150);
    noisyPage.ni.OutImage.OutMode = 2;
    noisyPage.ni.OutImage.Gray.Mode = 2;
    const uint64_t pixels = uint64_t{noisyPage.ni.InImage.Pixel} * noisyPage.ni.InImage.Line;
    const Outcome converted = Detect(noisyPage, 0, pixels);
    EXPECT_EQ(converted.msg, ERR_SUCCESS);
    EXPECT_EQ(converted.status, SS_NOTCOLORPAGE);
    // Converted: each byte the weighted grey of its pixel.
    const uint8_t* rgb = noisyPage.data();
    uint64_t wrong = 0;
    for (uint64_t i = 0; i < pixels; ++i, rgb += 3)
        wrong += converted.out[i] != (3 * rgb[0] + 6 * rgb[1] + rgb[2]) / 10 ? 1 : 0;
    EXPECT_EQ(wrong, 0u);

    qtxtest::GreyDocumentSpec cream;
    cream.cream = true;
    cream.jpegRoundTrip = true;
    const qtxtest::ColourPage creamFixture = qtxtest::MakeGreyDocument(cream);
    pictures.Add("cream", creamFixture.image);
    lftest::TestPage creamPage = PageOf(creamFixture, 150);
    // Cream paper (245, 235, 200) spreads by 45: colour at the default
    // threshold 37, no colour from threshold 45 on.
    EXPECT_EQ(Detect(creamPage, 0, 0).status, SS_COLORPAGE);
    EXPECT_EQ(Detect(creamPage, 50, 0).status, SS_NOTCOLORPAGE);
}

}  // namespace
