// JPGKWJpegCrop: one page cut to its document box without the decoded page
// ever being held: refusals, quality codes, raw and JPEG output against the
// box cut from the decoded page, a source sharing the output's block,
// failed allocations, and how the call's memory grows with the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "AllocationMeter.h"
#include "AllocatorHooks.h"
#include "JpgCropTestSupport.h"
#include "jpeg/JpgDecoderState.h"
#include "jpeg/JpgDomainCrop.h"
#include "jpeg/JpgEncoderFront.h"
#include "jpeg/JpgEncoderState.h"
#include "jpeg/JpgQualityCode.h"

using namespace croptest;

namespace {

constexpr int kDpi = 150;
// A document whose top row is 39, so the box starts at row 37 (two half
// windows above it at 150 dpi), on a page whose height is no multiple of 16.
const LFRect kDocument{100, 39, 300, 200};
const JpgCropBox kExpectedBox{37, 99, 301, 201};

qtxtest::RawImage DocumentPage(int components)
{
    return ToRawImage(FlatDocumentPage(8 * components, 400, 250, kDocument, kDpi));
}

Bytes OracleJpeg(const qtxtest::RawImage& page)
{
    qtxtest::JpegEncodeOptions options;
    options.quality = 90;
    options.h_samp[0] = options.v_samp[0] = 2;  // MCUs of 16 lines
    return qtxtest::EncodeJpeg(page, options);
}

Bytes OwnJpeg(const Bytes& raw, int width, int height, int components, int32_t quality,
              int dpi = kDpi)
{
    uint8_t* out = nullptr;
    uint32_t size = 0;
    LF_STATUS status = 0;
    EXPECT_EQ(jpgEncoder(raw.data(), &out, quality, 8 * components, width, height,
                         width * components, dpi, dpi, &size, &status),
              ERR_SUCCESS);
    Bytes stream(out, out + size);
    FreeMemory(out);
    return stream;
}

}  // namespace

TEST(JpgDomainCropPage, Refusals)
{
    const qtxtest::RawImage page = DocumentPage(1);
    const Bytes jpeg = OracleJpeg(page);
    Bytes damaged = jpeg;
    damaged.resize(200);  // the header only, cut inside the tables
    const struct {
        const char* what;
        int32_t threads;
        bool jpegIn;
        const Bytes* stream;
        int32_t bits, stride;
        bool noOutput;
        LF_MSG msg;
        LF_STATUS status;
    } cases[] = {
        {"no threads", 0, false, nullptr, 8, 400, false, ERR_BADVALUE, SS_ILLEGALDATA},
        {"no output pointer", 1, false, nullptr, 8, 400, true, ERR_BADVALUE, SS_BADNIDATA},
        {"empty JPEG", 1, true, nullptr, 8, 400, false, ERR_BADVALUE, SS_ILLEGALDATA},
        {"16 bits", 1, false, nullptr, 16, 800, false, ERR_NOTSUPPORT, SS_BITSUNSUPPORTED},
        {"short stride", 1, false, nullptr, 8, 399, false, ERR_BADVALUE, SS_ILLEGALDATA},
        {"damaged JPEG", 1, true, &damaged, 8, 400, false, ERR_ILLEGALDATA, SS_PROCESSFAIL},
    };
    for (const auto& c : cases) {
        uint8_t* out = nullptr;
        uint32_t size = 1;
        int32_t width = 1, height = 1, bytesPerLine = 1;
        LF_STATUS status = 1;
        const uint8_t* src = c.stream != nullptr ? c.stream->data() : page.pixels.data();
        const uint32_t srcSize = c.stream != nullptr ? static_cast<uint32_t>(c.stream->size()) : 0;
        EXPECT_EQ(JPGKWJpegCrop(c.threads, 1, c.jpegIn, src, srcSize, c.bits, 400, 250, c.stride,
                                kDpi, kDpi, 0, 0, c.noOutput ? nullptr : &out, &size, &width,
                                &height, &bytesPerLine, &status),
                  c.msg)
            << c.what;
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(out, nullptr) << c.what;
        EXPECT_FALSE(jpgHasDecoderState()) << c.what;
    }
    uint8_t* out = nullptr;
    uint32_t size = 0;
    int32_t width = 0, height = 0, bytesPerLine = 0;
    EXPECT_EQ(JPGKWJpegCrop(1, 1, 0, page.pixels.data(), 0, 8, 400, 250, 400, kDpi, kDpi, 0, 0,
                            &out, &size, &width, &height, &bytesPerLine, nullptr),
              ERR_BADVALUE);
}

