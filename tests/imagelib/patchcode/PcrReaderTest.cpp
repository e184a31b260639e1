// The sheet reader on pictures drawn here: blank and small pages, colour
// bars, the group skip, a pattern taken by its count, the profile's page
// bounds, the bar-group rules and the refusals.
#include "PatchSheetFixture.h"

#include "patchcode/PatchCode.h"
#include "patchcode/PcrCommon.h"
#include "patchcode/PcrSheet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using pcrtest::ColumnBand;
using pcrtest::FromRaw;
using pcrtest::PageBytes;
using pcrtest::ReadStatus;

// Sample line i of a page 200 dpi wide lies at column 160 + 80 i.
int SampleColumn(int line)
{
    return 160 + 80 * line;
}

ColumnBand BandAround(int line)
{
    return {SampleColumn(line) - 10, SampleColumn(line) + 10};
}

TEST(PcrReader, BlankPageHasNoEdgeOnAnyLine)
{
    const PageBytes page =
        FromRaw(qtxtest::RawImage{800, 800, 1, std::vector<uint8_t>(800 * 800, 255)});
    std::vector<int32_t> profile(kPcrProfileLength);
    for (int line = 0; line < 8; ++line)
        EXPECT_EQ(pcrGetLineProjectData(SampleColumn(line), profile.data(), kPcrProfileLength,
                                        kPcrProfileLead, page.bytes.data(), 8, 800, 800, 800, 200,
                                        kPcrSamplesPerInch, kPcrEdgeStep, kPcrDarkBelow),
                  kPcrNoEdge);
    EXPECT_EQ(ReadStatus(page, 200, 200), 0);
}

TEST(PcrReader, PageUnderAnInchWarns)
{
    // 0.9 inch wide; and one inch wide but too narrow for a sample line.
    for (int width : {180, 200}) {
        const PageBytes page =
            FromRaw(pcrtest::DrawBarGroup(width, 800, 200, 12, 145, {{0, width}}));
        EXPECT_EQ(ReadStatus(page, 200, 200), SS_WARNING) << width;
    }
}

// Dark means a red byte below 112 on colour pages: blue bars are dark,
// red bars light although their luminance is low.
TEST(PcrReader, ColourBarsAreJudgedByTheirRedByte)
{
    const uint8_t blue[3] = {0, 0, 255}, red[3] = {255, 0, 0}, darkRed[3] = {100, 120, 120};
    struct Case {
        const uint8_t (&colour)[3];
        LF_STATUS expected;
    };
    const Case cases[] = {{blue, -1027}, {red, 0}, {darkRed, -1027}};
    for (const Case& c : cases) {
        const PageBytes page =
            FromRaw(pcrtest::DrawBarGroup(800, 800, 200, 10, 145, {{120, 680}}, 3, c.colour));
        EXPECT_EQ(ReadStatus(page, 200, 200), c.expected) << int(c.colour[0]);
    }
}

// Page of two groups of four sample lines: what lines 0 and 1 show decides
// whether lines 2 and 3 (pattern 12) are read.
TEST(PcrReader, PatternFourOnAGroupsFirstTwoLinesSkipsTheGroup)
{
    struct Case {
        int firstLinesPattern;  // 0: blank
        LF_STATUS expected;
    };
    const Case cases[] = {{4, 0}, {8, 0}, {0, -1025}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstLinesPattern);
        qtxtest::RawImage image =
            pcrtest::DrawBarGroup(800, 400, 200, 12, 100, {BandAround(2), BandAround(3)});
        if (c.firstLinesPattern != 0) {
            const qtxtest::RawImage first = pcrtest::DrawBarGroup(
                800, 400, 200, c.firstLinesPattern, 100, {BandAround(0), BandAround(1)});
            for (size_t i = 0; i < image.pixels.size(); ++i)
                image.pixels[i] = std::min(image.pixels[i], first.pixels[i]);
        }
        EXPECT_EQ(ReadStatus(FromRaw(image), 200, 200), c.expected);
    }
}

// Eight sample lines in two groups; patterns 12 and 10 take turns, so no
// two counted lines in a row agree: pattern 12 is taken once it has been
// counted on four lines, not on three.
TEST(PcrReader, PatternSeenOnFourLinesInAllIsTaken)
{
    struct Case {
        int lines;  // lines 0 ... lines - 1 carry a group, the rest are blank
        LF_STATUS expected;
    };
    const Case cases[] = {{5, 0}, {7, -1025}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        qtxtest::RawImage image{800, 400, 1, std::vector<uint8_t>(800 * 400, 255)};
        for (int line = 0; line < c.lines; ++line) {
            const qtxtest::RawImage group = pcrtest::DrawBarGroup(
                800, 400, 200, line % 2 == 0 ? 12 : 10, 100, {BandAround(line)});
            for (size_t i = 0; i < image.pixels.size(); ++i)
                image.pixels[i] = std::min(image.pixels[i], group.pixels[i]);
        }
        EXPECT_EQ(ReadStatus(FromRaw(image), 200, 200), c.expected);
    }
}

int32_t SampleCount(const std::vector<int32_t>& profile)
{
    int32_t total = 0;
    for (int32_t run : profile)
        total += std::abs(run);
    return total;
}

