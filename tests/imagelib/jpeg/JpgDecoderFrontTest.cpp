// The decoder front: strip protocol, result codes, allocation and the
// kept state.
#include <gtest/gtest.h>
#include <malloc.h>
#include <cstdlib>

#include "AllocatorHooks.h"
#include "JpgTestSupport.h"
#include "jpeg/JpgDecoderFront.h"
#include "jpeg/JpgDecoderState.h"

using namespace jpgtest;

namespace {

// The outputs of one jpgDecoder call.
struct Call {
    int32_t msg, status, bits, width, height, bpl, xRes, yRes;
    // Passed to jpgDecoder as its block pointer: Decode seeds it with the caller's value, and the
    // call stores the block it allocates.
    uint8_t *image;
};

// posY is the first line of the strip and lines its height; 0 lines asks for the whole page.
Call Decode(const Bytes &stream, int32_t posY, int32_t lines, uint8_t *image = nullptr)
{
    Call c{};
    c.image = image;
    c.msg = jpgDecoder(stream.data(), &c.image, static_cast<uint32_t>(stream.size()), posY, lines, &c.bits,
                       &c.width, &c.height, &c.bpl, &c.xRes, &c.yRes, &c.status);
    return c;
}

// Uses glibc's malloc_usable_size, which may exceed the size asked for, so it can only bound a
// block from below.
size_t BlockSize(const void *p)
{
    return malloc_usable_size(const_cast<void *>(p));
}

}  // namespace

TEST(JpgDecoderFront, WholeColourPageAndNoStateLeft)
{
    const Bytes stream = EncodePattern(50, 30, 3, 85, 2, 1);
    const Call c = Decode(stream, 0, 0);
    ASSERT_EQ(c.msg, 0);
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.bits, 24);
    // 50 pixels times 3 channels.
    EXPECT_EQ(c.bpl, 150);
    EXPECT_EQ(c.width, 50);
    EXPECT_EQ(c.height, 30);
    // A whole-page call keeps no decoder state for later strips.
    EXPECT_FALSE(jpgHasDecoderState());
    const qtxtest::RawImage expected = OracleExpected(stream);
    EXPECT_TRUE(std::equal(expected.pixels.begin(), expected.pixels.end(), c.image));
    FreeMemory(c.image);
    // More lines than the page asks for the whole page too.
    const Call more = Decode(stream, 0, 64);
    ASSERT_EQ(more.msg, 0);
    EXPECT_TRUE(std::equal(expected.pixels.begin(), expected.pixels.end(), more.image));
    FreeMemory(more.image);
}

TEST(JpgDecoderFront, StripsOf16LinesEqualTheWholePage)
{
    const struct {
        int components, h, v, interval, rows;
    } layouts[] = {{3, 2, 2, 0, 0}, {3, 2, 1, 0, 1}, {3, 1, 2, 7, 0}, {1, 1, 1, 0, 2}, {1, 1, 1, 5, 0}};
    for (const auto &l : layouts) {
        const Bytes stream = EncodePattern(77, 100, l.components, 80, l.h, l.v, l.interval, l.rows);
        const Decoded whole = DecodeWhole(stream);
        ASSERT_EQ(whole.msg, 0);
        // Strips of 16 and of 32 lines, joined, must equal the whole decode byte for byte in each
        // sampling and restart layout.
        const Decoded strips = DecodeInStrips(stream, 16);
        ASSERT_EQ(strips.msg, 0);
        EXPECT_EQ(strips.pixels, whole.pixels) << l.components << " " << l.h << "x" << l.v << " " << l.interval;
        const Decoded strips32 = DecodeInStrips(stream, 32);
        EXPECT_EQ(strips32.pixels, whole.pixels);
        EXPECT_FALSE(jpgHasDecoderState());
    }
}

