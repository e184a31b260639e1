// The scanner-header reader against damaged headers: bounded mutations of
// real headers never make it (or the writer that uses it) read outside the
// data, and whatever it accepts stays within the data and the limit.
#include "pipeline/JfifWriter.h"
#include "pipeline/JpegScannerHeader.h"

#include "JpegOracle.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace qtxtest;

namespace {

// Exactly sized heap copy, so ASan sees any read past the end.
std::unique_ptr<uint8_t[]> ExactCopy(const std::vector<uint8_t> &v)
{
    std::unique_ptr<uint8_t[]> p(new uint8_t[v.size() ? v.size() : 1]);
    std::copy(v.begin(), v.end(), p.get());
    return p;
}

void CheckWithinBounds(const JpegScannerHeader &h, size_t size)
{
    ASSERT_LE(h.keptCount, kJpegScannerHeaderMaxSegments);
    for (size_t i = 0; i < h.keptCount; ++i) {
        EXPECT_LE(h.kept[i].offset + h.kept[i].length, size);
        EXPECT_LE(h.kept[i].offset + h.kept[i].length, kJpegScannerHeaderLimit);
    }
    if (h.hasSof0) {
        EXPECT_LE(h.sof0HeightOffset + 2, size);
    }
    if (h.hasDri) {
        EXPECT_LE(h.driValueOffset + 2, size);
    }
    EXPECT_LE(h.entropy.offset + h.entropy.length, size);
}

}  // namespace

TEST(JpegScannerHeader, ReadsARealHeader)
{
    JpegEncodeOptions opt;
    opt.restart_interval = 4;
    std::vector<uint8_t> jpeg = EncodeJpeg(TestPattern(48, 32, 3), opt);
    jpeg.insert(jpeg.end(), 50, 0);
    JpegScannerHeader h;
    ASSERT_TRUE(ParseJpegScannerHeader(jpeg.data(), jpeg.size(), h));
    EXPECT_TRUE(h.hasSof0);
    EXPECT_EQ(h.sof0Components, 3);
    EXPECT_EQ(h.sof0Precision, 8);
    EXPECT_EQ(h.sof0Width, 48);
    EXPECT_EQ(h.sof0Height, 32);
    EXPECT_TRUE(h.hasDri);
    EXPECT_EQ(jpeg[h.driValueOffset + 1], 4);
    // APP0 dropped: the kept segments start with the first DQT.
    ASSERT_GT(h.keptCount, 0u);
    EXPECT_EQ(jpeg[h.kept[0].offset + 1], 0xDB);
    EXPECT_EQ(jpeg[h.kept[h.keptCount - 1].offset + 1], 0xDA);
    // The stream ends at its EOI; the padding after it is left out.
    EXPECT_EQ(h.entropy.offset + h.entropy.length, jpeg.size() - 50);
    EXPECT_EQ(EntropyData(std::vector<uint8_t>(jpeg.begin(), jpeg.end() - 50)).size() + 2, h.entropy.length);
}

TEST(JpegScannerHeader, ShortAndOversizedHeaders)
{
    // A stream shorter than the EOI search window, whose EOI sits right
    // after a minimal header.
    const std::vector<uint8_t> tiny = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00,
                                       0x3F, 0x00, 0x12, 0x34, 0xFF, 0xD9, 0x00};
    auto copy = ExactCopy(tiny);
    JpegScannerHeader h;
    ASSERT_TRUE(ParseJpegScannerHeader(copy.get(), tiny.size(), h));
    EXPECT_EQ(h.entropy.offset, 12u);
    EXPECT_EQ(h.entropy.length, 4u);

    // A header that does not reach SOS within the limit.
    std::vector<uint8_t> big = {0xFF, 0xD8};
    for (int i = 0; i < 5; ++i) {
        big.insert(big.end(), {0xFF, 0xE5, 0x00, 0xFA});
        big.insert(big.end(), 0xF8, 0x20);
    }
    big.insert(big.end(), tiny.begin() + 2, tiny.end());
    EXPECT_FALSE(ParseJpegScannerHeader(big.data(), big.size(), h));

    const std::vector<uint8_t> noSos = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x02, 0xFF, 0xD9};
    EXPECT_FALSE(ParseJpegScannerHeader(noSos.data(), noSos.size(), h));
    const std::vector<uint8_t> zeroLength = {0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x00, 0xFF, 0xDA};
    EXPECT_FALSE(ParseJpegScannerHeader(zeroLength.data(), zeroLength.size(), h));
}

// Thousands of bounded mutations (byte changes, cuts, length fields made
// large or small) of real headers, fed to the reader and to the writer as
// first and as later transfer.
TEST(JpegScannerHeader, MutatedHeadersStayInBounds)
{
    std::vector<std::vector<uint8_t>> seeds;
    JpegEncodeOptions withRestart;
    withRestart.restart_interval = 2;
    seeds.push_back(EncodeJpeg(TestPattern(24, 16, 1)));
    seeds.push_back(EncodeJpeg(TestPattern(40, 24, 3), withRestart));
    JpegEncodeOptions subsampled;
    subsampled.h_samp[0] = subsampled.v_samp[0] = 2;
    seeds.push_back(EncodeJpeg(TestPattern(32, 32, 3), subsampled));

    std::mt19937 rng(12345);
    int accepted = 0, refused = 0;
    for (int round = 0; round < 6000; ++round) {
        std::vector<uint8_t> data = seeds[static_cast<size_t>(round) % seeds.size()];
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits && data.size() > 3; ++e) {
            const size_t at = 3 + rng() % (std::min<size_t>(data.size(), 700) - 3);
            switch (rng() % 5) {
            case 0: data[at] = static_cast<uint8_t>(rng()); break;
            case 1: data[at] = 0xFF; break;
            case 2: data.resize(at); break;
            case 3:  // a length field made huge or tiny
                if (at + 1 < data.size()) {
                    data[at] = (rng() & 1) ? 0xFF : 0x00;
                    data[at + 1] = static_cast<uint8_t>(rng() % 4);
                }
                break;
            default: data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), 0xFF); break;
            }
        }
        auto copy = ExactCopy(data);
        JpegScannerHeader h;
        if (ParseJpegScannerHeader(copy.get(), data.size(), h)) {
            ++accepted;
            CheckWithinBounds(h, data.size());
        } else {
            ++refused;
        }
        // The writer takes a page-sized buffer per record: sample it.
        if (round % 16 != 0)
            continue;

        _JFIF first{};
        first.width = 64;
        first.height = 64;
        const int r1 = KWJFIFWrite(&first, copy.get(), static_cast<int32_t>(data.size()), 1);
        EXPECT_TRUE(r1 == 1 || r1 == -4 || r1 == -1) << r1;
        KWJFIFFree(&first);

        _JFIF later{};
        later.width = 64;
        later.height = 64;
        const uint8_t lead[4] = {0x11, 0x22, 0x33, 0x44};
        ASSERT_EQ(KWJFIFWrite(&later, lead, 4, 0), 1);
        const int r2 = KWJFIFWrite(&later, copy.get(), static_cast<int32_t>(data.size()), 0);
        EXPECT_TRUE(r2 == 1 || r2 == -4) << r2;
        KWJFIFFree(&later);
    }
    // Both outcomes must have been exercised for the run to mean anything.
    EXPECT_GT(accepted, 100);
    EXPECT_GT(refused, 100);
}
