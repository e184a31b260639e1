// jpgLFJpegCrop in continuous mode through the crop engine: the rows each
// side's engine took from the previous request strip begin the next page,
// JFIF request strips are decoded to the rows asked, a failed read keeps the
// count, low memory falls back to the JPEG-domain crop; and pages cropped
// by the real engine, whole (JpegCrop) and continuous (JpegCropCont), and a
// two-chunk side cropped as one page, their JPEG output against their raw
// output.
#include <gtest/gtest.h>

#include <cstring>

#include "CropEngineFake.h"
#include "JpgCropTestSupport.h"
#include "interface/jpegcrop/JpgCropChain.h"
#include "interface/jpegcrop/JpgCropPipeline.h"
#include "jpeg/JpgQualityCode.h"

using namespace croptest;

namespace {

constexpr int kDpi = 100;
constexpr int kWidth = 64;
constexpr int kHeight = 100;

NIDATA PageRecord(int components, int width, int height, int dpi, uint8_t scanType,
                  uint16_t curPages, bool jpeg)
{
    NIDATA ni =
        lftest::MakePageRecord(static_cast<uint8_t>(8 * components), static_cast<uint32_t>(width),
                               static_cast<uint32_t>(height), static_cast<uint16_t>(dpi));
    ni.InImage.ScanType = scanType;
    ni.InImage.CurPages = curPages;
    ni.OutImage.AutoCrop = 1;
    if (jpeg)
        ni.InImage.ScanMode |= kJpgScanModeJpeg;
    return ni;
}

void AskJpeg(NIDATA* ni)
{
    ni->OutImage.Gray.Compression = ni->OutImage.Color.Compression = 2;
    ni->OutImage.Gray.JPEGQuality = ni->OutImage.Color.JPEGQuality = kJpgCropQualityCode;
}

// A block of the library's allocator holding the image, as the engine's
// reader hands out its output.
uint8_t* Delivered(const qtxtest::RawImage& image)
{
    auto* block = static_cast<uint8_t*>(
        AllocateMemory(nullptr, static_cast<uint32_t>(image.pixels.size()), 0));
    std::memcpy(block, image.pixels.data(), image.pixels.size());
    return block;
}

class JpgCropContinuous : public ::testing::Test {
protected:
    // One continuous page (raw rows, or its JFIF stream when jpeg) with a
    // request strip of `requestLines` raw rows or a JFIF request.
    LF_MSG CropPage(Bytes& page, NIDATA* ni, Bytes* request, int32_t requestLines, bool jpeg)
    {
        void* out = nullptr;
        uint32_t size = 0;
        const LF_MSG msg =
            jpgLFJpegCrop(1, page.data(), jpeg ? static_cast<uint32_t>(page.size()) : 0,
                          request != nullptr ? request->data() : nullptr,
                          request != nullptr && jpeg ? static_cast<uint32_t>(request->size()) : 0,
                          requestLines, &out, &size, ni, &status);
        output.clear();
        if (out != nullptr) {
            const size_t n = (ni->OutImage.OutMode & 0x80) != 0
                                 ? size
                                 : static_cast<size_t>(ni->OutImage.ImageWidth) *
                                       ni->OutImage.ImageHeight * (ni->InImage.BitsPerPixel / 8);
            output.assign(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + n);
            FreeMemory(out);
        }
        return msg;
    }

    // The engine's answer: it keeps rows 0..49 x 0..89 and asks for
    // requestLines rows of the next page.
    void Answer(int32_t requestLines)
    {
        engine.analysisAnswers.push_back({ERR_SUCCESS, SS_SUCCESS, 0.0f, requestLines, 50, 90});
        engine.readAnswers.push_back({ERR_SUCCESS, SS_SUCCESS, Delivered(delivered_)});
    }

    lftest::CropEngineFake engine;
    LF_STATUS status = 1;
    Bytes output;
    const qtxtest::RawImage delivered_ = qtxtest::TestPattern(50, 90, 1, 6);
};

}  // namespace