TEST(JpgDecoderFront, LastStripGetsAFullStripBlockAndReleasesTheState)
{
    const Bytes stream = EncodePattern(40, 100, 1, 80);
    const Decoded whole = DecodeWhole(stream);
    for (int y = 0; y < 96; y += 16) {
        Call c = Decode(stream, y, 16);
        ASSERT_EQ(c.msg, 0) << y;
        EXPECT_TRUE(jpgHasDecoderState());
        FreeMemory(c.image);
    }
    Call last = Decode(stream, 96, 16);
    ASSERT_EQ(last.msg, 0);
    EXPECT_GE(BlockSize(last.image), 16u * 40u);
    // Compares the 4 remaining rows, starting at offset 96 times 40.
    EXPECT_TRUE(std::equal(whole.pixels.begin() + 96 * 40, whole.pixels.end(), last.image));
    EXPECT_FALSE(jpgHasDecoderState());
    FreeMemory(last.image);
    // After the page: a strip inside it has no state (-4000/-1007), one at
    // or past its end answers success and allocates nothing.
    Call after = Decode(stream, 16, 16);
    EXPECT_EQ(after.msg, ERR_UNKNOWN);
    EXPECT_EQ(after.status, SS_ILLEGALDATA);
    EXPECT_EQ(after.image, nullptr);
    EXPECT_EQ(after.height, 100) << "the geometry stays";
    Call beyond = Decode(stream, 100, 16);
    EXPECT_EQ(beyond.msg, 0);
    EXPECT_EQ(beyond.status, 0);
    EXPECT_EQ(beyond.image, nullptr);
}

TEST(JpgDecoderFront, StripProtocolErrors)
{
    const Bytes stream = EncodePattern(40, 100, 3, 80, 2, 2);
    // A strip without a page started (the last line-0 call failed, so no
    // geometry is kept).
    {
        // A stream of only SOI and EOI fails its parse, so no geometry is kept.
        Call none = Decode(Bytes{0xFF, 0xD8, 0xFF, 0xD9}, 0, 0);
        ASSERT_NE(none.msg, 0);
        Call c = Decode(stream, 16, 16);
        EXPECT_EQ(c.msg, ERR_ILLEGALDATA);
        EXPECT_EQ(c.status, SS_PROCESSFAIL);
        EXPECT_EQ(c.image, nullptr);
    }
    // 24 lines at line 0 of a taller page, and the whole page asked at line 32.
    {
        Call c = Decode(stream, 0, 24);
        EXPECT_EQ(c.msg, ERR_BADVALUE);
        EXPECT_EQ(c.status, SS_ILLEGALDATA);
        EXPECT_FALSE(jpgHasDecoderState());
        Call first = Decode(stream, 0, 16);
        ASSERT_EQ(first.msg, 0);
        FreeMemory(first.image);
        Call whole = Decode(stream, 16, 0);
        EXPECT_EQ(whole.msg, ERR_BADVALUE);
        EXPECT_EQ(whole.status, SS_ILLEGALDATA);
        EXPECT_FALSE(jpgHasDecoderState()) << "a failure drops the state";
    }
    // Strips out of sequence: skipping ahead or repeating.
    for (const int32_t wrong : {32, 48, 8}) {
        Call first = Decode(stream, 0, 16);
        ASSERT_EQ(first.msg, 0);
        FreeMemory(first.image);
        Call c = Decode(stream, wrong, 16);
        EXPECT_EQ(c.msg, ERR_ILLEGALDATA) << wrong;
        EXPECT_EQ(c.status, SS_PROCESSFAIL) << wrong;
        EXPECT_EQ(c.image, nullptr);
        EXPECT_FALSE(jpgHasDecoderState());
    }
    // A last strip of 24 lines at 80 of 100 is fine.
    const Decoded whole = DecodeWhole(stream);
    for (int y = 0; y < 80; y += 16) {
        Call c = Decode(stream, y, 16);
        ASSERT_EQ(c.msg, 0);
        FreeMemory(c.image);
    }
    Call last = Decode(stream, 80, 24);
    ASSERT_EQ(last.msg, 0);
    // 120 bytes per line (40 pixels times 3 channels), so the last 20 rows start at 80 times 120.
    EXPECT_TRUE(std::equal(whole.pixels.begin() + 80 * 120, whole.pixels.end(), last.image));
    FreeMemory(last.image);
}

