// The JPEG crop's collecting half: strips appended to a side as raw rows or
// as restart intervals of JFIF chunks, the 32-inch switch, the strip checks,
// failures and growth, and the side resets of start-up and shut-down.
// Every chunk built here is read back by libjpeg.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "AllocationMeter.h"
#include "AllocatorHooks.h"
#include "JpegStrips.h"
#include "JpegSurgery.h"
#include "JpgCropTestSupport.h"
#include "interface/jpegcrop/JpgCropChain.h"
#include "jpeg/JpgEncoderFront.h"
#include "jpeg/JpgQualityCode.h"

using namespace croptest;

namespace {

constexpr int kFront = 0;

LF_MSG AppendJpeg(const Bytes& strip, LF_STATUS* pStatus)
{
    return jpgLFSetInput(kFront, 1, strip.data(), static_cast<uint32_t>(strip.size()), 0, 0, 0, 0,
                         0, 0, pStatus);
}

LF_MSG AppendRaw(const uint8_t* rows, int bits, int width, int height, int stride, int dpi,
                 LF_STATUS* pStatus)
{
    return jpgLFSetInput(kFront, 0, rows, 0, bits, width, height, stride, dpi, dpi, pStatus);
}

std::vector<const JPGCropNode*> Chunks(const JPGCropSide& side)
{
    std::vector<const JPGCropNode*> chunks;
    for (const JPGCropNode* n = side.pFirst; n != nullptr; n = n->pNext)
        chunks.push_back(n);
    return chunks;
}

Bytes ChunkBytes(const JPGCropNode* n)
{
    return Bytes(n->pMemory, n->pMemory + n->nImageSize);
}

// The side's chunks through libjpeg, joined: each must decode cleanly to its
// rows at the side's width.
qtxtest::RawImage DecodeSide(const JPGCropSide& side)
{
    qtxtest::RawImage all;
    all.width = side.nImageWidth;
    all.components = side.nChannels;
    for (const JPGCropNode* n : Chunks(side)) {
        const qtxtest::JpegDecodeResult r = qtxtest::DecodeJpeg(ChunkBytes(n));
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.warnings, 0);
        EXPECT_EQ(r.image.height, n->nLines);
        EXPECT_EQ(r.image.width, side.nImageWidth);
        all.pixels.insert(all.pixels.end(), r.image.pixels.begin(), r.image.pixels.end());
        all.height += r.image.height;
    }
    return all;
}

// Restart markers of a stream's entropy-coded data, in order (0..7), and
// the EOI markers of the whole stream.
std::vector<int> RestartMarkers(const Bytes& stream)
{
    const Bytes data = qtxtest::EntropyData(stream);
    std::vector<int> markers;
    for (size_t i = 0; i + 1 < data.size(); ++i)
        if (data[i] == 0xFF && data[i + 1] >= 0xD0 && data[i + 1] <= 0xD7)
            markers.push_back(data[i + 1] - 0xD0);
    return markers;
}

int EoiCount(const Bytes& stream)
{
    int count = 0;
    for (size_t i = 0; i + 1 < stream.size(); ++i)
        count += stream[i] == 0xFF && stream[i + 1] == 0xD9;
    return count;
}

class JpgCropAppend : public ::testing::Test {
protected:
    void SetUp() override { jpgLFReset(kFront); }
    void TearDown() override { jpgLFReset(kFront); }
    const JPGCropSide& side() const { return jpgCrop[kFront]; }
};

}  // namespace