// Raw pages: the engine sees each page from the rows it has not taken yet;
// the rows it takes are at most the request strip's; a first page clears
// the counts; front and rear count apart; a failed read keeps the count.
TEST_F(JpgCropContinuous, RawPagesSkipTheRowsTakenBefore)
{
    Bytes page = qtxtest::TestPattern(kWidth, kHeight, 1, 1).pixels;
    Bytes request = qtxtest::TestPattern(kWidth, 40, 1, 2).pixels;
    const uint8_t* src = page.data();

    struct Step {
        uint8_t scanType;
        uint16_t curPages;
        int32_t asked;       // rows the engine asks for
        int32_t skipped;     // rows of this page it took before
        int32_t takenAfter;  // rows passed to the reader
    };
    const Step steps[] = {
        {1, 1, 25, 0, 25},   // first page
        {1, 2, 60, 25, 40},  // no more than the request strip holds
        {3, 2, 5, 0, 5},     // the rear counts on its own
        {1, 3, 0, 40, 0},   {1, 4, 7, 0, 7}, {1, 1, 3, 0, 3},  // a first page clears the count
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message()
                     << "ScanType " << int{s.scanType} << " page " << s.curPages);
        Answer(s.asked);
        NIDATA ni = PageRecord(1, kWidth, kHeight, kDpi, s.scanType, s.curPages, false);
        ASSERT_EQ(CropPage(page, &ni, &request, 40, false), ERR_SUCCESS);
        EXPECT_EQ(status, SS_SUCCESS);
        const lftest::CropAnalysisCall& a = engine.analyses.back();
        EXPECT_EQ(a.pSrc, src + s.skipped * kWidth);
        EXPECT_EQ(a.lSrcHeight, kHeight - s.skipped);
        const lftest::CropReadCall& r = engine.reads.back();
        EXPECT_EQ(r.pSrc, a.pSrc);
        EXPECT_EQ(r.lSrcHeight, kHeight - s.skipped);
        EXPECT_EQ(r.lSrcHeightReq, s.takenAfter);
        EXPECT_EQ(r.pSrcReq, request.data());
        EXPECT_EQ(+ni.InImage.Line, static_cast<uint32_t>(kHeight)) << "restored";
        EXPECT_EQ(+ni.OutImage.OutMode, 0x02);
        EXPECT_TRUE(output == delivered_.pixels);
    }

    // A read that fails passes its codes on and leaves the count (3) alone.
    engine.analysisAnswers.push_back({ERR_SUCCESS, SS_SUCCESS, 0.0f, 9, 50, 90});
    engine.readAnswers.push_back({ERR_ILLEGALDATA, SS_PROCESSFAIL, nullptr});
    NIDATA ni = PageRecord(1, kWidth, kHeight, kDpi, 1, 2, false);
    EXPECT_EQ(CropPage(page, &ni, &request, 40, false), ERR_ILLEGALDATA);
    EXPECT_EQ(status, SS_PROCESSFAIL);
    Answer(0);
    ni = PageRecord(1, kWidth, kHeight, kDpi, 1, 3, false);
    ASSERT_EQ(CropPage(page, &ni, &request, 40, false), ERR_SUCCESS);
    EXPECT_EQ(engine.analyses.back().pSrc, src + 3 * kWidth);
}

// JFIF pages: the engine reads the decoded page at its packed row size and
// the request stream decoded to at least the rows asked (a multiple of 16),
// passed on as the rows asked, or as many as the stream has; a request of
// another width gives none. JPEG output is the delivered image encoded.
TEST_F(JpgCropContinuous, JfifRequestStripsAreDecodedToTheRowsAsked)
{
    Bytes page = Encode(qtxtest::TestPattern(kWidth, kHeight, 1, 1), kDpi);
    Bytes request = Encode(qtxtest::TestPattern(kWidth, 40, 1, 2), kDpi);
    Bytes wider = Encode(qtxtest::TestPattern(kWidth + 8, 40, 1, 2), kDpi);
    struct Step {
        Bytes* request;
        int32_t asked;
        int32_t passed;
    };
    const Step steps[] = {{&request, 10, 10}, {&request, 70, 40}, {&wider, 10, 0}};
    uint16_t curPages = 1;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.asked);
        Answer(s.asked);
        NIDATA ni = PageRecord(1, 1, 1, 300, 1, curPages++, true);
        ni.InImage.BytesPerLine = 999;  // stale: the stream's rows are packed
        AskJpeg(&ni);
        ASSERT_EQ(CropPage(page, &ni, s.request, 0, true), ERR_SUCCESS);
        EXPECT_EQ(status, SS_SUCCESS);
        const lftest::CropAnalysisCall& a = engine.analyses.back();
        EXPECT_EQ(a.lSrcWidth, kWidth);
        EXPECT_EQ(a.lSrcBytesPerLine, kWidth);
        EXPECT_EQ(a.lYResolution, kDpi);
        const lftest::CropReadCall& r = engine.reads.back();
        EXPECT_EQ(r.lSrcHeightReq, s.passed);
        EXPECT_EQ(r.pSrcReq != nullptr, s.passed > 0);
        EXPECT_EQ(ni.OutImage.OutMode & 0x87, 0x82);
        const qtxtest::JpegDecodeResult d = qtxtest::DecodeJpeg(output);
        ASSERT_TRUE(d.ok) << d.error;
        EXPECT_EQ(d.warnings, 0);
        EXPECT_EQ(d.image.width, 50);
        EXPECT_EQ(d.image.height, 90);
        EXPECT_GE(qtxtest::Psnr(d.image, delivered_), 30.0);
    }
}

