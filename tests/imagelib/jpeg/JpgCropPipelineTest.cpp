// jpgLFJpegCrop: one page copied, changed in format, or cropped in the JPEG
// domain (pages of 42 inches and more, and the fall-back when memory runs
// short on the decoded road), its refusals, and the quality of every JPEG
// output against the raw output of the same road.
#include <gtest/gtest.h>

#include <cstring>

#include "AllocatorHooks.h"
#include "JpgCropTestSupport.h"
#include "ScannerPage.h"
#include "crop/CdcFront.h"
#include "crop/carrier/CdcsFront.h"
#include "interface/jpegcrop/JpgCropPipeline.h"
#include "jpeg/JpgDecoderFront.h"
#include "jpeg/JpgEncoderFront.h"
#include "jpeg/JpgQualityCode.h"

using namespace croptest;

namespace {

constexpr int kDpi = 100;

// A page record of ScanType 1 for the image, its source JFIF when jpegIn.
NIDATA PageRecord(const qtxtest::RawImage& image, bool jpegIn, int dpi, uint32_t bytesPerLine = 0)
{
    NIDATA ni = lftest::MakePageRecord(
        static_cast<uint8_t>(8 * image.components), static_cast<uint32_t>(image.width),
        static_cast<uint32_t>(image.height), static_cast<uint16_t>(dpi), bytesPerLine);
    ni.InImage.ScanType = 1;
    ni.InImage.CurPages = 1;
    if (jpegIn)
        ni.InImage.ScanMode |= kJpgScanModeJpeg;
    return ni;
}

void AskJpeg(NIDATA* ni, uint8_t quality)
{
    ni->OutImage.Gray.Compression = ni->OutImage.Color.Compression = 2;
    ni->OutImage.Gray.JPEGQuality = ni->OutImage.Color.JPEGQuality = quality;
}

bool AsksJpeg(const NIDATA& ni)
{
    return ni.OutImage.Gray.Compression == 2;
}

// Raw rows of an image with a row stride of `stride` bytes.
Bytes Padded(const qtxtest::RawImage& image, size_t stride)
{
    const size_t row = static_cast<size_t>(image.width) * image.components;
    Bytes out(stride * image.height, 0xA5);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(out.data() + stride * y, image.pixels.data() + row * y, row);
    return out;
}

struct PageResult {
    LF_MSG msg = 0;
    LF_STATUS status = 0;
    uint32_t jfifSize = 0;
    NIDATA ni{};
    Bytes out;  // the JFIF stream or ImageHeight packed rows
};

PageResult CropOnePage(Bytes source, NIDATA ni, bool jpegIn, int32_t contScan = 0)
{
    PageResult r;
    void* out = nullptr;
    r.msg =
        jpgLFJpegCrop(contScan, source.data(), jpegIn ? static_cast<uint32_t>(source.size()) : 0,
                      nullptr, 0, 0, &out, &r.jfifSize, &ni, &r.status);
    r.ni = ni;
    if (out != nullptr) {
        const size_t rows = static_cast<size_t>(ni.OutImage.ImageWidth) *
                            (ni.InImage.BitsPerPixel / 8) * ni.OutImage.ImageHeight;
        const size_t size = AsksJpeg(ni) ? r.jfifSize : rows;
        r.out.assign(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + size);
        FreeMemory(out);
    }
    return r;
}

qtxtest::RawImage AsImage(const PageResult& r)
{
    qtxtest::RawImage image;
    image.width = static_cast<int>(r.ni.OutImage.ImageWidth);
    image.height = static_cast<int>(r.ni.OutImage.ImageHeight);
    image.components = r.ni.InImage.BitsPerPixel / 8;
    image.pixels = r.out;
    return image;
}

// A JPEG output read by libjpeg: clean, ImageWidth x ImageHeight.
qtxtest::RawImage ReadJpegOutput(const PageResult& r)
{
    const qtxtest::JpegDecodeResult d = qtxtest::DecodeJpeg(r.out);
    EXPECT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.warnings, 0);
    EXPECT_EQ(d.image.width, static_cast<int>(r.ni.OutImage.ImageWidth));
    EXPECT_EQ(d.image.height, static_cast<int>(r.ni.OutImage.ImageHeight));
    return d.image;
}

