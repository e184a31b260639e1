// The exported JpegCrop and JpegCropCont: the side each call works on, its
// reset, the whole page of a side's first call (and only of its first),
// strips collected and handed out (chunk by chunk, or through the
// JPEG-domain strips), and the resets after refusals and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "JpgCropTestSupport.h"
#include "frame/Public.h"
#include "interface/jpegcrop/JpgCropChain.h"
#include "interface/jpegcrop/JpgCropPipeline.h"
#include "lumenforge.h"

using namespace croptest;

namespace {

constexpr int kDpi = 200;
constexpr int kFront = 0;
constexpr int kRear = 1;

NIDATA StripRecord(const qtxtest::RawImage& strip, uint8_t scanType, uint16_t curPages, bool jpeg)
{
    NIDATA ni = lftest::MakePageRecord(static_cast<uint8_t>(8 * strip.components),
                                       static_cast<uint32_t>(strip.width),
                                       static_cast<uint32_t>(strip.height), kDpi);
    ni.InImage.ScanType = scanType;
    ni.InImage.CurPages = curPages;
    if (jpeg)
        ni.InImage.ScanMode |= kJpgScanModeJpeg;
    return ni;
}

struct CallResult {
    LF_MSG msg = 0;
    LF_STATUS status = 0;
    uint32_t jfifSize = 0;
    int32_t stripHeight = -1;
    NIDATA ni{};
    Bytes out;
};

// One JpegCropCont (or JpegCrop) call; src empty: no source; wantOutput:
// an output pointer (the output taken over as `bytes` or the JFIF size).
CallResult Call(bool cont, Bytes src, NIDATA ni, bool wantOutput, size_t bytes = 0)
{
    CallResult r;
    r.jfifSize = 99;
    void* out = nullptr;
    void* pSrc = src.empty() ? nullptr : src.data();
    const uint32_t size = static_cast<uint32_t>(src.size());
    r.msg = cont ? JpegCropCont(pSrc, wantOutput ? &out : nullptr, &ni, &r.jfifSize, &r.status,
                                size, nullptr, 0, 0, &r.stripHeight)
                 : JpegCrop(pSrc, wantOutput ? &out : nullptr, &ni, &r.jfifSize, &r.status, size,
                            &r.stripHeight);
    r.ni = ni;
    if (out != nullptr) {
        // Never past the block, whatever the call answered.
        const size_t n = std::min<uint64_t>(bytes != 0 ? bytes : r.jfifSize, MemoryUsableSize(out));
        r.out.assign(static_cast<uint8_t*>(out), static_cast<uint8_t*>(out) + n);
        FreeMemory(out);
    }
    return r;
}

// Both calls' counters and both sides back to the reset state.
void ResetAll()
{
    for (const uint8_t scanType : {1, 3}) {
        NIDATA ni = lftest::MakePageRecord();
        ni.InImage.ScanType = scanType;
        EXPECT_EQ(JpegCrop(nullptr, nullptr, &ni, nullptr, nullptr, 0, nullptr), ERR_SUCCESS);
        EXPECT_EQ(JpegCropCont(nullptr, nullptr, &ni, nullptr, nullptr, 0, nullptr, 0, 0, nullptr),
                  ERR_SUCCESS);
    }
}

const JPGCropSide& Side(int side)
{
    return *jpgCropSide(side);
}

class JpegCropCalls : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }

    const qtxtest::RawImage strip_ = qtxtest::DocumentPattern(96, 40, 1, 2);
};

}  // namespace

// ScanType 2 takes the front for odd pages and the rear for even ones; a
// call with a source and no output only appends, and writes size and strip
// height 0.
TEST_F(JpegCropCalls, DuplexPagesChooseTheSideAndAppendOnly)
{
    for (const uint16_t page : {4, 3}) {
        const CallResult r = Call(true, strip_.pixels, StripRecord(strip_, 2, page, false), false);
        EXPECT_EQ(r.msg, ERR_SUCCESS);
        EXPECT_EQ(r.status, SS_SUCCESS);
        EXPECT_EQ(r.jfifSize, 0u);
        EXPECT_EQ(r.stripHeight, 0);
    }
    EXPECT_EQ(Side(kRear).nImageHeight, strip_.height);
    EXPECT_EQ(Side(kFront).nImageHeight, strip_.height);
    Call(true, strip_.pixels, StripRecord(strip_, 2, 6, false), false);
    EXPECT_EQ(Side(kRear).nImageHeight, 2 * strip_.height);
    EXPECT_EQ(Side(kFront).nImageHeight, strip_.height);
}