// Low memory in the engine: the JPEG-domain crop gives the page, -1035.
TEST_F(JpgCropContinuous, EngineLowMemoryFallsBackToTheJpegDomainCrop)
{
    const LFRect document{10, 20, 54, 80};
    const qtxtest::RawImage image = ToRawImage(FlatDocumentPage(8, kWidth, kHeight, document, 150));
    Bytes page = Encode(image, 150);
    engine.defaultAnalysis = {ERR_LOWMEMORY, SS_LOWMEMORY, 0.0f, 0, 0, 0};
    NIDATA ni = PageRecord(1, 1, 1, 150, 1, 1, true);
    ASSERT_EQ(CropPage(page, &ni, nullptr, 0, true), ERR_SUCCESS);
    EXPECT_EQ(status, SS_JPEGDOMAINCROP);
    const CropCall alone = croptest::CropPage(image, page, 150, false, kJpgCropQualityCode);
    EXPECT_EQ(+ni.OutImage.ImageWidth, static_cast<uint32_t>(alone.width));
    EXPECT_EQ(+ni.OutImage.ImageHeight, static_cast<uint32_t>(alone.height));
    EXPECT_EQ(+ni.OutImage.OutMode, 0x02);
}

// The real engine: pages at 300 dpi, grey and colour, straight and skewed
// 2.5 degrees, through the first call of JpegCrop (DeskewCrop) and of
// JpegCropCont (the continuous calls); the deskewed document comes out,
// and the JPEG output decodes to ImageWidth x ImageHeight within 30 dB of
// the raw output of the same call.
TEST(JpgCropEngineRoad, JpegOutputAgainstRawOutput)
{
    for (const int components : {1, 3}) {
        for (const double angle : {0.0, 2.5}) {
            Bytes stream = Encode(SmallScannerPage(components, 300, angle), 300);
            for (const bool cont : {false, true}) {
                SCOPED_TRACE(testing::Message() << components << " channels, " << angle << " deg, "
                                                << (cont ? "JpegCropCont" : "JpegCrop"));
                Bytes results[2];
                NIDATA nis[2];
                for (const bool jpegOut : {false, true}) {
                    NIDATA ni = PageRecord(components, 1, 1, 300, 1, 1, true);
                    ni.OutImage.Rotate = 1;
                    if (jpegOut)
                        AskJpeg(&ni);
                    void* out = nullptr;
                    uint32_t size = 0;
                    LF_STATUS status = 1;
                    int32_t stripHeight = 0;
                    const uint32_t srcSize = static_cast<uint32_t>(stream.size());
                    ASSERT_EQ(cont ? JpegCropCont(stream.data(), &out, &ni, &size, &status, srcSize,
                                                  nullptr, 0, 0, &stripHeight)
                                   : JpegCrop(stream.data(), &out, &ni, &size, &status, srcSize,
                                              &stripHeight),
                              ERR_SUCCESS);
                    EXPECT_EQ(status, SS_SUCCESS);
                    EXPECT_EQ(stripHeight, static_cast<int32_t>(ni.OutImage.ImageHeight));
                    ASSERT_NE(out, nullptr);
                    const size_t n = jpegOut ? size
                                             : static_cast<size_t>(ni.OutImage.ImageWidth) *
                                                   ni.OutImage.ImageHeight * components;
                    results[jpegOut].assign(static_cast<uint8_t*>(out),
                                            static_cast<uint8_t*>(out) + n);
                    nis[jpegOut] = ni;
                    FreeMemory(out);
                }
                const NIDATA& raw = nis[0];
                EXPECT_EQ(+raw.OutImage.ImageWidth, +nis[1].OutImage.ImageWidth);
                EXPECT_EQ(+raw.OutImage.ImageHeight, +nis[1].OutImage.ImageHeight);
                // The deskewed document, about 2.5 x 3 inches (the bounding box
                // of the skewed one would be 789 x 933).
                EXPECT_NEAR(+raw.OutImage.ImageWidth, 750.0, 12.0);
                EXPECT_NEAR(+raw.OutImage.ImageHeight, 900.0, 12.0);
                ExpectJpegNearRaw(results[1], OutputImage(raw, components, results[0]));
            }
        }
    }
}

