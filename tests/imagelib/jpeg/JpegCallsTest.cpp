// The exported JpegDecoder and JpegEncoder: checks, codes, NIDATA write-back,
// the busy marks that start-up and shut-down clear, and the blocks a run of
// pages leaves kept.
#include <gtest/gtest.h>

#include <cstring>

#include "JpgTestSupport.h"
#include "TestPage.h"
#include "frame/KeptBlocks.h"
#include "jpeg/JpgDecoderFront.h"
#include "jpeg/JpgDecoderState.h"
#include "jpeg/JpgEncoderFront.h"
#include "lumenforge.h"

using namespace jpgtest;

TEST(JpegDecoderCall, WholePageWritesTheGeometryBack)
{
    for (const int components : {3, 1}) {
        // EncodePattern makes a 203 x 77 image, with colour on the first pass and grey on the
        // second, as the write-back checks below confirm.
        Bytes stream = EncodePattern(203, 77, components, 85, 2, 1, 0, 1);
        // 300 x 200 dpi in the JFIF header.
        const size_t app0 = FindMarker(stream, 0xE0);
        stream[app0 + 11] = 1;
        stream[app0 + 12] = 1;
        stream[app0 + 13] = 0x2C;
        stream[app0 + 15] = 200;
        NIDATA ni = lftest::MakePageRecord();
        ni.InImage.ScanMode = 0x81;  // high bits are kept, the mode is replaced
        uint32_t size = static_cast<uint32_t>(stream.size());
        void *image = nullptr;
        LF_STATUS status = 1;
        // Size is passed in and out through a pointer and holds the stream's length in bytes.
        ASSERT_EQ(JpegDecoder(stream.data(), &image, &ni, &size, &status), ERR_SUCCESS);
        EXPECT_EQ(status, SS_SUCCESS);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(+ni.InImage.Pixel, 203u);
        EXPECT_EQ(+ni.OutImage.ImageWidth, 203u);
        EXPECT_EQ(+ni.InImage.Line, 77u);
        EXPECT_EQ(+ni.OutImage.ImageHeight, 77u);
        EXPECT_EQ(+ni.InImage.BitsPerPixel, 8 * components);
        // Bytes per line is width times components, for example 203 * 3 = 609 for colour.
        EXPECT_EQ(+ni.InImage.BytesPerLine, 203u * components);
        EXPECT_EQ(+ni.InImage.SamplePerPixel, components);
        // 0x80 is kept from the 0x81 that was set. The low part becomes 4 for colour and 2 for
        // grey.
        EXPECT_EQ(+ni.InImage.ScanMode, components == 3 ? 0x84 : 0x82);
        EXPECT_EQ(+ni.InImage.XRes, 300);
        EXPECT_EQ(+ni.InImage.YRes, 200);
        const qtxtest::RawImage expected = OracleExpected(stream);
        EXPECT_EQ(0, std::memcmp(image, expected.pixels.data(), expected.pixels.size()));
        FreeMemory(image);
        // A whole-page decode keeps no strip state and clears its busy mark before it returns.
        EXPECT_FALSE(jpgHasDecoderState());
        EXPECT_FALSE(jpgDecoderIsRunning());
    }
}