TEST(JpgDomainCropPage, QualityCodes)
{
    const qtxtest::RawImage page = DocumentPage(3);
    // Bit 6 leaves the sampling undefined: refused for JPEG output only.
    CropCall c = CropPage(page, {}, kDpi, true, 0x40);
    EXPECT_EQ(c.msg, ERR_BADVALUE);
    EXPECT_EQ(c.status, SS_ILLEGALDATA);
    EXPECT_TRUE(c.output.empty());
    EXPECT_EQ(CropPage(page, {}, kDpi, false, 0x40).msg, ERR_SUCCESS);

    // Code 12 is quality 85 (luminance 2x1), code 44 quality 85 with
    // luminance 1x2: the tables of a stream encoded at quality 85 directly.
    uint32_t size = 0;
    ASSERT_EQ(LFJPGJpegEncoderImage(page.pixels.data(), 0, 85, 24, page.width, page.height,
                                    page.width * 3, kDpi, kDpi, &size),
              JPGMsg_Ok);
    Bytes direct(size);
    ASSERT_EQ(LFJPGReadJFIF(direct.data(), size), JPGMsg_Ok);
    const qtxtest::JpegCoefficients reference = qtxtest::ReadCoefficients(direct);
    ASSERT_TRUE(reference.ok);
    const struct {
        int32_t code, h, v;
    } codes[] = {{12, 2, 1}, {44, 1, 2}};
    for (const auto& q : codes) {
        c = CropPage(page, {}, kDpi, true, q.code);
        ASSERT_EQ(c.msg, ERR_SUCCESS) << q.code;
        const qtxtest::JpegCoefficients got = qtxtest::ReadCoefficients(c.output);
        ASSERT_TRUE(got.ok) << q.code;
        EXPECT_EQ(got.quant_tables, reference.quant_tables) << q.code;
        EXPECT_EQ(got.components[0].h, q.h) << q.code;
        EXPECT_EQ(got.components[0].v, q.v) << q.code;
    }
}

// Raw output is the box cut from the page (from our decoder's page for JPEG
// input); JPEG output is that cut through jpgEncoder, byte for byte, and
// libjpeg reads it cleanly.
TEST(JpgDomainCropPage, OutputIsTheBoxCutFromThePage)
{
    for (const int components : {1, 3}) {
        const qtxtest::RawImage page = DocumentPage(components);
        CropCall raw = CropPage(page, {}, kDpi, false, 0);
        ASSERT_EQ(raw.msg, ERR_SUCCESS);
        ASSERT_EQ(raw.width, kExpectedBox.right - kExpectedBox.left);
        ASSERT_EQ(raw.height, kExpectedBox.bottom - kExpectedBox.top);
        EXPECT_EQ(raw.bytesPerLine, raw.width * components);
        EXPECT_EQ(raw.jfifSize, 0u);
        EXPECT_TRUE(raw.output == Cut(page, kExpectedBox).pixels) << components;

        const Bytes jpeg = OracleJpeg(page);
        const JpgCropBox box = PageBox(page, kDpi, &jpeg);
        EXPECT_NE(box.top % 16, 0);
        raw = CropPage(page, jpeg, kDpi, false, kJpgCropQualityCode);
        ASSERT_EQ(raw.msg, ERR_SUCCESS);
        ASSERT_EQ(raw.width, box.right - box.left);
        ASSERT_EQ(raw.height, box.bottom - box.top);
        EXPECT_TRUE(raw.output == Cut(DecodeOwn(jpeg), box).pixels) << components;

        const CropCall encoded = CropPage(page, jpeg, kDpi, true, kJpgCropQualityCode);
        ASSERT_EQ(encoded.msg, ERR_SUCCESS);
        EXPECT_EQ(encoded.bytesPerLine, 0);
        EXPECT_EQ(encoded.jfifSize, encoded.output.size());
        EXPECT_TRUE(encoded.output ==
                    OwnJpeg(raw.output, raw.width, raw.height, components, kJpgCropQualityCode))
            << components;
        const qtxtest::JpegDecodeResult oracle = qtxtest::DecodeJpeg(encoded.output);
        ASSERT_TRUE(oracle.ok) << oracle.error;
        EXPECT_EQ(oracle.warnings, 0);
        EXPECT_EQ(oracle.image.width, raw.width);
        EXPECT_EQ(oracle.image.height, raw.height);
    }
    EXPECT_FALSE(jpgHasDecoderState());
    EXPECT_FALSE(jpgHasEncoderState());
}