TEST_F(JpgCropAppend, EqualJpegStripsShareAChunkAsRestartIntervals)
{
    const qtxtest::RawImage page = qtxtest::DocumentPattern(96, 16 * 10 + 32 * 2 + 16, 3, 5);
    std::vector<Bytes> strips;
    for (int y = 0; y < 160; y += 16)
        strips.push_back(Encode(Slice(page, y, 16)));
    strips.push_back(Encode(Slice(page, 160, 32)));
    strips.push_back(Encode(Slice(page, 192, 32)));
    strips.push_back(Encode(Slice(page, 224, 16)));
    LF_STATUS status = 1;
    for (size_t i = 0; i < strips.size(); ++i) {
        ASSERT_EQ(AppendJpeg(strips[i], &status), ERR_SUCCESS) << i;
        EXPECT_EQ(status, SS_SUCCESS);
    }
    EXPECT_EQ(side().nIsJpeg, 1);
    EXPECT_EQ(side().nImageHeight, 240);
    EXPECT_EQ(side().nImageWidthStep, 96 * 3);
    const std::vector<const JPGCropNode*> chunks = Chunks(side());
    ASSERT_EQ(chunks.size(), 2u);  // the taller strip opened the second
    EXPECT_EQ(side().nImageStripNum, 2);
    EXPECT_EQ(chunks[0]->nLines, 160);
    EXPECT_EQ(chunks[0]->nStripCount, 10);
    EXPECT_EQ(chunks[0]->nIsClosed, 1);
    EXPECT_EQ(chunks[1]->nLines, 80);
    EXPECT_EQ(chunks[1]->nIsClosed, 1);  // closed by the shorter last strip

    const Bytes first = ChunkBytes(chunks[0]);
    EXPECT_EQ(first[chunks[0]->nHeightOffset] * 256 + first[chunks[0]->nHeightOffset + 1], 160);
    EXPECT_EQ(RestartMarkers(first), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 0}));
    EXPECT_EQ(EoiCount(first), 1);
    EXPECT_EQ(RestartMarkers(ChunkBytes(chunks[1])), (std::vector<int>{0, 1}));

    // Each restart interval decodes as its strip alone does.
    qtxtest::RawImage expected;
    for (const Bytes& strip : strips) {
        const qtxtest::JpegDecodeResult r = qtxtest::DecodeJpeg(strip);
        ASSERT_TRUE(r.ok);
        expected.pixels.insert(expected.pixels.end(), r.image.pixels.begin(), r.image.pixels.end());
    }
    EXPECT_TRUE(DecodeSide(side()).pixels == expected.pixels);
}

TEST_F(JpgCropAppend, StripChecks)
{
    // A blank 16-row strip of the crop's own code is short, and taken.
    const Bytes blank = Encode(qtxtest::RawImage{64, 16, 1, Bytes(64 * 16, 230)});
    ASSERT_LT(blank.size(), 2048u);
    LF_STATUS status = 1;
    EXPECT_EQ(AppendJpeg(blank, &status), ERR_SUCCESS);
    EXPECT_EQ(status, SS_SUCCESS);
    jpgLFReset(kFront);

    // A stream that ends before its SOS.
    const qtxtest::JpegStream header(
        blank.begin(), blank.begin() + static_cast<ptrdiff_t>(qtxtest::FindMarker(blank, 0xDA)));
    EXPECT_EQ(AppendJpeg(header, &status), ERR_NOTSUPPORT);
    EXPECT_EQ(status, SS_ILLEGALDATA);
    EXPECT_EQ(jpgLFSetInput(kFront, 1, nullptr, 10, 8, 1, 1, 1, 1, 1, &status),
              ERR_ILLEGALINPUTBUFFER);
    EXPECT_EQ(status, SS_ILLEGALINPUTBUFFER);

    // A strip with its own restart interval whose last marker lies in its
    // last 64 bytes keeps its last interval.
    const qtxtest::RawImage picture = qtxtest::DocumentPattern(120, 48, 3, 9);
    qtxtest::JpegEncodeOptions options;
    options.restart_interval = 4;
    const qtxtest::LateRestartStrip late = qtxtest::EncodeWithLateRestart(picture, options);
    ASSERT_GE(late.lastMarker + qtxtest::kLateRestartTail, late.stream.size());
    ASSERT_EQ(AppendJpeg(late.stream, &status), ERR_SUCCESS);
    EXPECT_TRUE(DecodeSide(side()).pixels == qtxtest::DecodeJpeg(late.stream).image.pixels);
    jpgLFReset(kFront);

    // An Exif thumbnail with its own SOF0 and SOS inside APP1: the real
    // ones are found, for two strips in one chunk.
    const Bytes thumbnail = Encode(qtxtest::RawImage{16, 16, 3, Bytes(16 * 16 * 3, 90)});
    const qtxtest::RawImage page = qtxtest::DocumentPattern(64, 32, 3, 3);
    const Bytes strips[2] = {qtxtest::WithThumbnail(Encode(Slice(page, 0, 16)), thumbnail),
                             qtxtest::WithThumbnail(Encode(Slice(page, 16, 16)), thumbnail)};
    ASSERT_LT(qtxtest::FindMarker(strips[0], 0xDA), 2048u);
    for (const Bytes& strip : strips)
        ASSERT_EQ(AppendJpeg(strip, &status), ERR_SUCCESS);
    ASSERT_EQ(Chunks(side()).size(), 1u);
    const JPGCropNode* chunk = side().pFirst;
    EXPECT_GT(chunk->nHeightOffset, static_cast<int32_t>(thumbnail.size()));
    EXPECT_EQ(chunk->pMemory[chunk->nHeightOffset - 4], 0xC0);
    Bytes expected = qtxtest::DecodeJpeg(strips[0]).image.pixels;
    const Bytes second = qtxtest::DecodeJpeg(strips[1]).image.pixels;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_TRUE(DecodeSide(side()).pixels == expected);
}