// Both buffers absent: only the chosen side is reset, and its counter with
// it, so its next source call crops a whole page again.
TEST_F(JpegCropCalls, ResetCallClearsOnlyTheChosenSide)
{
    Call(true, strip_.pixels, StripRecord(strip_, 1, 1, false), false);
    Call(true, strip_.pixels, StripRecord(strip_, 3, 1, false), false);
    const CallResult reset = Call(true, {}, StripRecord(strip_, 3, 1, false), false);
    EXPECT_EQ(reset.msg, ERR_SUCCESS);
    EXPECT_EQ(reset.status, SS_SUCCESS);
    EXPECT_EQ(Side(kRear).pFirst, nullptr);
    EXPECT_EQ(Side(kFront).nImageHeight, strip_.height);

    const CallResult whole =
        Call(true, strip_.pixels, StripRecord(strip_, 3, 1, false), true, strip_.pixels.size());
    EXPECT_EQ(whole.msg, ERR_SUCCESS);
    EXPECT_EQ(whole.stripHeight, strip_.height);
    EXPECT_TRUE(whole.out == strip_.pixels);
    EXPECT_EQ(Side(kRear).pFirst, nullptr);
}

// A side's first call with source and output crops that page at once and
// leaves the side reset; the next such call is a first call again.
TEST_F(JpegCropCalls, FirstCallWithOutputIsAWholePage)
{
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        const CallResult r = Call(false, strip_.pixels, StripRecord(strip_, 1, 1, false), true,
                                  strip_.pixels.size());
        ASSERT_EQ(r.msg, ERR_SUCCESS);
        EXPECT_EQ(r.status, SS_SUCCESS);
        EXPECT_EQ(r.stripHeight, strip_.height);
        EXPECT_EQ(+r.ni.OutImage.OutMode, 0x02);
        EXPECT_TRUE(r.out == strip_.pixels);
        EXPECT_EQ(Side(kFront).pFirst, nullptr);
    }
}

// A later call that brings a strip and asks for output appends its strip
// and hands out the collected page: only a side's first source call is a
// whole page on its own.
TEST_F(JpegCropCalls, LaterCallWithSourceAndOutputAppendsFirst)
{
    for (const bool cont : {false, true}) {
        SCOPED_TRACE(cont ? "JpegCropCont" : "JpegCrop");
        ASSERT_EQ(Call(cont, strip_.pixels, StripRecord(strip_, 1, 1, false), false).msg,
                  ERR_SUCCESS);
        const CallResult r = Call(cont, strip_.pixels, StripRecord(strip_, 1, 1, false), true,
                                  2 * strip_.pixels.size());
        ASSERT_EQ(r.msg, ERR_SUCCESS);
        EXPECT_EQ(r.status, SS_SUCCESS);
        EXPECT_EQ(r.stripHeight, 2 * strip_.height);
        Bytes twice = strip_.pixels;
        twice.insert(twice.end(), strip_.pixels.begin(), strip_.pixels.end());
        EXPECT_TRUE(r.out == twice);
        ResetAll();
    }
}

// No side for ScanType 0 once crop or rotation is asked: refused, and the
// front side dropped; without them ScanType 0 collects on the front.
TEST_F(JpegCropCalls, ScanTypeZeroWithRotationIsRefused)
{
    Call(true, strip_.pixels, StripRecord(strip_, 1, 1, false), false);
    Call(true, strip_.pixels, StripRecord(strip_, 3, 1, false), false);
    NIDATA ni = StripRecord(strip_, 0, 1, false);
    ni.OutImage.Rotate = 1;
    const CallResult r = Call(true, strip_.pixels, ni, true);
    EXPECT_EQ(r.msg, ERR_NOTSUPPORT);
    EXPECT_EQ(r.status, SS_ILLEGALDATA);
    EXPECT_EQ(Side(kFront).pFirst, nullptr);
    EXPECT_EQ(Side(kRear).nImageHeight, strip_.height);

    Call(true, strip_.pixels, StripRecord(strip_, 0, 1, false), false);
    EXPECT_EQ(Side(kFront).nImageHeight, strip_.height);
}

// A refused append (a strip of another width) resets the side; the next
// source call with output is the side's first again.
TEST_F(JpegCropCalls, FailedAppendResetsTheSide)
{
    Call(true, strip_.pixels, StripRecord(strip_, 1, 1, false), false);
    const qtxtest::RawImage wider = qtxtest::DocumentPattern(100, 40, 1, 2);
    const CallResult r = Call(true, wider.pixels, StripRecord(wider, 1, 1, false), false);
    EXPECT_EQ(r.msg, ERR_BADVALUE);
    EXPECT_EQ(r.status, SS_ILLEGALDATA);
    EXPECT_EQ(Side(kFront).pFirst, nullptr);

    const CallResult whole =
        Call(true, wider.pixels, StripRecord(wider, 1, 1, false), true, wider.pixels.size());
    EXPECT_EQ(whole.msg, ERR_SUCCESS);
    EXPECT_TRUE(whole.out == wider.pixels);
}

// No NIDATA: refused, and the front side dropped.
TEST_F(JpegCropCalls, MissingNidataResetsTheFront)
{
    Call(true, strip_.pixels, StripRecord(strip_, 1, 1, false), false);
    Bytes src = strip_.pixels;
    LF_STATUS status = 0;
    EXPECT_EQ(JpegCrop(src.data(), nullptr, nullptr, nullptr, &status, 0, nullptr), ERR_BADVALUE);
    EXPECT_EQ(status, SS_BADNIDATA);
    EXPECT_EQ(Side(kFront).pFirst, nullptr);
}

