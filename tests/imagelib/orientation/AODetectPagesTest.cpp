// The detector end to end on A4 pages of Latin prose at 300 dpi, with only
// the contour-position recognition voting (the character tables build
// nothing): four turns in grey, the same pages in one bit and in colour,
// light letters on dark bands, the exhaustive mode, and automatic
// orientation through the hooks InitializeLib binds. The faces are those
// of the font-position templates; the pages check the road, not how far
// the templates carry to other faces.
#include "DetectPages.h"

#include "AllocatorHooks.h"
#include "DebugFixture.h"
#include "TestPage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>

using namespace aopages;

namespace {

using qtxtest::font_files::kLiberationSans;
using qtxtest::font_files::kLiberationSerif;

constexpr int kTurns[] = {0, 90, 180, 270};
constexpr int kDegreeSlack = 3;  // a text-line degree of real text may be off by that much

PageKind Kind(const qtxtest::FontFile& font, double pt, int bits)
{
    return {&font, pt, bits, false};
}

const PageKind kGreyPages[] = {Kind(kLiberationSans, 10, 8), Kind(kLiberationSans, 12, 8),
                               Kind(kLiberationSerif, 10, 8), Kind(kLiberationSerif, 12, 8)};

int CircularGap(int a, int b)
{
    const int d = ((a - b) % 360 + 360) % 360;
    return d > 180 ? 360 - d : d;
}

// Both angle types on the page turned by each quarter.
void ExpectEveryTurnFound(const PageKind& kind)
{
    for (int turn : kTurns) {
        const DetectPage& page = LatinPage(kind, turn);
        const Detection quarters = Detect(page, kQuarters);
        EXPECT_EQ(quarters.code, 0) << Describe(kind, turn);
        EXPECT_EQ(quarters.angle, turn * kUnitsPerDegree) << Describe(kind, turn);
        const Detection degrees = Detect(page, kWholeDegrees);
        EXPECT_EQ(degrees.code, 0) << Describe(kind, turn);
        EXPECT_EQ(degrees.angle % kUnitsPerDegree, 0) << Describe(kind, turn);
        EXPECT_LE(CircularGap(degrees.angle / kUnitsPerDegree, turn), kDegreeSlack)
            << Describe(kind, turn) << ": " << degrees.angle / kUnitsPerDegree;
    }
}

}  // namespace

class DetectPages : public ContourPositionOnly {};

TEST_F(DetectPages, GreyPagesInFourTurns)
{
    for (const PageKind& kind : kGreyPages)
        ExpectEveryTurnFound(kind);
}

TEST_F(DetectPages, OneBitAndColourPagesGiveTheSameAnswers)
{
    for (const PageKind& grey : kGreyPages)
        for (int bits : {1, 24})
            ExpectEveryTurnFound(Kind(*grey.font, grey.pointSize, bits));
}

TEST_F(DetectPages, LightLettersOnDarkBandsAreReadInverted)
{
    const PageKind banded = {&kLiberationSans, 12, 8, true};
    const Detection d = Detect(LatinPage(banded, 180), kQuarters);
    EXPECT_EQ(d.code, 0);
    EXPECT_EQ(d.angle, 23040);
}

class DetectPagesLogged : public ContourPositionOnly {
protected:
    void SetUp() override
    {
        ContourPositionOnly::SetUp();
        std::snprintf(DebugPath, sizeof DebugPath, "%s", folder_.path().c_str());
        nDebugLevel = 1;
    }
    void TearDown() override
    {
        nDebugLevel = 0;
        DebugPath[0] = '\0';
        ContourPositionOnly::TearDown();
    }
    // The text-line trace lines ("[AO_P]\tline: <line>: <degree + 16310>")
    // of the default log, which is then removed.
    int TakeTextLineTraces()
    {
        const std::string path = folder_.file("DebugLog.Log");
        FILE* f = std::fopen(path.c_str(), "rb");
        int n = 0;
        if (f != nullptr) {
            char line[256];
            const std::regex trace(R"(\[AO_P\]\tline: \d+: (\d+)\n)");
            std::cmatch m;
            while (std::fgets(line, sizeof line, f) != nullptr)
                if (std::regex_match(line, m, trace)) {
                    const long value = std::stol(m[1].str());
                    n += value >= 16310 - 1 && value < 16310 + 360 ? 1 : 0;
                }
            std::fclose(f);
        }
        std::remove(path.c_str());
        return n;
    }

    qtxtest::TempDir folder_;
};

TEST_F(DetectPagesLogged, TheExhaustiveModeReadsMoreBlocksForTheSameAnswer)
{
    const DetectPage& page = LatinPage(kGreyPages[1], 90);
    const Detection normal = Detect(page, kQuarters, 0);
    const int normalTraces = TakeTextLineTraces();
    const Detection exhaustive = Detect(page, kQuarters, 1);
    const int exhaustiveTraces = TakeTextLineTraces();
    EXPECT_EQ(normal.code, 0);
    EXPECT_EQ(exhaustive.code, 0);
    EXPECT_EQ(normal.angle, 11520);
    EXPECT_EQ(exhaustive.angle, normal.angle);
    EXPECT_GE(normalTraces, 1);
    EXPECT_GT(exhaustiveTraces, normalTraces);
}

TEST_F(DetectPages, AutoOrientationThroughTheBoundHooksTurnsThePageUpright)
{
    ASSERT_EQ(InitializeLib(nullptr), 0);
    nDebugLevel = 0;
    const DetectPage& upright = LatinPage(kGreyPages[0], 0);
    const DetectPage& turned = LatinPage(kGreyPages[0], 180);
    lftest::TestPage page(lftest::MakePageRecord(8, static_cast<uint32_t>(turned.Width()),
                                                 static_cast<uint32_t>(turned.Height()), kDpi));
    ASSERT_EQ(page.size(), turned.image.pixels.size());
    std::memcpy(page.data(), turned.Data(), turned.image.pixels.size());

    void* out = nullptr;
    LF_STATUS status = 1;
    EXPECT_EQ(AutoOrientation(page.data(), &out, &page.ni, nullptr, &status), ERR_SUCCESS);
    EXPECT_EQ(status, SS_ROTATE180);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(uint32_t{page.ni.OutImage.ImageWidth}, static_cast<uint32_t>(upright.Width()));
    EXPECT_EQ(uint32_t{page.ni.OutImage.ImageHeight}, static_cast<uint32_t>(upright.Height()));
    EXPECT_EQ(std::memcmp(out, upright.Data(), upright.image.pixels.size()), 0);
    FreeMemory(out);
    TerminateLib();
}
