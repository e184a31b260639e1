// DeskewCrop and SwitchBackground on a drawn feeder page through the real
// crop engine: each gives what the strip calls give the same page in page
// mode (with background switching for SwitchBackground), byte for byte,
// and leaves the engine's one-shot modes cleared.
#include "TestPage.h"

#include "crop/CdcFront.h"

#include "PicturesOnFailure.h"
#include "ScannerPage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kDpi = 300;

// A 3.5 x 5 inch document turned by 4 degrees on a dark background.
qtxtest::ScannerPage DrawnPage()
{
    qtxtest::ScannerPageSpec spec;
    spec.xDpi = spec.yDpi = kDpi;
    spec.pageWidthInch = 5.0;
    spec.pageHeightInch = 6.5;
    spec.docWidthInch = 3.5;
    spec.docHeightInch = 5.0;
    spec.docCentreXInch = 2.5;
    spec.docCentreYInch = 3.3;
    spec.angleDeg = 4.0;
    spec.backgroundLevel = qtxtest::background_level::kDark;
    spec.sensorNoise = 3;
    spec.seed = 14;
    return qtxtest::MakeScannerPage(spec);
}

// The page as a simplex feeder's first page on the plain engine, cropped
// (AutoCrop 0x11) and, with Rotate 1, deskewed.
struct FeederPage {
    FeederPage(const qtxtest::RawImage& image, uint8_t rotate)
        : page(lftest::MakePageRecord(8, static_cast<uint32_t>(image.width),
                                      static_cast<uint32_t>(image.height), kDpi))
    {
        std::memcpy(page.data(), image.pixels.data(), image.pixels.size());
        page.ni.InImage.ScanType = 1;
        page.ni.InImage.CurPages = 1;
        page.ni.OutImage.AutoCrop = 0x11;
        page.ni.OutImage.Rotate = rotate;
        page.ni.OutImage.Gray.BackgroundColor = 255;
    }
    lftest::TestPage page;
};

struct Output {
    LF_MSG msg = ERR_UNKNOWN;
    LF_STATUS status = 0;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> bytes;
};

Output Take(LF_MSG msg, LF_STATUS status, const NIDATA& ni, void* block)
{
    Output o;
    o.msg = msg;
    o.status = status;
    o.width = ni.OutImage.ImageWidth;
    o.height = ni.OutImage.ImageHeight;
    if (block != nullptr) {
        const auto* p = static_cast<const uint8_t*>(block);
        o.bytes.assign(p, p + static_cast<size_t>(o.width) * o.height);
        FreeMemory(block);
    }
    return o;
}

qtxtest::RawImage Picture(const Output& o)
{
    return qtxtest::RawImage{static_cast<int>(o.width), static_cast<int>(o.height), 1, o.bytes};
}

// The strip calls' page mode on a reset engine.
Output StripCallsInPageMode(const qtxtest::RawImage& image, uint8_t rotate, int switchBackground)
{
    FeederPage feeder(image, rotate);
    NIDATA& ni = feeder.page.ni;
    cdcResetCDC();
    void* out = nullptr;
    LF_STATUS status = 0;
    int32_t lines = -1;
    cdcPageMode(1);
    cdcSwitchBgMode(switchBackground);
    LF_MSG msg = DeskewCropCont(feeder.page.data(), &out, &ni, nullptr, &status, &lines);
    EXPECT_EQ(msg, ERR_SUCCESS);
    EXPECT_EQ(lines, 0);
    cdcPageMode(1);
    cdcSwitchBgMode(switchBackground);
    msg = GetDeskewCropContImage(feeder.page.data(), &out, &ni, nullptr, &status, 0);
    return Take(msg, status, ni, out);
}

Output WholePage(const qtxtest::RawImage& image, uint8_t rotate,
                 LF_MSG (*call)(void*, void**, NIDATA*, void*, LF_STATUS*))
{
    FeederPage feeder(image, rotate);
    void* out = nullptr;
    LF_STATUS status = 0;
    const LF_MSG msg = call(feeder.page.data(), &out, &feeder.page.ni, nullptr, &status);
    return Take(msg, status, feeder.page.ni, out);
}

// Deskewed, the document fills its whole output and the switch changes
// nothing; cropped only, the background inside the output's corners is
// switched.
TEST(WholePageCropPage, SameAsTheStripCallsInPageMode)
{
    const qtxtest::ScannerPage drawn = DrawnPage();
    using Call = LF_MSG (*)(void*, void**, NIDATA*, void*, LF_STATUS*);
    const struct {
        const char* name;
        Call call;
        int switchBackground;
    } functions[] = {{"DeskewCrop", DeskewCrop, 0}, {"SwitchBackground", SwitchBackground, 1}};
    for (const uint8_t rotate : {1, 0}) {
        std::vector<uint8_t> unswitched;
        for (const auto& f : functions) {
            SCOPED_TRACE(std::string(f.name) + ", Rotate " + std::to_string(rotate));
            lftest::PicturesOnFailure pictures;
            pictures.Add("page", drawn.image);
            const Output expected = StripCallsInPageMode(drawn.image, rotate, f.switchBackground);
            ASSERT_EQ(expected.msg, ERR_SUCCESS);
            pictures.Add("strip-calls", Picture(expected));
            // The drawn document, less the engine's trims (deskewed), or
            // its bounding box (not deskewed), is what comes out.
            const double angle = rotate != 0 ? 0.0 : drawn.spec.angleDeg * M_PI / 180.0;
            const double w = drawn.spec.docWidthInch * kDpi, h = drawn.spec.docHeightInch * kDpi;
            EXPECT_NEAR(expected.width, w * std::cos(angle) + h * std::sin(angle), 0.1 * kDpi);
            EXPECT_NEAR(expected.height, h * std::cos(angle) + w * std::sin(angle), 0.1 * kDpi);
            if (f.switchBackground == 0) {
                unswitched = expected.bytes;
            } else if (rotate == 0) {
                EXPECT_FALSE(expected.bytes == unswitched) << "the switch shows in the corners";
            }

            const Output got = WholePage(drawn.image, rotate, f.call);
            pictures.Add("whole-page-call", Picture(got));
            EXPECT_EQ(got.msg, expected.msg);
            EXPECT_EQ(got.status, expected.status);
            EXPECT_EQ(got.width, expected.width);
            EXPECT_EQ(got.height, expected.height);
            EXPECT_TRUE(got.bytes == expected.bytes) << "the outputs differ";
            EXPECT_EQ(cdcGetPageMode(), 0);
            EXPECT_EQ(cdcGetSwitchBgMode(), 0);
        }
    }
}

// The engine refuses a page without a resolution; the call passes that on
// without a read, and the next page goes through.
TEST(WholePageCropPage, RefusedAnalysisThenAGoodPage)
{
    const qtxtest::ScannerPage drawn = DrawnPage();
    FeederPage feeder(drawn.image, 1);
    feeder.page.ni.InImage.XRes = 0;
    void* out = nullptr;
    LF_STATUS status = 0;
    EXPECT_EQ(DeskewCrop(feeder.page.data(), &out, &feeder.page.ni, nullptr, &status),
              ERR_BADVALUE);
    EXPECT_EQ(status, SS_ILLEGALDATA);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(cdcGetPageMode(), 0);

    const Output good = WholePage(drawn.image, 1, DeskewCrop);
    EXPECT_EQ(good.msg, ERR_SUCCESS);
    EXPECT_EQ(good.status, SS_SUCCESS);
    EXPECT_FALSE(good.bytes.empty());
}

}  // namespace