class JpegCropHandOut : public JpegCropCalls {
protected:
    // A page of three JPEG strips of 64, 128 and 256 rows: each taller strip
    // closes the chunk before it, so the side holds three chunks.
    void CollectThreeChunks()
    {
        int first = 0;
        for (const int rows : kRows) {
            const Bytes stream = Encode(Slice(page_, first, rows), kDpi);
            ASSERT_GE(stream.size(), 2048u);
            NIDATA ni = StripRecord(Slice(page_, first, rows), 1, 1, true);
            ASSERT_EQ(Call(true, stream, ni, false).msg, ERR_SUCCESS);
            first += rows;
        }
        ASSERT_EQ(Side(kFront).nImageStripNum, 3);
        ASSERT_EQ(Side(kFront).nIsJpeg, 1);
    }

    static constexpr int kRows[3] = {64, 128, 256};
    const qtxtest::RawImage page_ = qtxtest::DocumentPattern(320, 448, 1, 4);
};

constexpr int JpegCropHandOut::kRows[3];

// Without crop, JPEG in and out at quality code 255: the chunks go out
// unchanged, -1036 while rows remain and 0 with the last; a further call
// without reset is refused and resets the side.
TEST_F(JpegCropHandOut, ThreeChunksGoOutUnchanged)
{
    CollectThreeChunks();
    NIDATA ask = StripRecord(page_, 1, 1, false);
    ask.OutImage.Gray.Compression = 2;
    ask.OutImage.Gray.JPEGQuality = 255;
    int first = 0;
    for (int strip = 0; strip < 3; ++strip) {
        SCOPED_TRACE(strip);
        const CallResult r = Call(true, {}, ask, true);
        ASSERT_EQ(r.msg, ERR_SUCCESS);
        EXPECT_EQ(r.status, strip < 2 ? SS_MORESTRIPS : SS_SUCCESS);
        EXPECT_EQ(r.stripHeight, kRows[strip]);
        EXPECT_EQ(+r.ni.OutImage.OutMode, 0x82);
        EXPECT_EQ(+r.ni.OutImage.ImageWidth, 320u);
        EXPECT_EQ(+r.ni.OutImage.ImageHeight, 448u);
        EXPECT_EQ(+r.ni.InImage.Line, 448u) << "InImage describes the collected page";
        const qtxtest::JpegDecodeResult d = qtxtest::DecodeJpeg(r.out);
        ASSERT_TRUE(d.ok) << d.error;
        EXPECT_EQ(d.warnings, 0);
        EXPECT_EQ(d.image.height, kRows[strip]);
        EXPECT_GE(qtxtest::Psnr(d.image, Slice(page_, first, kRows[strip])), 30.0);
        first += kRows[strip];
    }
    const CallResult after = Call(true, {}, ask, true);
    EXPECT_EQ(after.msg, ERR_BADVALUE);
    EXPECT_EQ(after.status, SS_ILLEGALDATA);
    EXPECT_EQ(Side(kFront).pFirst, nullptr);
}

// Raw output from a JPEG side: the JPEG-domain strips, one chunk each,
// together the page.
TEST_F(JpegCropHandOut, JpegSideOutAsRawStrips)
{
    CollectThreeChunks();
    const NIDATA ask = StripRecord(page_, 1, 1, false);
    qtxtest::RawImage joined = page_;
    joined.pixels.clear();
    for (int strip = 0; strip < 3; ++strip) {
        SCOPED_TRACE(strip);
        const CallResult r = Call(true, {}, ask, true, static_cast<size_t>(kRows[strip]) * 320);
        ASSERT_EQ(r.msg, ERR_SUCCESS);
        EXPECT_EQ(r.status, strip < 2 ? SS_MORESTRIPS : SS_SUCCESS);
        EXPECT_EQ(r.stripHeight, kRows[strip]);
        EXPECT_EQ(+r.ni.OutImage.OutMode, 0x02);
        joined.pixels.insert(joined.pixels.end(), r.out.begin(), r.out.end());
    }
    EXPECT_GE(qtxtest::Psnr(joined, page_), 30.0);
}

// A side of one raw chunk is cropped as a page: here copied whole.
TEST_F(JpegCropCalls, OneChunkSideIsCroppedAsAPage)
{
    Call(true, strip_.pixels, StripRecord(strip_, 1, 1, false), false);
    Call(true, strip_.pixels, StripRecord(strip_, 1, 1, false), false);
    ASSERT_EQ(Side(kFront).nImageStripNum, 1);
    NIDATA ask = StripRecord(strip_, 1, 1, false);
    ask.InImage.Line = 1;  // the side, not the caller, describes the page
    const CallResult r = Call(true, {}, ask, true, 2 * strip_.pixels.size());
    ASSERT_EQ(r.msg, ERR_SUCCESS);
    EXPECT_EQ(r.status, SS_SUCCESS);
    EXPECT_EQ(r.stripHeight, 2 * strip_.height);
    EXPECT_TRUE(Bytes(r.out.begin(), r.out.begin() + strip_.pixels.size()) == strip_.pixels);
    EXPECT_TRUE(Bytes(r.out.begin() + strip_.pixels.size(), r.out.end()) == strip_.pixels);
}