TEST(JpegDecoderCall, HeaderOnlyAndStrips)
{
    const Bytes stream = EncodePattern(64, 100, 3, 80, 2, 2, 0, 1);
    uint32_t size = static_cast<uint32_t>(stream.size());
    LF_STATUS status = 1;
    NIDATA header = lftest::MakePageRecord();
    // A null output pointer asks for the header only: the geometry is filled in and nothing is
    // decoded or kept.
    ASSERT_EQ(JpegDecoder(const_cast<uint8_t *>(stream.data()), nullptr, &header, &size, &status), ERR_SUCCESS);
    EXPECT_EQ(+header.InImage.Pixel, 64u);
    EXPECT_EQ(+header.InImage.Line, 100u);
    // 64 pixels times 3 components gives 192 bytes per line.
    EXPECT_EQ(+header.InImage.BytesPerLine, 192u);
    EXPECT_FALSE(jpgHasDecoderState());

    const Decoded whole = DecodeWhole(stream);
    Bytes joined;
    NIDATA ni = lftest::MakePageRecord();
    // The strips start at y = 0, 16, ..., 96. The last one holds min(16, 100 - 96) = 4 lines, so
    // only lines * 192 bytes of each strip are joined.
    for (uint16_t y = 0; y < 100; y += 16) {
        ni.OutImage.Jpeg.JPEGDecodePosY = y;
        ni.OutImage.Jpeg.JPEGDecodeLines = 16;
        void *strip = nullptr;
        ASSERT_EQ(JpegDecoder(const_cast<uint8_t *>(stream.data()), &strip, &ni, &size, &status), ERR_SUCCESS) << y;
        EXPECT_EQ(+ni.InImage.Line, 100u) << "the whole page's height";
        const size_t lines = std::min<size_t>(16, 100 - y);
        joined.insert(joined.end(), static_cast<uint8_t *>(strip), static_cast<uint8_t *>(strip) + lines * 192);
        FreeMemory(strip);
    }
    EXPECT_EQ(joined, whole.pixels);
    // After the strip that reaches the last line, no decoder state is left.
    EXPECT_FALSE(jpgHasDecoderState());
}

TEST(JpegDecoderCall, RefusedCalls)
{
    const Bytes stream = EncodePattern(32, 48, 1, 80);
    uint32_t size = static_cast<uint32_t>(stream.size());
    void *image = nullptr;
    LF_STATUS status = 0;
    auto *src = const_cast<uint8_t *>(stream.data());
    NIDATA ni = lftest::MakePageRecord();
    EXPECT_EQ(JpegDecoder(src, &image, nullptr, &size, &status), ERR_BADVALUE);
    EXPECT_EQ(status, SS_BADNIDATA);
    EXPECT_EQ(JpegDecoder(src, &image, &ni, nullptr, &status), ERR_BADVALUE);
    EXPECT_EQ(status, SS_BADNIDATA);
    // The call is refused the same way when no status pointer is given.
    EXPECT_EQ(JpegDecoder(src, &image, nullptr, &size, nullptr), ERR_BADVALUE) << "no status pointer needed";

    // Strip fields that no strip sequence uses; NIDATA stays as it was.
    const struct {
        uint16_t y, lines;
    } bad[] = {{0, 24}, {32, 0}, {16, 8}};
    for (const auto &b : bad) {
        NIDATA before = lftest::MakePageRecord();
        before.OutImage.Jpeg.JPEGDecodePosY = b.y;
        before.OutImage.Jpeg.JPEGDecodeLines = b.lines;
        NIDATA after = before;
        EXPECT_EQ(JpegDecoder(src, &image, &after, &size, &status), ERR_BADVALUE);
        EXPECT_EQ(status, SS_ILLEGALDATA);
        // The whole record is compared byte for byte, so a refused strip request must write
        // nothing into it.
        EXPECT_EQ(0, std::memcmp(&before, &after, sizeof before));
        EXPECT_EQ(image, nullptr);
    }

    // No source: the kept strip state is dropped.
    ni.OutImage.Jpeg.JPEGDecodeLines = 16;
    // A first 16-line strip leaves decoder state kept between calls, as the next check shows, and
    // the call with no source then drops it.
    ASSERT_EQ(JpegDecoder(src, &image, &ni, &size, &status), ERR_SUCCESS);
    FreeMemory(image);
    image = nullptr;
    EXPECT_TRUE(jpgHasDecoderState());
    EXPECT_EQ(JpegDecoder(nullptr, &image, &ni, &size, &status), ERR_ILLEGALINPUTBUFFER);
    EXPECT_EQ(status, SS_ILLEGALINPUTBUFFER);
    EXPECT_FALSE(jpgHasDecoderState());

    // A damaged stream: the codec's codes, NIDATA unchanged, nothing kept.
    Bytes damaged(stream.begin(), stream.begin() + static_cast<long>(FindMarker(stream, 0xDA)));
    uint32_t damagedSize = static_cast<uint32_t>(damaged.size());
    NIDATA untouched = lftest::MakePageRecord();
    NIDATA copy = untouched;
    EXPECT_EQ(JpegDecoder(damaged.data(), &image, &copy, &damagedSize, &status), ERR_ILLEGALDATA);
    EXPECT_EQ(status, SS_ILLEGALDATA);
    EXPECT_EQ(0, std::memcmp(&untouched, &copy, sizeof copy));
    EXPECT_EQ(image, nullptr);
    EXPECT_FALSE(jpgDecoderIsRunning());
}

