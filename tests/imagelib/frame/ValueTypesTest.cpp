// The frame's value types: the image view made from a page record, the
// angle converters at the units the calls use, and regions.
#include "frame/Angle.h"
#include "frame/Geometry.h"
#include "frame/ImageView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

NIDATA Record(uint8_t bits, uint32_t pixel, uint32_t line, uint32_t bytesPerLine)
{
    NIDATA ni{};
    ni.InImage.BitsPerPixel = bits;
    ni.InImage.Pixel = pixel;
    ni.InImage.Line = line;
    ni.InImage.BytesPerLine = bytesPerLine;
    return ni;
}

TEST(ImageView, FromPageRecords)
{
    const struct {
        uint8_t bits;
        uint32_t pixel, line, bytesPerLine;
        uint64_t stride, rowBytes;
        bool tight;
    } cases[] = {
        {1, 10, 3, 4, 4, 2, false},    // 10 pixels in 2 bytes, rows padded to 4
        {1, 16, 2, 2, 2, 2, true},     // whole bytes
        {1, 9, 2, 0, 2, 2, true},      // no stride given: packed rows
        {8, 5, 4, 8, 8, 5, false},     // gray rows padded to 8
        {8, 5, 4, 0, 5, 5, true},      //
        {24, 3, 2, 12, 12, 9, false},  // colour rows padded to 12
        {24, 3, 2, 5, 9, 9, true},     // a stride shorter than the pixels
        {24, 0, 0, 0, 0, 0, true},     // an empty page
    };
    uint8_t block[64] = {};
    for (const auto& c : cases) {
        const NIDATA ni = Record(c.bits, c.pixel, c.line, c.bytesPerLine);
        const LFImageView v = LFViewOf(ni, static_cast<void*>(block));
        SCOPED_TRACE(testing::Message() << int{c.bits} << " bits, " << c.pixel << " x " << c.line
                                        << ", bytes per line " << c.bytesPerLine);
        EXPECT_EQ(v.data, block);
        EXPECT_EQ(v.width, c.pixel);
        EXPECT_EQ(v.height, c.line);
        EXPECT_EQ(v.bitsPerPixel, uint32_t{c.bits});
        EXPECT_EQ(v.stride, c.stride);
        EXPECT_EQ(v.RowBytes(), c.rowBytes);
        EXPECT_EQ(v.Tight(), c.tight);
        EXPECT_EQ(v.Bytes(), c.stride * c.line);
        const uint32_t last = c.line > 0 ? c.line - 1 : 0;
        EXPECT_EQ(v.Row(last), block + last * c.stride);
    }
}

TEST(ImageView, RowsOfAPaddedColourPageReachTheirPixels)
{
    // 2 x 3 colour pixels in rows of 8 bytes: pixel (1, 2) starts at 2 * 8 + 3.
    uint8_t block[24] = {};
    block[19] = 0xAB;
    const NIDATA ni = Record(24, 2, 3, 8);
    const LFConstImageView v = LFViewOf(ni, static_cast<const void*>(block));
    EXPECT_EQ(v.Row(2)[3], 0xAB);
    // A writable view converts to a read-only one of the same block.
    const LFConstImageView same = LFViewOf(ni, static_cast<void*>(block));
    EXPECT_EQ(same.Row(2), v.Row(2));
}

// One table for the angle convention: counter-clockwise positive, 1/128
// degree held, degrees and radians converted, truncation toward zero.
TEST(Angle, ConvertersAtTheCallBoundaries)
{
    const double pi = 3.14159265358979323846;
    const struct {
        const char* what;
        LFAngle angle;
        int32_t units;
        double degrees;
        int32_t wholeDegrees;
        double radians;
    } cases[] = {
        {"quarter turn", kLFQuarterTurn, 11520, 90.0, 90, pi / 2},
        {"half turn", kLFHalfTurn, 23040, 180.0, 180, pi},
        {"three-quarter turn", kLFThreeQuarterTurn, 34560, 270.0, 270, 3 * pi / 2},
        {"units", LFAngle::FromUnits(192), 192, 1.5, 1, 1.5 * pi / 180},
        {"degrees", LFAngle::FromDegrees(90.0), 11520, 90.0, 90, pi / 2},
        {"fraction of a unit dropped", LFAngle::FromDegrees(1.0 / 128 * 2.9), 2, 2.0 / 128, 0,
         2.0 / 128 * pi / 180},
        {"clockwise", LFAngle::FromDegrees(-0.5), -64, -0.5, 0, -0.5 * pi / 180},
        {"clockwise, toward zero", LFAngle::FromDegrees(-2.999), -383, -383.0 / 128, -2,
         -383.0 / 128 * pi / 180},
        {"radians", LFAngle::FromRadians(pi / 4), 5760, 45.0, 45, pi / 4},
        {"radians, clockwise", LFAngle::FromRadians(-pi), -23040, -180.0, -180, -pi},
        {"radians of 60 degrees", LFAngle::FromRadians(pi / 3), 7680, 60.0, 60, pi / 3},
        {"radians of 30 degrees", LFAngle::FromRadians(pi / 6), 3840, 30.0, 30, pi / 6},
        {"just under one degree", LFAngle::FromRadians(0.01745329), 127, 127.0 / 128, 0,
         127.0 / 128 * pi / 180},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.angle.Units(), c.units);
        EXPECT_DOUBLE_EQ(c.angle.Degrees(), c.degrees);
        EXPECT_EQ(c.angle.WholeDegrees(), c.wholeDegrees);
        EXPECT_NEAR(c.angle.Radians(), c.radians, 1e-12);
    }
}

TEST(Rect, InclusiveBoxesAndContainment)
{
    const LFRect r = LFRect::FromInclusive(2, 3, 5, 3);  // columns 2..5 of row 3
    EXPECT_EQ(r, (LFRect{2, 3, 6, 4}));
    EXPECT_EQ(r.Width(), 4);
    EXPECT_EQ(r.Height(), 1);
    EXPECT_FALSE(r.Empty());
    const struct {
        LFPoint p;
        bool inside;
    } points[] = {{{2, 3}, true},  {{5, 3}, true},  {{6, 3}, false},
                  {{1, 3}, false}, {{2, 4}, false}, {{2, 2}, false}};
    for (const auto& c : points)
        EXPECT_EQ(r.Contains(c.p), c.inside) << c.p.x << ", " << c.p.y;
    EXPECT_TRUE((LFRect{4, 4, 4, 9}).Empty());
    EXPECT_TRUE((LFRect{4, 4, 2, 9}).Empty());
    // Sides that span the whole 32-bit range do not overflow.
    EXPECT_EQ((LFRect{INT32_MIN, 0, INT32_MAX, 1}).Width(), int64_t{UINT32_MAX});
}

}  // namespace