TEST(JpgDecoderFront, ArgumentChecks)
{
    const Bytes stream = EncodePattern(16, 16, 1, 80);
    int32_t v[6];
    int32_t status = 1;
    uint8_t *image = nullptr;
    const auto call = [&](const uint8_t *src, uint8_t **pImage, uint32_t size, int32_t y, int32_t lines,
                          int32_t *pWidth, int32_t *pStatus) {
        return jpgDecoder(src, pImage, size, y, lines, &v[0], pWidth, &v[2], &v[3], &v[4], &v[5], pStatus);
    };
    // With no status pointer the call still answers ERR_BADVALUE.
    EXPECT_EQ(call(stream.data(), &image, 100, 0, 0, &v[1], nullptr), ERR_BADVALUE);
    struct Case {
        const uint8_t *src;
        uint8_t **pImage;
        uint32_t size;
        int32_t y, lines;
        int32_t *pWidth;
        LF_MSG msg;
        LF_STATUS status;
    } cases[] = {
        {stream.data(), nullptr, 100, 0, 0, &v[1], ERR_BADVALUE, SS_BADNIDATA},
        {nullptr, &image, 100, 0, 0, &v[1], ERR_BADVALUE, SS_BADNIDATA},
        {stream.data(), &image, 100, 0, 0, nullptr, ERR_BADVALUE, SS_BADNIDATA},
        {stream.data(), &image, 100, -16, 16, &v[1], ERR_BADVALUE, SS_ILLEGALDATA},
        {stream.data(), &image, 0, 0, 0, &v[1], ERR_BADVALUE, SS_ILLEGALDATA},
        {stream.data(), &image, 100, 0, -16, &v[1], ERR_BADVALUE, SS_ILLEGALDATA},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(call(c.src, c.pImage, c.size, c.y, c.lines, c.pWidth, &status), c.msg);
        EXPECT_EQ(status, c.status);
        // No case allocates a block, so image stays null throughout.
        EXPECT_EQ(image, nullptr);
    }
}

TEST(JpgDecoderFront, DamagedAndUnsupportedStreams)
{
    const Bytes good = EncodePattern(64, 64, 3, 80, 2, 2, 2);
    // Scan data broken after the header: the block this call took is freed.
    Bytes damaged = good;
    const size_t sos = FindMarker(good, 0xDA);
    // Every byte pair from 20 bytes past the SOS marker to the end becomes a stuffed FF 00.
    for (size_t i = sos + 20; i + 3 < damaged.size(); i += 2) {
        damaged[i] = 0xFF;  // stuffed 0xFF bytes: no DC code is all ones
        damaged[i + 1] = 0x00;
    }
    Call d = Decode(damaged, 0, 0);
    EXPECT_EQ(d.msg, ERR_ILLEGALDATA);
    EXPECT_EQ(d.status, SS_ILLEGALDATA);
    EXPECT_EQ(d.image, nullptr);
    EXPECT_FALSE(jpgHasDecoderState());
    // The header is parsed before the scan fails, so the width is already written.
    EXPECT_EQ(d.width, 64) << "the header parsed";

    // Progressive and 12-bit streams are refused by the header parse.
    Bytes progressive = good;
    // The SOF0 marker code becomes SOF2 (progressive).
    progressive[FindMarker(good, 0xC0) + 1] = 0xC2;
    Call p = Decode(progressive, 0, 0);
    EXPECT_EQ(p.msg, ERR_NOTSUPPORT);
    EXPECT_EQ(p.status, SS_ILLEGALDATA);
    // The header is refused before any geometry is written.
    EXPECT_EQ(p.width, 0);
    Bytes twelve = good;
    // The SOF precision byte becomes 12 bits.
    twelve[FindMarker(good, 0xC0) + 4] = 12;
    EXPECT_EQ(Decode(twelve, 0, 0).msg, ERR_NOTSUPPORT);

    // Fewer MCUs than the frame needs: cut at a restart boundary, or a
    // frame taller than its data.
    const size_t lastRst = [&] {
        size_t at = 0;
        for (size_t i = sos; i + 1 < good.size(); ++i)
            if (good[i] == 0xFF && good[i + 1] >= 0xD0 && good[i + 1] <= 0xD7)
                at = i;
        return at;
    }();
    ASSERT_NE(lastRst, 0u);
    // The stream is cut just before that marker and closed with EOI, so the data of at least one
    // restart interval is missing.
    Bytes cut(good.begin(), good.begin() + static_cast<long>(lastRst));
    cut.push_back(0xFF);
    cut.push_back(0xD9);
    Call c = Decode(cut, 0, 0);
    EXPECT_EQ(c.msg, ERR_ILLEGALDATA);
    EXPECT_EQ(c.status, SS_ILLEGALDATA);
    EXPECT_EQ(c.image, nullptr);
    for (const bool restart : {false, true}) {
        // The stream without a restart interval covers the case where no restart marker can end
        // the data early.
        Bytes tall = restart ? good : EncodePattern(64, 64, 3, 80, 2, 2);
        // The high byte of the frame height.
        tall[FindMarker(tall, 0xC0) + 5] = 1;  // 64 -> 320 lines
        Call t = Decode(tall, 0, 0);
        EXPECT_EQ(t.msg, ERR_ILLEGALDATA) << restart;
        EXPECT_EQ(t.image, nullptr);
        EXPECT_FALSE(jpgHasDecoderState());
    }
}