TEST(JpgDomainCropPage, SourceSharingTheOutputBlock)
{
    const qtxtest::RawImage page = DocumentPage(3);
    const Bytes jpeg = OracleJpeg(page);
    for (const bool jpegIn : {true, false}) {
        for (const bool jpegOut : {true, false}) {
            const CropCall apart = CropPage(page, jpegIn ? jpeg : Bytes{}, kDpi, jpegOut, 44);
            ASSERT_EQ(apart.msg, ERR_SUCCESS);
            const size_t srcSize = jpegIn ? jpeg.size() : page.pixels.size();
            const size_t blockSize = std::max(srcSize, apart.output.size());
            auto* block =
                static_cast<uint8_t*>(AllocateMemory(nullptr, static_cast<uint32_t>(blockSize), 0));
            std::memcpy(block, jpegIn ? jpeg.data() : page.pixels.data(), srcSize);
            uint8_t* out = block;
            uint32_t size = 0;
            int32_t width = 0, height = 0, bytesPerLine = 0;
            LF_STATUS status = 1;
            ASSERT_EQ(JPGKWJpegCrop(1, 1, jpegIn, block, static_cast<uint32_t>(srcSize), 24,
                                    page.width, page.height, page.width * 3, kDpi, kDpi, jpegOut,
                                    44, &out, &size, &width, &height, &bytesPerLine, &status),
                      ERR_SUCCESS);
            EXPECT_EQ(out, block);
            EXPECT_EQ(width, apart.width);
            EXPECT_EQ(height, apart.height);
            EXPECT_EQ(0, std::memcmp(block, apart.output.data(), apart.output.size()))
                << jpegIn << jpegOut;
            FreeMemory(block);
        }
    }
}

// A raw page of 32 inches or more that shares the output's block is not
// copied but encoded at the crop's code and cropped as that JPEG page.
TEST(JpgDomainCropPage, LongRawPageSharingTheBlockIsCroppedAsJpeg)
{
    constexpr int dpi = 10;
    const qtxtest::RawImage page =
        ToRawImage(FlatDocumentPage(24, 90, 330, {20, 12, 70, 310}, dpi));
    const Bytes jpeg = OwnJpeg(page.pixels, page.width, page.height, 3, kJpgCropQualityCode, dpi);
    const CropCall expected = CropPage(page, jpeg, dpi, false, 0);
    ASSERT_EQ(expected.msg, ERR_SUCCESS);
    auto* block = static_cast<uint8_t*>(
        AllocateMemory(nullptr, static_cast<uint32_t>(page.pixels.size()), 0));
    std::memcpy(block, page.pixels.data(), page.pixels.size());
    uint8_t* out = block;
    uint32_t size = 0;
    int32_t width = 0, height = 0, bytesPerLine = 0;
    LF_STATUS status = 1;
    ASSERT_EQ(JPGKWJpegCrop(1, 1, 0, block, 0, 24, page.width, page.height, page.width * 3, dpi,
                            dpi, 0, 0, &out, &size, &width, &height, &bytesPerLine, &status),
              ERR_SUCCESS);
    EXPECT_EQ(width, expected.width);
    EXPECT_EQ(height, expected.height);
    EXPECT_EQ(0, std::memcmp(block, expected.output.data(), expected.output.size()));
    FreeMemory(block);
}