TEST(JpegDecoderCall, ARunOfPagesReusesTheBlocksItKept)
{
    // One scan without restart markers (as the scanner sends a page), and
    // restart segments of page size, whose blocks the decoder grows from a
    // small one and frees with the page: from the second page on, a page
    // takes the blocks the last one left and leaves as many, instead of
    // leaving one more every page while it grows its segments afresh.
    LFAllowKeptBlocks(true);
    // Kept blocks are released at the start of each mode, so both modes start from nothing kept.
    // They are released again after the loop, so later tests do not see them.
    for (const int restartRows : {0, 40}) {
        SCOPED_TRACE(restartRows);
        LFReleaseKeptBlocks();
        const Bytes stream = EncodePattern(1200, 1600, 3, 90, 2, 1, 0, restartRows);
        // The test stops unless the stream is larger than three times kLFKeptBlockMinimum.
        ASSERT_GT(stream.size(), 3 * kLFKeptBlockMinimum);
        const qtxtest::RawImage expected = OracleExpected(stream);
        std::vector<uint64_t> keptAfter;
        for (int page = 0; page < 5; ++page) {
            NIDATA ni = lftest::MakePageRecord();
            uint32_t size = static_cast<uint32_t>(stream.size());
            void *image = nullptr;
            LF_STATUS status = 1;
            ASSERT_EQ(JpegDecoder(const_cast<uint8_t *>(stream.data()), &image, &ni, &size, &status), ERR_SUCCESS);
            ASSERT_EQ(0, std::memcmp(image, expected.pixels.data(), expected.pixels.size())) << "page " << page;
            FreeMemory(image);
            keptAfter.push_back(LFKeptBlockBytes());
        }
        // After the first page, more is kept than the page's 1200 * 1600 * 3 = 5,760,000 bytes.
        EXPECT_GT(keptAfter[0], expected.pixels.size()) << "the page and a segment's block";
        // Page 0 may end with fewer kept bytes. From page 1 on, the kept total must stay exactly
        // the same.
        for (int page = 2; page < 5; ++page)
            EXPECT_EQ(keptAfter[page], keptAfter[1]) << "page " << page;
    }
    LFReleaseKeptBlocks();
}

