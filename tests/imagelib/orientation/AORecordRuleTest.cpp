// The page record rule at the orientation calls, whose page driver reads
// the page: KWDetectAngle (loose arguments) and AutoOrientation (a
// record) on an A4 page of prose turned a quarter, in every record shape
// of CallerPage.h. Packed and padded rows find the same turn and
// AutoOrientation hands back the same upright page; a stride below the
// row, a negative one and a mode of another depth are refused before the
// page is read, and AutoOrientation never answers 0 without an output.
#include "DetectPages.h"

#include "frame/debug.h"

#include "CallerPage.h"
#include "TestPage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

using aopages::DetectPage;
using lftest::CallerPage;
using lftest::RecordShape;
using qtxtest::font_files::kLiberationSans;

constexpr int kTurn = 90;  // clockwise; the detector answers 90 x 128

// The drawn page as a test page with packed rows.
lftest::TestPage AsTestPage(const DetectPage& drawn)
{
    lftest::TestPage page(lftest::MakePageRecord(
        static_cast<uint8_t>(drawn.bits), static_cast<uint32_t>(drawn.Width()),
        static_cast<uint32_t>(drawn.Height()), aopages::kDpi));
    const LFImageView view = page.View();
    for (uint32_t y = 0; y < view.height; ++y)
        std::memcpy(view.Row(y), drawn.Data() + uint64_t{y} * drawn.BytesPerLine(),
                    view.RowBytes());
    return page;
}

const lftest::TestPage& TurnedPage(int bits)
{
    static const lftest::TestPage grey =
        AsTestPage(aopages::LatinPage({&kLiberationSans, 12, 8}, kTurn));
    static const lftest::TestPage oneBit =
        AsTestPage(aopages::LatinPage({&kLiberationSans, 12, 1}, kTurn));
    return bits == 1 ? oneBit : grey;
}

class OrientationRecordRule : public aopages::ContourPositionOnly {};

TEST_F(OrientationRecordRule, KWDetectAngle)
{
    for (int bits : {8, 1}) {
        for (const lftest::NamedShape& s : lftest::kRecordShapes) {
            if (s.shape == RecordShape::kOtherMode)
                continue;  // no mode among its arguments
            SCOPED_TRACE(std::to_string(bits) + " bit, " + s.name);
            CallerPage page = lftest::LayOut(TurnedPage(bits), s.shape);
            const NIDATA_INIMAGE& in = page.ni.InImage;
            int32_t angle = -1;
            const int32_t code =
                KWDetectAngle(page.data(), &angle, bits, static_cast<int32_t>(in.Pixel),
                              static_cast<int32_t>(in.Line), static_cast<int32_t>(in.BytesPerLine),
                              in.XRes, nullptr, nullptr, aopages::kQuarters, 0, 0, 0, 0, 0);
            if (lftest::Readable(s.shape)) {
                EXPECT_EQ(code, ERR_SUCCESS);
                EXPECT_EQ(angle, kTurn * aopages::kUnitsPerDegree);
            } else {
                EXPECT_EQ(code, ERR_BADVALUE);
                EXPECT_EQ(angle, -1);
            }
        }
    }
}

// The records that read past the caller's block before: rows wider than
// their stride on a block of BytesPerLine x Line bytes.
TEST_F(OrientationRecordRule, KWDetectAngleRefusesRowsWiderThanTheirStride)
{
    struct Case {
        int32_t width, height, bytesPerLine;
    };
    for (const Case c : {Case{2400, 700, 100}, Case{60000, 50, 1}}) {
        SCOPED_TRACE(c.width);
        std::vector<uint8_t> block(static_cast<size_t>(c.bytesPerLine) * c.height, 200);
        int32_t angle = -1;
        EXPECT_EQ(KWDetectAngle(block.data(), &angle, 8, c.width, c.height, c.bytesPerLine, 300,
                                nullptr, nullptr, aopages::kQuarters, 0, 0, 0, 0, 0),
                  ERR_BADVALUE);
        EXPECT_EQ(angle, -1);
    }
}

TEST_F(OrientationRecordRule, AutoOrientation)
{
    ASSERT_EQ(InitializeLib(nullptr), 0);
    nDebugLevel = 0;
    std::vector<uint8_t> reference;
    for (const lftest::NamedShape& s : lftest::kRecordShapes) {
        SCOPED_TRACE(s.name);
        CallerPage page = lftest::LayOut(TurnedPage(8), s.shape);
        const uint32_t width = page.ni.InImage.Pixel, height = page.ni.InImage.Line;
        void* out = nullptr;
        LF_STATUS status = 1;
        const LF_MSG msg = AutoOrientation(page.data(), &out, &page.ni, nullptr, &status);
        if (lftest::Readable(s.shape)) {
            EXPECT_EQ(msg, ERR_SUCCESS);
            EXPECT_EQ(status, SS_ROTATE90);
            ASSERT_NE(out, nullptr);
            // Turned back a quarter counter-clockwise, rows packed.
            EXPECT_EQ(uint32_t{page.ni.OutImage.ImageWidth}, height);
            EXPECT_EQ(uint32_t{page.ni.OutImage.ImageHeight}, width);
            const auto* bytes = static_cast<const uint8_t*>(out);
            const std::vector<uint8_t> turned(bytes, bytes + uint64_t{width} * height);
            if (s.shape == RecordShape::kPackedZero)
                reference = turned;
            else
                EXPECT_TRUE(turned == reference) << "the output differs from the packed page's";
        } else {
            EXPECT_EQ(msg, ERR_BADVALUE);
            EXPECT_EQ(status, lftest::BadStride(s.shape) ? SS_ILLEGALDATA : SS_BITSUNSUPPORTED);
            EXPECT_EQ(out, nullptr);
        }
        FreeMemory(out);
    }
    TerminateLib();
}

}  // namespace
