// Sheets read back: the creator's sheets of every type at several depths
// and resolutions, turned over, and after what printing and scanning do to
// them; and reference sheets drawn here from the bar geometry alone.
#include "PatchSheetFixture.h"

#include "patchcode/PatchCode.h"

#include <gtest/gtest.h>

namespace {

using pcrtest::CreateSheet;
using pcrtest::FromRaw;
using pcrtest::PageBytes;
using pcrtest::ReadStatus;

int SheetSide(int dpi)
{
    return dpi * 7 / 2;  // 3.5 inches
}

TEST(PcrRoundTrip, EveryTypeAtEveryDepth)
{
    struct Case {
        int bits, dpi;
    };
    const Case cases[] = {{1, 200}, {8, 200}, {24, 200}, {8, 150}, {8, 300}, {8, 600}};
    for (const Case& c : cases) {
        for (int32_t type = -1034; type <= -1025; ++type) {
            SCOPED_TRACE(std::to_string(c.bits) + " bits, " + std::to_string(c.dpi) +
                         " dpi, type " + std::to_string(type));
            const int side = SheetSide(c.dpi);
            const PageBytes sheet = CreateSheet(type, c.bits, side, side, c.dpi, c.dpi);
            EXPECT_EQ(ReadStatus(sheet, c.dpi, c.dpi), type);
        }
    }
}

// The smallest sheets at 100 dpi (345 rows): every profile ends on the
// page.
TEST(PcrRoundTrip, SmallestSheetsAt100Dpi)
{
    for (int bits : {1, 8}) {
        const PageBytes sheet = CreateSheet(-1029, bits, 345, 345, 100, 100);
        EXPECT_EQ(ReadStatus(sheet, 100, 100), -1029) << bits;
    }
}

TEST(PcrRoundTrip, TurnedOverReadsTheSame)
{
    for (int32_t type : {-1025, -1028, -1034}) {
        const PageBytes sheet = CreateSheet(type, 8, 760, 900, 200, 200);
        EXPECT_EQ(ReadStatus(FromRaw(qtxtest::TurnBy180(pcrtest::ToRaw(sheet))), 200, 200), type);
    }
}

TEST(PcrRoundTrip, SurvivesPrintingAndScanning)
{
    qtxtest::JpegEncodeOptions jpeg;
    jpeg.quality = 60;
    for (int32_t type : {-1026, -1030, -1033}) {
        const qtxtest::RawImage sheet = pcrtest::ToRaw(CreateSheet(type, 8, 760, 900, 200, 200));
        SCOPED_TRACE(type);
        EXPECT_EQ(ReadStatus(FromRaw(qtxtest::AddNoise(sheet, 40, 7)), 200, 200), type);
        EXPECT_EQ(ReadStatus(FromRaw(qtxtest::Blur3x3(sheet)), 200, 200), type);
        EXPECT_EQ(ReadStatus(FromRaw(qtxtest::JpegRoundTrip(sheet, jpeg)), 200, 200), type);
        EXPECT_EQ(ReadStatus(FromRaw(qtxtest::TurnBySmallAngle(sheet, 1.0, 255)), 200, 200), type);
        const qtxtest::RawImage all = qtxtest::TurnBySmallAngle(
            qtxtest::JpegRoundTrip(qtxtest::Blur3x3(qtxtest::AddNoise(sheet, 25, 3)), jpeg), -1.0,
            255);
        EXPECT_EQ(ReadStatus(FromRaw(all), 200, 200), type);
    }
}

// Sheets drawn from the bar geometry, not by the creator: grey, and
// binarised to 1 bit.
TEST(PcrRoundTrip, ReferenceSheetsRead)
{
    for (int32_t type = -1034; type <= -1025; ++type) {
        SCOPED_TRACE(type);
        const qtxtest::RawImage sheet =
            pcrtest::DrawReferenceSheet(760, 900, 200, pcrtest::PatternOfType(type));
        EXPECT_EQ(ReadStatus(FromRaw(sheet), 200, 200), type);
        EXPECT_EQ(ReadStatus(pcrtest::FromBitmap(qtxtest::Binarise(sheet, 128)), 200, 200), type);
    }
    const qtxtest::RawImage at300 = pcrtest::DrawReferenceSheet(1050, 1050, 300, 11, 3);
    EXPECT_EQ(ReadStatus(FromRaw(at300), 300, 300), -1033);
}

}  // namespace