TEST(JpegEncoderCall, EncodesAndChecks)
{
    const qtxtest::RawImage grey = qtxtest::TestPattern(50, 40, 1);
    NIDATA ni = lftest::MakePageRecord();
    ni.InImage.ScanMode = 2;
    ni.InImage.BitsPerPixel = 8;
    ni.InImage.Pixel = 50;
    ni.InImage.Line = 40;
    ni.InImage.XRes = ni.InImage.YRes = 300;
    ni.OutImage.Gray.Compression = 2;
    ni.OutImage.Gray.JPEGQuality = 0x0C;
    void *out = nullptr;
    uint32_t size = 0;
    LF_STATUS status = 1;
    auto *src = const_cast<uint8_t *>(grey.pixels.data());
    ASSERT_EQ(JpegEncoder(src, &out, &ni, &size, &status), ERR_SUCCESS);
    EXPECT_EQ(status, SS_SUCCESS);
    ASSERT_NE(out, nullptr);
    EXPECT_GT(size, 0u);
    EXPECT_EQ(+ni.OutImage.OutMode, 0x82);
    EXPECT_EQ(+ni.OutImage.ImageWidth, 50u);
    EXPECT_EQ(+ni.OutImage.ImageHeight, 40u);
    // Back through JpegDecoder.
    NIDATA back = lftest::MakePageRecord();
    void *decoded = nullptr;
    // Size now holds the encoded length written by JpegEncoder and is reused as the decoder's
    // input length.
    ASSERT_EQ(JpegDecoder(out, &decoded, &back, &size, &status), ERR_SUCCESS);
    EXPECT_EQ(+back.InImage.Pixel, 50u);
    const Bytes stream(static_cast<uint8_t *>(out), static_cast<uint8_t *>(out) + size);
    EXPECT_EQ(0, std::memcmp(decoded, OracleExpected(stream).pixels.data(), 50 * 40));
    FreeMemory(decoded);
    FreeMemory(out);

    struct Case {
        const char *what;
        void (*set)(NIDATA &);
        LF_MSG msg;
        LF_STATUS status;
        // The black-and-white case keeps the 9 preset below, because it is refused before the size
        // is cleared. Every other case expects 0.
        uint32_t size;  // the size is cleared once the mode is known to be grey or colour
    } cases[] = {
        {"black and white", [](NIDATA &n) { n.InImage.ScanMode = 1; }, ERR_BADVALUE, SS_BADSCANMODE, 9},
        {"grey without JPEG compression", [](NIDATA &n) { n.OutImage.Gray.Compression = 0; }, ERR_BADVALUE,
         SS_BADSCANMODE, 0},
        {"colour without JPEG compression", [](NIDATA &n) { n.InImage.BitsPerPixel = 24; }, ERR_BADVALUE,
         SS_BADSCANMODE, 0},
        {"16 bits", [](NIDATA &n) { n.InImage.BitsPerPixel = 16; }, ERR_NOTSUPPORT, SS_FUNCTIONUNSPPORTED, 0},
        {"invalid quality code", [](NIDATA &n) { n.OutImage.Gray.JPEGQuality = 0x45; }, ERR_BADVALUE,
         SS_ILLEGALDATA, 0},
        {"no lines", [](NIDATA &n) { n.InImage.Line = 0; }, ERR_BADVALUE, SS_ILLEGALDATA, 0},
    };
    for (const Case &c : cases) {
        NIDATA n = ni;
        c.set(n);
        out = nullptr;
        // Size is set to 9 before each call, so the test can see whether the encoder cleared it.
        size = 9;
        EXPECT_EQ(JpegEncoder(src, &out, &n, &size, &status), c.msg) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(out, nullptr) << c.what;
        EXPECT_EQ(size, c.size) << c.what;
    }
    // A missing source or output pointer gives ERR_ILLEGALINPUTBUFFER. A missing record or size
    // pointer gives ERR_BADVALUE.
    EXPECT_EQ(JpegEncoder(nullptr, &out, &ni, &size, &status), ERR_ILLEGALINPUTBUFFER);
    EXPECT_EQ(status, SS_ILLEGALINPUTBUFFER);
    EXPECT_EQ(JpegEncoder(src, nullptr, &ni, &size, &status), ERR_ILLEGALINPUTBUFFER);
    EXPECT_EQ(JpegEncoder(src, &out, nullptr, &size, &status), ERR_BADVALUE);
    EXPECT_EQ(status, SS_BADNIDATA);
    EXPECT_EQ(JpegEncoder(src, &out, &ni, nullptr, &status), ERR_BADVALUE);
    // Even after all these refused calls, the encoder's busy mark is clear.
    EXPECT_FALSE(jpgEncoderIsRunning());
}

TEST(JpegCodecBusyMarks, StartUpAndShutDownClearThem)
{
    // The first InitializeLib and the TerminateLib that ends the count clear
    // both marks (a caller that died inside the codec leaves them set).
    jpgDecoderRun();
    jpgEncoderRun();
    ASSERT_EQ(InitializeLib(nullptr), 0);
    EXPECT_FALSE(jpgDecoderIsRunning());
    EXPECT_FALSE(jpgEncoderIsRunning());
    jpgDecoderRun();
    jpgEncoderRun();
    ASSERT_EQ(TerminateLib(), 0);
    EXPECT_FALSE(jpgDecoderIsRunning());
    EXPECT_FALSE(jpgEncoderIsRunning());
}