TEST(JpgDecoderFront, HeaderOnly)
{
    const Bytes stream = EncodePattern(611, 437, 3, 80, 2, 1, 0, 1);
    int32_t bits, width, height, xRes, yRes, mcus, strips, stripMcus, mcuW, mcuH, status;
    ASSERT_EQ(jpgGetJFIFImageInfo(stream.data(), static_cast<uint32_t>(stream.size()), &bits, &width, &height, &xRes,
                                  &yRes, &mcus, &strips, &stripMcus, &mcuW, &mcuH, &status),
              0);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(bits, 24);
    EXPECT_EQ(width, 611);
    EXPECT_EQ(height, 437);
    EXPECT_EQ(mcuW, 16);
    EXPECT_EQ(mcuH, 8);
    // 2x1 sampling gives 16 x 8 MCUs: 611 / 16 rounds up to 39 per row and 437 / 8 rounds up to 55
    // rows.
    EXPECT_EQ(mcus, 39 * 55);
    EXPECT_EQ(stripMcus, 39);  // one MCU row per restart interval
    EXPECT_EQ(strips, 55);
    EXPECT_FALSE(jpgHasDecoderState());
    // Only the header is needed, and a failure writes zeros.
    EXPECT_EQ(jpgGetJFIFImageInfo(stream.data(), static_cast<uint32_t>(FindMarker(stream, 0xDA)), &bits, &width, &height, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, &status),
              0);
    // 20 bytes end inside the header; the failure writes 0 to the outputs, as the width check
    // shows.
    EXPECT_EQ(jpgGetJFIFImageInfo(stream.data(), 20, &bits, &width, &height, &xRes, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, &status),
              ERR_ILLEGALDATA);
    EXPECT_EQ(status, SS_ILLEGALDATA);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(jpgGetJFIFImageInfo(nullptr, 20, &bits, &width, &height, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, &status),
              ERR_BADVALUE);
    EXPECT_EQ(status, SS_BADNIDATA);
    EXPECT_EQ(jpgGetJFIFImageInfo(stream.data(), 0, &bits, &width, &height, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, &status),
              ERR_BADVALUE);
    EXPECT_EQ(status, SS_ILLEGALDATA);
}