// Smooth gradients in each channel: a picture the crop's sampling keeps
// well above 30 dB, so a wrong row or offset stands out.
qtxtest::RawImage Gradients(int width, int height, int components)
{
    qtxtest::RawImage image;
    image.width = width;
    image.height = height;
    image.components = components;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < components; ++c)
                image.pixels.push_back(static_cast<uint8_t>(c == 0   ? 40 + x + y
                                                            : c == 1 ? 220 - y - x / 2
                                                                     : 60 + 2 * x - y / 2));
    return image;
}

uint16_t ModeOf(int components)
{
    return components == 1 ? 0x02 : 0x04;
}

}  // namespace

// Nothing new asked (no crop or rotation, the same kind out, quality code
// 255): the page comes back byte for byte.
TEST(JpgCropPage, PassThroughCopiesThePage)
{
    for (const int components : {1, 3}) {
        SCOPED_TRACE(components);
        const qtxtest::RawImage image = qtxtest::DocumentPattern(203, 77, components, 3);
        const Bytes stream = Encode(image, kDpi);
        NIDATA ni = PageRecord(image, true, 150);
        AskJpeg(&ni, 255);
        PageResult r = CropOnePage(stream, ni, true);
        ASSERT_EQ(r.msg, ERR_SUCCESS);
        EXPECT_EQ(r.status, SS_SUCCESS);
        EXPECT_TRUE(r.out == stream);
        EXPECT_EQ(r.jfifSize, stream.size());
        EXPECT_EQ(+r.ni.OutImage.OutMode, ModeOf(components) | 0x80);
        EXPECT_EQ(+r.ni.OutImage.ImageWidth, 203u);
        EXPECT_EQ(+r.ni.OutImage.ImageHeight, 77u);
        EXPECT_EQ(+r.ni.InImage.YRes, kDpi) << "the stream's geometry is written back";

        // Raw rows with a padded stride are copied with it.
        const size_t stride = 203 * components + 5;
        const Bytes raw = Padded(image, stride);
        ni = PageRecord(image, false, kDpi, static_cast<uint32_t>(stride));
        void* out = nullptr;
        uint32_t size = 0;
        LF_STATUS status = 1;
        ASSERT_EQ(jpgLFJpegCrop(0, const_cast<uint8_t*>(raw.data()), 0, nullptr, 0, 0, &out, &size,
                                &ni, &status),
                  ERR_SUCCESS);
        EXPECT_EQ(status, SS_SUCCESS);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(0, std::memcmp(out, raw.data(), raw.size()));
        EXPECT_EQ(+ni.OutImage.OutMode, ModeOf(components));
        FreeMemory(out);
    }
}

// A change of format only: decoded rows for raw output, an encoded page
// for JPEG output, each read back by libjpeg.
TEST(JpgCropPage, FormatChangesWithoutCrop)
{
    for (const int components : {1, 3}) {
        SCOPED_TRACE(components);
        const qtxtest::RawImage image = Gradients(90, 60, components);
        const Bytes stream = Encode(image, kDpi);

        PageResult r = CropOnePage(stream, PageRecord(image, true, kDpi), true);
        ASSERT_EQ(r.msg, ERR_SUCCESS);
        EXPECT_EQ(r.status, SS_SUCCESS);
        EXPECT_EQ(r.jfifSize, 0u);
        EXPECT_EQ(+r.ni.OutImage.OutMode, ModeOf(components));
        EXPECT_TRUE(r.out == DecodeOwn(stream).pixels);

        // Raw rows of a padded stride out as JPEG, and JPEG re-encoded.
        const size_t stride = 90 * components + 3;
        NIDATA raw = PageRecord(image, false, kDpi, static_cast<uint32_t>(stride));
        AskJpeg(&raw, kJpgCropQualityCode);
        NIDATA jpeg = PageRecord(image, true, kDpi);
        AskJpeg(&jpeg, kJpgCropQualityCode);
        // Each against the raw output of the same road: the raw rows
        // themselves, and the decoded page.
        const PageResult fromRaw = CropOnePage(Padded(image, stride), raw, false);
        const PageResult fromJpeg = CropOnePage(stream, jpeg, true);
        for (const PageResult* jpegOut : {&fromRaw, &fromJpeg}) {
            ASSERT_EQ(jpegOut->msg, ERR_SUCCESS);
            EXPECT_EQ(jpegOut->status, SS_SUCCESS);
            EXPECT_EQ(jpegOut->ni.OutImage.OutMode & 0x87, ModeOf(components) | 0x80);
            EXPECT_EQ(jpegOut->jfifSize, jpegOut->out.size());
        }
        EXPECT_GE(qtxtest::Psnr(ReadJpegOutput(fromRaw), image), 30.0);
        EXPECT_GE(qtxtest::Psnr(ReadJpegOutput(fromJpeg), AsImage(r)), 30.0);
    }
}