using JpgDomainCropPageMemory = FailingAllocator;

TEST_F(JpgDomainCropPageMemory, EveryFailedAllocationIsReportedAndLeavesNothing)
{
    const qtxtest::RawImage page = DocumentPage(3);
    const Bytes jpeg = OracleJpeg(page);
    const size_t before = LiveBlocks();
    int failures = 0;
    for (int n = 1; n < 1000; ++n) {
        FailAllocation(n);
        const CropCall c = CropPage(page, jpeg, kDpi, true, kJpgCropQualityCode);
        jpgFreeSpareSegments();  // kept by design for the encoder's next image
        EXPECT_EQ(LiveBlocks(), before) << "blocks left after failing request " << n;
        if (c.msg == ERR_SUCCESS)
            break;
        ++failures;
        EXPECT_TRUE(c.msg == ERR_LOWMEMORY || c.msg == ERR_ILLEGALDATA) << n << ": " << c.msg;
        EXPECT_TRUE(c.output.empty());
    }
    FailAllocation(0);
    EXPECT_GT(failures, 3);
}

namespace {

struct Measured {
    int64_t peak = 0;   // bytes the call held at most beyond its start
    int64_t input = 0;  // the JFIF stream's size
    int64_t histogram = 0;
    int64_t output = 0;
};

// A colour page of `inches` at 100 dpi, a document with bands of texture
// on the dark background, as a JFIF stream at the crop's quality code, then
// cropped into a JFIF stream.
Measured CropLongPage(double inches)
{
    const int dpi = 100, width = 850;
    const int height = static_cast<int>(inches * dpi);
    lftest::TestPage page = FlatDocumentPage(24, width, height, {60, 40, 790, height - 40}, dpi);
    for (int y = 100; y + 20 < height - 60; y += 120)
        page.Fill({120, y, 700, y + 20}, static_cast<uint8_t>(20 + y % 200));
    const qtxtest::RawImage raw = ToRawImage(page);
    const Bytes jpeg = OwnJpeg(raw.pixels, width, height, 3, kJpgCropQualityCode);
    jpgFreeSpareSegments();

    Measured m;
    m.input = static_cast<int64_t>(jpeg.size());
    m.histogram = (height + 2 * width + 96) * 4;
    const int64_t start = AllocationMeter::StartPeak();
    const CropCall c = CropPage(raw, jpeg, dpi, true, kJpgCropQualityCode);
    EXPECT_EQ(c.msg, ERR_SUCCESS);
    m.peak = AllocationMeter::peak - start;
    m.output = static_cast<int64_t>(c.jfifSize);
    jpgFreeSpareSegments();
    return m;
}

}  // namespace

// No decoded page is ever held: from a 20-inch to a 60-inch page the call's
// peak grows by less than the input stream (kept once more by the decoder),
// the histograms and the output grow, plus 1 MiB.
TEST(JpgDomainCropPage, MemoryGrowsWithTheStreamsNotThePage)
{
    ASSERT_TRUE(AllocationMeter::Install());
    const Measured shortPage = CropLongPage(20.0);
    const Measured longPage = CropLongPage(60.0);
    AllocationMeter::Uninstall();
    const int64_t allowed = (longPage.input - shortPage.input) +
                            (longPage.histogram - shortPage.histogram) +
                            (longPage.output - shortPage.output) + (1 << 20);
    EXPECT_LT(longPage.peak - shortPage.peak, allowed)
        << "peaks " << shortPage.peak << " and " << longPage.peak << ", inputs " << shortPage.input
        << " and " << longPage.input << ", outputs " << shortPage.output << " and "
        << longPage.output;
    // A decoded 60-inch page alone would be 850 x 6000 x 3 bytes.
    EXPECT_LT(longPage.peak, 850 * 6000 * 3 / 2);
}