// Raw strips stay raw below 32 inches; the strip that reaches them turns the
// side into JFIF chunks. Strips of 100 rows (no multiple of the 16-line
// MCU) each end their chunk; rows come back in place, padded stride or not.
TEST_F(JpgCropAppend, RawSideReachingThirtyTwoInchesIsConverted)
{
    constexpr int dpi = 50, width = 64;
    const qtxtest::RawImage page = qtxtest::DocumentPattern(width, 1800, 3, 11);
    for (const int stride : {width * 3, width * 3 + 4}) {
        jpgLFReset(kFront);
        Bytes padded(static_cast<size_t>(stride) * page.height, 0);
        for (int y = 0; y < page.height; ++y)
            std::memcpy(padded.data() + static_cast<size_t>(y) * stride,
                        page.pixels.data() + static_cast<size_t>(y) * width * 3, width * 3);
        LF_STATUS status = 1;
        for (int y = 0; y < page.height; y += 100) {
            ASSERT_EQ(AppendRaw(padded.data() + static_cast<size_t>(y) * stride, 24, width, 100,
                                stride, dpi, &status),
                      ERR_SUCCESS)
                << y;
            if (y + 100 < 32 * dpi) {
                EXPECT_EQ(side().nIsJpeg, 0) << y;
                EXPECT_EQ(side().nImageStripNum, 1) << y;
            }
        }
        EXPECT_EQ(side().nIsJpeg, 1);
        EXPECT_EQ(side().nImageHeight, 1800);
        EXPECT_EQ(side().nImageWidthStep, width * 3);
        EXPECT_EQ(side().nImageStripNum, 18);
        const qtxtest::RawImage decoded = DecodeSide(side());
        ASSERT_EQ(decoded.height, page.height);
        EXPECT_GT(qtxtest::Psnr(decoded, page), 30.0) << stride;
    }

    // 16-row strips across the switch still share one chunk.
    jpgLFReset(kFront);
    LF_STATUS status = 1;
    for (int y = 0; y < page.height; y += 16)
        ASSERT_EQ(AppendRaw(page.pixels.data() + static_cast<size_t>(y) * width * 3, 24, width,
                            std::min(16, page.height - y), width * 3, dpi, &status),
                  ERR_SUCCESS);
    EXPECT_EQ(side().nIsJpeg, 1);
    EXPECT_EQ(side().nImageStripNum, 1);
    EXPECT_GT(qtxtest::Psnr(DecodeSide(side()), page), 30.0);
}