// A side of two JFIF chunks with crop asked is decoded and cropped as one
// page: one strip of the output's height, within 30 dB of the raw output
// of the same road.
TEST(JpgCropEngineRoad, TwoChunkSideIsCroppedAsOnePage)
{
    const qtxtest::RawImage page = SmallScannerPage(3, 150, 2.5);
    // A taller second strip closes the first chunk.
    const int rows[2] = {192, page.height - 192};

    Bytes results[2];
    NIDATA nis[2];
    for (const bool jpegOut : {false, true}) {
        SCOPED_TRACE(jpegOut);
        int first = 0;
        for (const int n : rows) {
            Bytes strip = Encode(Slice(page, first, n), 150);
            NIDATA ni = PageRecord(3, page.width, n, 150, 3, 1, true);
            ASSERT_EQ(JpegCropCont(strip.data(), nullptr, &ni, nullptr, nullptr,
                                   static_cast<uint32_t>(strip.size()), nullptr, 0, 0, nullptr),
                      ERR_SUCCESS);
            first += n;
        }
        ASSERT_EQ(jpgCropSide(1)->nImageStripNum, 2);
        NIDATA ni = PageRecord(3, 1, 1, 150, 3, 1, true);
        ni.OutImage.Rotate = 1;
        if (jpegOut)
            AskJpeg(&ni);
        void* out = nullptr;
        uint32_t size = 0;
        LF_STATUS status = 1;
        int32_t stripHeight = 0;
        ASSERT_EQ(JpegCropCont(nullptr, &out, &ni, &size, &status, 0, nullptr, 0, 0, &stripHeight),
                  ERR_SUCCESS);
        EXPECT_EQ(status, SS_SUCCESS);
        EXPECT_EQ(stripHeight, static_cast<int32_t>(ni.OutImage.ImageHeight));
        EXPECT_EQ(+ni.InImage.Line, static_cast<uint32_t>(page.height));
        ASSERT_NE(out, nullptr);
        const size_t n =
            jpegOut ? size
                    : static_cast<size_t>(ni.OutImage.ImageWidth) * ni.OutImage.ImageHeight * 3;
        results[jpegOut].assign(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + n);
        nis[jpegOut] = ni;
        FreeMemory(out);
        NIDATA reset = PageRecord(3, 1, 1, 150, 3, 1, false);
        ASSERT_EQ(
            JpegCropCont(nullptr, nullptr, &reset, nullptr, nullptr, 0, nullptr, 0, 0, nullptr),
            ERR_SUCCESS);
    }
    EXPECT_NEAR(+nis[0].OutImage.ImageWidth, 375.0, 5.0);
    EXPECT_NEAR(+nis[0].OutImage.ImageHeight, 450.0, 5.0);
    EXPECT_EQ(+nis[0].OutImage.ImageWidth, +nis[1].OutImage.ImageWidth);
    EXPECT_EQ(+nis[0].OutImage.ImageHeight, +nis[1].OutImage.ImageHeight);
    ExpectJpegNearRaw(results[1], OutputImage(nis[0], 3, results[0]));
}