// At 100 dpi a sample is half a row: rows 0 ... 9 of a 10-row page give 19
// samples (row 0 once, the others twice) and nothing past the last row.
TEST(PcrReader, ProfilesStopAtTheLastRow)
{
    std::vector<int32_t> profile(kPcrProfileLength);
    const std::vector<uint8_t> oneBit(10 * 4, 0x00);  // exactly the page
    ASSERT_EQ(pcrGetLineProjectData(8, profile.data(), kPcrProfileLength, kPcrProfileLead,
                                    oneBit.data(), 1, 32, 10, 4, 100, kPcrSamplesPerInch,
                                    kPcrEdgeStep, kPcrDarkBelow),
              kPcrOk);
    EXPECT_EQ(profile[0], 19);
    EXPECT_EQ(profile[1], 0);

    // Grey: the only step is into the last row; the profile starts 120
    // samples before it, at sample 0, and ends on the page.
    std::vector<uint8_t> grey(10 * 16, 255);
    for (int x = 0; x < 16; ++x)
        grey[9 * 16 + x] = 0;
    ASSERT_EQ(pcrGetLineProjectData(8, profile.data(), kPcrProfileLength, kPcrProfileLead,
                                    grey.data(), 8, 16, 10, 16, 100, kPcrSamplesPerInch,
                                    kPcrEdgeStep, kPcrDarkBelow),
              kPcrOk);
    EXPECT_EQ(profile[0], -17);  // rows 0 ... 8
    EXPECT_EQ(profile[1], 2);    // row 9
    EXPECT_EQ(SampleCount(profile), 19);

    // A blank page: the step search ends at the last row, unanswered.
    const std::vector<uint8_t> blank(10 * 16, 255);
    EXPECT_EQ(pcrGetLineProjectData(8, profile.data(), kPcrProfileLength, kPcrProfileLead,
                                    blank.data(), 8, 16, 10, 16, 100, kPcrSamplesPerInch,
                                    kPcrEdgeStep, kPcrDarkBelow),
              kPcrNoEdge);
}

// Runs of a group at 200 samples an inch: bars of 12 or 13 (narrow) and 25
// (wide), each bar and its gap 38 long.
std::vector<int32_t> GroupProfile(int pattern, int narrow = 13, int wide = 25, int lead = 40)
{
    std::vector<int32_t> profile(kPcrProfileLength, 0);
    size_t i = 0;
    profile[i++] = -lead;
    for (int bar = 0; bar < 4; ++bar) {
        const int run = (pattern & (8 >> bar)) != 0 ? wide : narrow;
        profile[i++] = run;
        profile[i++] = -(bar == 3 ? 60 : 38 - run);
    }
    return profile;
}

TEST(PcrBarGroup, Rules)
{
    struct Case {
        const char* name;
        std::vector<int32_t> profile;
        int32_t pattern;
    };
    std::vector<Case> cases;
    for (int pattern = 3; pattern <= 14; ++pattern)
        cases.push_back({"group", GroupProfile(pattern), pattern});
    cases.push_back({"narrow 12", GroupProfile(9, 12, 25), 9});
    cases.push_back({"four equal narrow bars", GroupProfile(0, 13, 13), 0});
    cases.push_back({"short light run before", GroupProfile(12, 13, 25, 9), 0});
    cases.push_back({"bars too long", GroupProfile(12, 17, 34), 0});
    // The group after a dark run that fits no rule.
    std::vector<int32_t> later = GroupProfile(5);
    later.insert(later.begin(), {-30, 70});
    later.resize(kPcrProfileLength);
    cases.push_back({"after other runs", later, 5});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.pattern));
        int32_t pattern = -1;
        EXPECT_EQ(pcrCheckPatchCode(&pattern, c.profile.data(), kPcrProfileLength, kPcrMinRun,
                                    kPcrMaxNarrow, kPcrRunTolerance),
                  kPcrOk);
        EXPECT_EQ(pattern, c.pattern);
    }
    const std::vector<int32_t> empty(kPcrProfileLength, 0);
    int32_t pattern = -1;
    EXPECT_EQ(pcrCheckPatchCode(&pattern, empty.data(), kPcrProfileLength, kPcrMinRun,
                                kPcrMaxNarrow, kPcrRunTolerance),
              kPcrTooSmall);
    EXPECT_EQ(pattern, 0);
    EXPECT_EQ(pcrCheckPatchCode(nullptr, empty.data(), kPcrProfileLength, kPcrMinRun, kPcrMaxNarrow,
                                kPcrRunTolerance),
              kPcrBadParameter);
}

TEST(PcrReader, Refusals)
{
    const std::vector<uint8_t> page(800 * 800, 255);
    struct Case {
        const void* src;
        int32_t bits, width, height, stride, xres;
        LF_MSG msg;
        LF_STATUS status;
    };
    const Case cases[] = {
        {nullptr, 8, 800, 800, 800, 200, ERR_BADVALUE, SS_BADNIDATA},
        {page.data(), 16, 400, 800, 800, 200, ERR_NOTSUPPORT, SS_BADSCANMODE},
        {page.data(), 8, 0, 800, 800, 200, ERR_BADVALUE, SS_ILLEGALDATA},
        {page.data(), 8, 800, -5, 800, 200, ERR_BADVALUE, SS_ILLEGALDATA},
        {page.data(), 8, 800, 800, 799, 200, ERR_BADVALUE, SS_ILLEGALDATA},
        {page.data(), 24, 800, 200, 2399, 200, ERR_BADVALUE, SS_ILLEGALDATA},
        {page.data(), 8, 800, 800, 800, 40, ERR_NOTSUPPORT, SS_FUNCTIONUNSPPORTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits * 100000 + c.stride);
        LF_STATUS status = 1;
        EXPECT_EQ(
            pcrPatchCodeReader(c.src, c.bits, c.width, c.height, c.stride, c.xres, 200, &status),
            c.msg);
        EXPECT_EQ(status, c.status);
    }
    EXPECT_EQ(pcrPatchCodeReader(page.data(), 8, 800, 800, 800, 200, 200, nullptr), ERR_BADVALUE);
}

}  // namespace