TEST(JpgCropPage, Refusals)
{
    const qtxtest::RawImage image = qtxtest::TestPattern(64, 32, 1);
    Bytes raw = image.pixels;
    Bytes stream = Encode(image, kDpi);
    struct Case {
        const char* name;
        bool jpegIn;
        void (*edit)(NIDATA*);
        bool noNi, noDes, noSize, emptyStream;
        LF_MSG msg;
        LF_STATUS status;
    };
    const Case cases[] = {
        {"no NIDATA", true, nullptr, true, false, false, false, ERR_BADVALUE, SS_BADNIDATA},
        {"no output pointer", true, nullptr, false, true, false, false, ERR_ILLEGALINPUTBUFFER,
         SS_ILLEGALINPUTBUFFER},
        {"JFIF of size 0", true, nullptr, false, false, false, true, ERR_BADVALUE, SS_ILLEGALDATA},
        {"black and white", false, [](NIDATA* ni) { ni->InImage.ScanMode = 1; }, false, false,
         false, false, ERR_NOTSUPPORT, SS_FUNCTIONUNSPPORTED},
        {"16 bits", false, [](NIDATA* ni) { ni->InImage.BitsPerPixel = 16; }, false, false, false,
         false, ERR_NOTSUPPORT, SS_FUNCTIONUNSPPORTED},
        {"no rows", false, [](NIDATA* ni) { ni->InImage.Line = 0; }, false, false, false, false,
         ERR_BADVALUE, SS_ILLEGALDATA},
        {"stride below the row", false, [](NIDATA* ni) { ni->InImage.BytesPerLine = 63; }, false,
         false, false, false, ERR_BADVALUE, SS_ILLEGALDATA},
        {"JPEG output without size pointer", true, [](NIDATA* ni) { AskJpeg(ni, 44); }, false,
         false, true, false, ERR_BADVALUE, SS_BADNIDATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NIDATA ni = PageRecord(image, c.jpegIn, kDpi);
        if (c.edit != nullptr)
            c.edit(&ni);
        void* out = nullptr;
        uint32_t size = 7;
        LF_STATUS status = 1;
        const uint32_t srcSize = c.emptyStream ? 0 : static_cast<uint32_t>(stream.size());
        EXPECT_EQ(jpgLFJpegCrop(0, c.jpegIn ? stream.data() : raw.data(), c.jpegIn ? srcSize : 0,
                                nullptr, 0, 0, c.noDes ? nullptr : &out, c.noSize ? nullptr : &size,
                                c.noNi ? nullptr : &ni, &status),
                  c.msg);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(out, nullptr);
    }
}

// 42 inches at its YRes: the JPEG-domain crop, asked for deskew or not,
// gives what that crop gives on its own; the box holds the document.
TEST(JpgCropPage, PagesOf42InchesAreCroppedInTheJpegDomain)
{
    const LFRect document{60, 100, 240, 4100};
    const qtxtest::RawImage page = ToRawImage(FlatDocumentPage(8, 300, 42 * kDpi, document, kDpi));
    const Bytes stream = Encode(page, kDpi);
    const CropCall alone = CropPage(page, stream, kDpi, true, kJpgCropQualityCode);
    ASSERT_EQ(alone.msg, ERR_SUCCESS);
    for (const uint8_t rotate : {0, 1}) {
        NIDATA ni = PageRecord(page, true, kDpi);
        AskJpeg(&ni, kJpgCropQualityCode);
        ni.OutImage.AutoCrop = 1;
        ni.OutImage.Rotate = rotate;
        const PageResult r = CropOnePage(stream, ni, true);
        ASSERT_EQ(r.msg, ERR_SUCCESS);
        EXPECT_EQ(r.status, SS_SUCCESS);
        EXPECT_TRUE(r.out == alone.output);
        EXPECT_EQ(+r.ni.OutImage.ImageWidth, static_cast<uint32_t>(alone.width));
        EXPECT_EQ(+r.ni.OutImage.ImageHeight, static_cast<uint32_t>(alone.height));
        EXPECT_EQ(+r.ni.OutImage.OutMode, 0x82);
        // The box around the document, at most a few half windows wider.
        EXPECT_GE(alone.width, document.right - document.left);
        EXPECT_LE(alone.width, document.right - document.left + 6);
        EXPECT_GE(alone.height, document.bottom - document.top);
        EXPECT_LE(alone.height, document.bottom - document.top + 6);
    }
    // The same road with raw output: the JPEG output is within 30 dB of it.
    NIDATA ni = PageRecord(page, true, kDpi);
    ni.OutImage.AutoCrop = 1;
    const PageResult raw = CropOnePage(stream, ni, true);
    ASSERT_EQ(raw.msg, ERR_SUCCESS);
    EXPECT_EQ(+raw.ni.OutImage.OutMode, 0x02);
    PageResult jpeg;
    jpeg.ni = raw.ni;
    jpeg.out = alone.output;
    EXPECT_GE(qtxtest::Psnr(ReadJpegOutput(jpeg), AsImage(raw)), 30.0);
}

class JpgCropFallBack : public FailingAllocator {
protected:
    // The call with each allocation in turn failing, until one no longer
    // fails (or, untilFallBack, until the first fall-back): every outcome is success, the fall-back
    // or low memory, and nothing stays allocated beyond what the codec and the crop engine keep for
    // their next page. Returns the fall-back's result.
    PageResult FailEachAllocation(const Bytes& source, const NIDATA& ni, bool jpegIn,
                                  int32_t contScan = 0, bool untilFallBack = false)
    {
        PageResult fallBack;
        jpgFreeSpareSegments();
        const size_t before = LiveBlocks();
        for (int n = 1; n < 5000; ++n) {
            SCOPED_TRACE(n);
            FailAllocation(n);
            const int start = Allocations();
            PageResult r = CropOnePage(source, ni, jpegIn, contScan);
            const bool failed = Allocations() - start >= n;
            FailAllocation(0);
            // Blocks the codec and the crop engine keep for their next page.
            jpgFreeSpareSegments();
            cdcResetCDC();
            m2sResetM2S();
            EXPECT_EQ(LiveBlocks(), before);
            if (r.status == SS_JPEGDOMAINCROP) {
                EXPECT_EQ(r.msg, ERR_SUCCESS);
                if (fallBack.out.empty())
                    fallBack = r;
                if (untilFallBack)
                    break;
            } else if (r.msg != ERR_SUCCESS) {
                // The crop engine's analysis answers short memory as a bad
                // value (-4003 / -1013), which is not the pipeline's to mend.
                const bool lowMemory = r.msg == ERR_LOWMEMORY && r.status == SS_LOWMEMORY;
                const bool analysis = r.msg == ERR_BADVALUE && r.status == SS_BADNIDATA;
                EXPECT_TRUE(lowMemory || analysis) << r.msg << " " << r.status;
            }
            if (!failed) {
                EXPECT_EQ(r.msg, ERR_SUCCESS);
                EXPECT_EQ(r.status, SS_SUCCESS);
                break;
            }
        }
        EXPECT_FALSE(fallBack.out.empty()) << "no allocation failure led to the fall-back";
        return fallBack;
    }
};

// Memory short on the decoded road: the JPEG-domain crop produces the page
// (status -1035), and nothing leaks on any road.
TEST_F(JpgCropFallBack, ShortMemoryFallsBackToTheJpegDomainCrop)
{
    const qtxtest::RawImage image = Gradients(70, 60, 3);
    const Bytes stream = Encode(image, kDpi);
    const PageResult raw = FailEachAllocation(stream, PageRecord(image, true, kDpi), true);
    EXPECT_EQ(+raw.ni.OutImage.OutMode, 0x04);
    EXPECT_EQ(+raw.ni.OutImage.ImageWidth, 70u);
    EXPECT_EQ(+raw.ni.OutImage.ImageHeight, 60u);
    EXPECT_GE(qtxtest::Psnr(AsImage(raw), DecodeOwn(stream)), 40.0);

    NIDATA ni = PageRecord(image, true, kDpi);
    AskJpeg(&ni, kJpgCropQualityCode);
    const PageResult jpeg = FailEachAllocation(stream, ni, true);
    EXPECT_EQ(+jpeg.ni.OutImage.OutMode, 0x84);
    EXPECT_EQ(jpeg.jfifSize, jpeg.out.size());
    EXPECT_GE(qtxtest::Psnr(ReadJpegOutput(jpeg), AsImage(raw)), 30.0);
}

// Scanner pages at 300 dpi, grey and colour, straight and skewed: the JPEG
// output of the decoded road and of the JPEG-domain road (forced by short
// memory, the whole page) reaches 30 dB against the raw output of the same
// road.
TEST_F(JpgCropFallBack, OutputQualityAgainstTheRawOutputOfTheSameRoad)
{
    for (const int components : {1, 3}) {
        for (const double angle : {0.0, 2.5}) {
            SCOPED_TRACE(testing::Message() << components << " channels, " << angle << " deg");
            const qtxtest::RawImage page = SmallScannerPage(components, 300, angle);
            const Bytes stream = Encode(page, 300);
            NIDATA rawAsk = PageRecord(page, true, 300);
            NIDATA jpegAsk = rawAsk;
            AskJpeg(&jpegAsk, kJpgCropQualityCode);

            const PageResult decodedRaw = CropOnePage(stream, rawAsk, true);
            const PageResult decodedJpeg = CropOnePage(stream, jpegAsk, true);
            ASSERT_EQ(decodedRaw.msg, ERR_SUCCESS);
            ASSERT_EQ(decodedJpeg.msg, ERR_SUCCESS);
            EXPECT_GE(qtxtest::Psnr(ReadJpegOutput(decodedJpeg), AsImage(decodedRaw)), 30.0);

            const PageResult domainRaw = FailEachAllocation(stream, rawAsk, true, 0, true);
            const PageResult domainJpeg = FailEachAllocation(stream, jpegAsk, true, 0, true);
            EXPECT_EQ(+domainRaw.ni.OutImage.ImageWidth, +domainJpeg.ni.OutImage.ImageWidth);
            EXPECT_EQ(+domainRaw.ni.OutImage.ImageHeight, +domainJpeg.ni.OutImage.ImageHeight);
            EXPECT_GE(qtxtest::Psnr(ReadJpegOutput(domainJpeg), AsImage(domainRaw)), 30.0);
        }
    }
}

// The decode-crop-encode road through the real crop engine, whole page and
// continuous, every allocation failing in turn: the JPEG-domain crop or low
// memory, never a leak.
TEST_F(JpgCropFallBack, CropRoadFallsBackWhenAnyAllocationFails)
{
    qtxtest::ScannerPageSpec spec;
    spec.components = 3;
    spec.xDpi = spec.yDpi = 100;
    spec.pageWidthInch = 2.5;
    spec.pageHeightInch = 3.0;
    spec.docWidthInch = 1.6;
    spec.docHeightInch = 2.0;
    spec.docCentreXInch = 1.25;
    spec.docCentreYInch = 1.5;
    spec.angleDeg = 2.5;
    spec.backgroundLevel = qtxtest::background_level::kDark;
    const qtxtest::RawImage page = qtxtest::MakeScannerPage(spec).image;
    const Bytes stream = Encode(page, 100);
    NIDATA ni = PageRecord(page, true, 100);
    AskJpeg(&ni, kJpgCropQualityCode);
    ni.OutImage.AutoCrop = 1;
    ni.OutImage.Rotate = 1;
    for (const int32_t contScan : {0, 1}) {
        SCOPED_TRACE(contScan);
        const PageResult r = FailEachAllocation(stream, ni, true, contScan);
        EXPECT_EQ(r.ni.OutImage.OutMode & 0x87, 0x84);
        ReadJpegOutput(r);
    }
}
