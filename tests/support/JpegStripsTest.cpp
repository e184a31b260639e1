// The awkward strips are what they claim: the thumbnail changes no decoded
// pixel, and the late restart marker is late.
#include "JpegStrips.h"
#include "ScannerPage.h"

#include <algorithm>

#include <gtest/gtest.h>

using namespace qtxtest;

namespace {

// A thin band from MakeScannerPage, in grey or colour and with sensor noise, used as a single
// strip.
RawImage Strip(int components)
{
    ScannerPageSpec s;
    s.pageWidthInch = 2.0;
    s.pageHeightInch = 0.2;
    s.docCentreYInch = 0.3;
    s.docWidthInch = 1.0;
    s.docHeightInch = 0.5;
    s.requireTopClearance = false;
    s.components = components;
    s.sensorNoise = 2;
    return MakeScannerPage(s).image;
}

}  // namespace

TEST(JpegStrips, ThumbnailStripDecodesToTheSamePixelsAsThePlainStrip)
{
    for (int components : {1, 3}) {
        JpegEncodeOptions o;
        o.quality = 80;
        // Colour strips use 2:1 horizontal luma sampling, giving 16x8 MCUs, unlike the thumbnail's
        // default options.
        o.h_samp[0] = components == 3 ? 2 : 1;
        const RawImage strip = Strip(components);
        const JpegStream plain = EncodeJpeg(strip, o);
        const JpegStream thumb = EncodeJpeg(TestPattern(24, 16, components));
        const JpegStream withThumb = WithThumbnail(plain, thumb);
        // The first frame and scan headers in the stream are the thumbnail's.
        const auto thumbAt =
            std::search(withThumb.begin(), withThumb.end(), thumb.begin(), thumb.end());
        ASSERT_NE(thumbAt, withThumb.end());
        const auto thumbEnd = thumbAt + static_cast<long>(thumb.size());
        for (uint8_t marker : {0xC0, 0xDA}) {
            const uint8_t bytes[] = {0xFF, marker};
            const auto first = std::search(withThumb.begin(), withThumb.end(), bytes, bytes + 2);
            EXPECT_TRUE(first >= thumbAt && first < thumbEnd) << "marker " << int(marker);
        }

        const JpegDecodeResult a = DecodeJpeg(plain);
        const JpegDecodeResult b = DecodeJpeg(withThumb);
        ASSERT_TRUE(a.ok) << a.error;
        ASSERT_TRUE(b.ok) << b.error;
        EXPECT_EQ(b.warnings, 0);
        EXPECT_EQ(b.image.width, strip.width);
        EXPECT_EQ(b.image.height, strip.height);
        // Identical pixels show that the decoder skips the APP1 segment and its embedded stream.
        EXPECT_EQ(a.image.pixels, b.image.pixels) << "components " << components;
    }
}

TEST(JpegStrips, LateRestartStripHasItsLastMarkerInItsLast64Bytes)
{
    for (int components : {1, 3}) {
        JpegEncodeOptions o;
        // The chosen interval must be at least 4.
        o.restart_interval = 4;
        const LateRestartStrip late = EncodeWithLateRestart(Strip(components), o);
        // Found by its own scan of the bytes: the last FF D0..D7 pair.
        size_t last = 0;
        for (size_t i = 0; i + 1 < late.stream.size(); ++i)
            if (late.stream[i] == 0xFF && late.stream[i + 1] >= 0xD0 && late.stream[i + 1] <= 0xD7)
                last = i;
        ASSERT_GT(last, 0u);
        EXPECT_EQ(late.lastMarker, last);
        // The stream's end lies within 64 bytes after the marker.
        EXPECT_GE(last + 64, late.stream.size()) << "stream of " << late.stream.size() << " bytes";
        EXPECT_GE(late.restartInterval, 4);
        // A final interval of one MCU must still decode with no warnings.
        const JpegDecodeResult d = DecodeJpeg(late.stream);
        ASSERT_TRUE(d.ok) << d.error;
        EXPECT_EQ(d.warnings, 0);
    }
}