TEST_F(JpgCropAppend, StripsOfAnotherGeometryAreRefused)
{
    const Bytes rows(64 * 3 * 16, 128);
    LF_STATUS status = 1;
    ASSERT_EQ(AppendRaw(rows.data(), 24, 64, 16, 64 * 3, 200, &status), ERR_SUCCESS);
    const struct {
        int bits, width, stride;
    } cases[] = {{24, 60, 64 * 3}, {8, 64, 64 * 3}, {24, 64, 64 * 3 - 3}, {24, 63, 63 * 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(AppendRaw(rows.data(), c.bits, c.width, 16, c.stride, 200, &status), ERR_BADVALUE)
            << c.width << " " << c.stride;
        EXPECT_EQ(status, SS_ILLEGALDATA);
    }
    // JFIF strips on a raw side, and of another width on a JFIF side.
    const Bytes same = Encode(qtxtest::RawImage{64, 16, 3, Bytes(64 * 16 * 3, 100)});
    EXPECT_EQ(AppendJpeg(same, &status), ERR_BADVALUE);
    EXPECT_EQ(status, SS_ILLEGALDATA);
    jpgLFReset(kFront);
    ASSERT_EQ(AppendJpeg(same, &status), ERR_SUCCESS);
    const Bytes narrow = Encode(qtxtest::RawImage{48, 16, 3, Bytes(48 * 16 * 3, 100)});
    EXPECT_EQ(AppendJpeg(narrow, &status), ERR_BADVALUE);
    EXPECT_EQ(status, SS_ILLEGALDATA);
}

using JpgCropAppendMemory = FailingAllocator;

// A failed allocation anywhere in the call that reaches 32 inches: low
// memory reported, and once the caller resets the side nothing is left.
TEST_F(JpgCropAppendMemory, FailureDuringTheSwitchLeavesNothing)
{
    constexpr int dpi = 10, width = 32;
    const qtxtest::RawImage page = qtxtest::DocumentPattern(width, 340, 1, 4);
    int failures = 0;
    for (int n = 1; n < 2000; ++n) {
        jpgLFReset(kFront);
        LF_STATUS status = 1;
        for (int y = 0; y < 300; y += 20)
            ASSERT_EQ(AppendRaw(page.pixels.data() + y * width, 8, width, 20, width, dpi, &status),
                      ERR_SUCCESS);
        ASSERT_EQ(jpgCrop[kFront].nIsJpeg, 0);
        jpgFreeSpareSegments();
        const size_t before = LiveBlocks();
        FailAllocation(n);
        const LF_MSG msg =
            AppendRaw(page.pixels.data() + 300 * width, 8, width, 40, width, dpi, &status);
        FailAllocation(0);
        if (msg == ERR_SUCCESS) {
            EXPECT_EQ(jpgCrop[kFront].nIsJpeg, 1);
            break;
        }
        ++failures;
        EXPECT_EQ(msg, ERR_LOWMEMORY) << n;
        EXPECT_EQ(status, SS_LOWMEMORY) << n;
        jpgLFReset(kFront);
        jpgFreeSpareSegments();
        EXPECT_LT(LiveBlocks(), before) << n;  // the side's raw chunk went too
        EXPECT_EQ(LiveBlocks(), 0u) << "blocks left after failing request " << n;
    }
    EXPECT_GT(failures, 10);
    jpgLFReset(kFront);
    jpgFreeSpareSegments();
    EXPECT_EQ(LiveBlocks(), 0u);
}

// Appending strip after strip to one chunk asks the allocator for a few
// times the chunk's final size, not for a copy per strip.
TEST_F(JpgCropAppend, ChunkGrowthStaysLinear)
{
    const Bytes strip = Encode(qtxtest::DocumentPattern(2048, 16, 1, 2));
    ASSERT_TRUE(AllocationMeter::Install());
    const int64_t before = AllocationMeter::requested;
    LF_STATUS status = 1;
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(AppendJpeg(strip, &status), ERR_SUCCESS) << i;
    const int64_t requested = AllocationMeter::requested - before;
    ASSERT_EQ(Chunks(side()).size(), 1u);
    const int64_t chunkSize = side().pFirst->nImageSize;
    jpgLFReset(kFront);
    AllocationMeter::Uninstall();
    EXPECT_LT(requested, 8 * chunkSize) << "chunk " << chunkSize;
}

TEST(JpgCropSides, StartUpAndShutDownEmptyThem)
{
    const Bytes rows(32 * 8, 99);
    const auto fill = [&] {
        LF_STATUS status = 1;
        for (const int rear : {0, 1})
            ASSERT_EQ(jpgLFSetInput(rear, 0, rows.data(), 0, 8, 32, 8, 32, 200, 200, &status),
                      ERR_SUCCESS);
    };
    const auto empty = [] { return jpgCrop[0].pFirst == nullptr && jpgCrop[1].pFirst == nullptr; };
    fill();
    ASSERT_EQ(InitializeLib(nullptr), ERR_SUCCESS);
    EXPECT_TRUE(empty());
    fill();
    ASSERT_EQ(InitializeLib(nullptr), ERR_SUCCESS);
    EXPECT_FALSE(empty());
    ASSERT_EQ(TerminateLib(), ERR_SUCCESS);
    EXPECT_FALSE(empty());
    ASSERT_EQ(TerminateLib(), ERR_SUCCESS);
    EXPECT_TRUE(empty());
}