TEST(JpgDecoderState, StripsAfterSkippedStripsDecodeTheirLines)
{
    // Restart intervals that do and do not line up with the strips, and
    // none at all: skipped MCUs are decoded and thrown away.
    for (const int interval : {0, 5, 8}) {
        // A grey 64 x 96 page with 1x1 sampling, so MCU rows are 8 lines high.
        const Bytes stream = EncodePattern(64, 96, 1, 80, 1, 1, interval);
        const Decoded whole = DecodeWhole(stream);
        int32_t bits, width, height;
        // false loads the header and keeps the decoder state for the strip calls that follow.
        ASSERT_EQ(LFJPGWriteJFIF(stream.data(), static_cast<uint32_t>(stream.size()), false, &bits, &width, &height,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
                  JPGMsg_Ok);
        std::vector<uint8_t> strip(64 * 16);
        ASSERT_EQ(LFJPGJpegDecoderStrip(strip.data(), 48, 16, 64), JPGMsg_Ok) << interval;
        EXPECT_TRUE(std::equal(strip.begin(), strip.end(), whole.pixels.begin() + 48 * 64)) << interval;
        if (interval != 0) {
            // Earlier segments nobody read yet still decode ...
            ASSERT_EQ(LFJPGJpegDecoderStrip(strip.data(), 16, 16, 64), JPGMsg_Ok) << interval;
            EXPECT_TRUE(std::equal(strip.begin(), strip.end(), whole.pixels.begin() + 16 * 64)) << interval;
        }
        // ... but MCUs already read cannot be read again.
        EXPECT_EQ(LFJPGJpegDecoderStrip(strip.data(), 48, 16, 64), JPGMsg_WrongSequence) << interval;
        EXPECT_FALSE(jpgHasDecoderState());
    }
}

TEST(JpgDecoderState, StripArgumentChecks)
{
    const Bytes stream = EncodePattern(32, 40, 3, 80, 2, 2);
    std::vector<uint8_t> out(96 * 40);
    // The decoder is reset first, so the first strip call meets no state.
    LFJPGResetJpegDecoder();
    EXPECT_EQ(LFJPGJpegDecoderStrip(out.data(), 0, 16, 96), JPGMsg_WrongSequence) << "no state";
    struct Case {
        uint8_t *buffer;
        int32_t y, lines, bpl, code;
    } cases[] = {
        {nullptr, 0, 16, 96, JPGMsg_BadParameter},
        {out.data(), 0, 16, 95, JPGMsg_BadParameter},
        {out.data(), -16, 16, 96, JPGMsg_BadParameter},
        {out.data(), 40, 16, 96, JPGMsg_BadParameter},
        {out.data(), 0, 41, 96, JPGMsg_BadParameter},
        {out.data(), 0, 8, 96, JPGMsg_BadParameter},   // not a multiple of 16
        {out.data(), 8, 16, 96, JPGMsg_BadParameter},  // inside an MCU row
        {out.data(), 0, 40, 96, JPGMsg_Ok},
    };
    int32_t bits, width, height;
    for (const Case &c : cases) {
        // The header is loaded again before each case, since each strip call, failed or final,
        // leaves no state.
        ASSERT_EQ(LFJPGWriteJFIF(stream.data(), static_cast<uint32_t>(stream.size()), false, &bits, &width, &height,
                                 nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr),
                  JPGMsg_Ok);
        EXPECT_EQ(LFJPGJpegDecoderStrip(c.buffer, c.y, c.lines, c.bpl), c.code) << c.y << " " << c.lines;
        EXPECT_FALSE(jpgHasDecoderState());
    }
    EXPECT_EQ(LFJPGWriteJFIF(nullptr, 10, false, &bits, &width, &height, nullptr, nullptr, nullptr, nullptr, nullptr,
                             nullptr, nullptr),
              JPGMsg_BadParameter);
    // The whole-page decoder is refused because no header is loaded.
    EXPECT_EQ(LFJPGJpegDecoder(out.data(), 96), JPGMsg_WrongSequence);
}

TEST(JpgDecoderFront, EveryFailedAllocationIsReportedAndLeavesNothing)
{
    using lftest::AllocatorHooks;
    const Bytes stream = EncodePattern(100, 60, 3, 80, 2, 2, 3);
    lftest::ScopedAllocatorHooks hooks;
    ASSERT_TRUE(hooks.installed());
    int failures = 0;
    for (int n = 1;; ++n) {
        // The nth allocation fails; n grows until a decode needs no more than n - 1 allocations
        // and succeeds.
        AllocatorHooks::FailRequest(n);
        Call c = Decode(stream, 0, 0);
        if (c.msg == 0) {
            FreeMemory(c.image);
            EXPECT_EQ(AllocatorHooks::LiveBlocks(), 0u);
            break;
        }
        ++failures;
        EXPECT_EQ(c.msg, ERR_LOWMEMORY) << n;
        EXPECT_EQ(c.status, SS_LOWMEMORY) << n;
        EXPECT_EQ(c.image, nullptr);
        // Every failure must report low memory and leave no live block.
        EXPECT_EQ(AllocatorHooks::LiveBlocks(), 0u) << "blocks left after failing request " << n;
        ASSERT_LT(n, 10000);
    }
    // More than five failing requests show the decode allocates at several points.
    EXPECT_GT(failures, 5);
}

TEST(JpgDecoderFront, OutputLargerThan32BitsIsLowMemory)
{
    Bytes stream = EncodePattern(16, 16, 3, 80);
    const size_t sof = FindMarker(stream, 0xC0);
    for (int i = 5; i <= 8; ++i)
        stream[sof + i] = 0xFF;  // 65535 x 65535 colour
    Call c = Decode(stream, 0, 0);
    EXPECT_EQ(c.msg, ERR_LOWMEMORY);
    EXPECT_EQ(c.status, SS_LOWMEMORY);
    EXPECT_EQ(c.image, nullptr);
    // The stride 65535 times 3 = 196605 is still reported, but 196605 times 65535 rows, about 12.9
    // billion bytes, exceeds 32 bits.
    EXPECT_EQ(c.bpl, 65535 * 3);
}
