// JFIF writer: streams it builds decode with libjpeg-turbo to exactly the
// pixels of a direct decode, in both framings the scanner uses, and the
// header segments carry the exact bytes.
#include "pipeline/JfifQuantTables.h"
#include "pipeline/JfifWriter.h"

#include "JpegOracle.h"
#include "TestLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

using namespace qtxtest;

namespace {

constexpr size_t kTransfer = 256 * 1024;

// A writer record that frees itself.
struct Record {
    _JFIF r{};
    Record(int32_t width, int32_t height)
    {
        r.width = width;
        r.height = height;
    }
    ~Record() { KWJFIFFree(&r); }
    std::vector<uint8_t> Stream() const { return std::vector<uint8_t>(r.output, r.output + r.length); }
};

struct HostTables {
    std::array<uint8_t, 64> luma{};
    std::array<uint8_t, 64> chroma{};
    std::array<unsigned int, 64> lumaWide{};
    std::array<unsigned int, 64> chromaWide{};
};

HostTables ComputeTables(int32_t kind, int32_t subsampling, int width, int height)
{
    HostTables t;
    EXPECT_EQ(KWJFIFGetQuantTb(8, kind, subsampling, width, height, t.luma.data(), t.chroma.data()), 1);
    std::copy(t.luma.begin(), t.luma.end(), t.lumaWide.begin());
    std::copy(t.chroma.begin(), t.chroma.end(), t.chromaWide.begin());
    return t;
}

JpegEncodeOptions EncodeWith(const HostTables &t)
{
    JpegEncodeOptions opt;
    opt.quant_table[0] = t.lumaWide.data();
    opt.quant_table[1] = t.chromaWide.data();
    return opt;
}

int WriteInTransfers(_JFIF &r, const std::vector<uint8_t> &data, size_t transfer)
{
    for (size_t at = 0; at < data.size(); at += transfer) {
        const size_t n = std::min(transfer, data.size() - at);
        const int rc = KWJFIFWrite(&r, data.data() + at, static_cast<int32_t>(n), 0);
        if (rc != 1)
            return rc;
    }
    return 1;
}

struct Segment {
    uint8_t marker;
    size_t offset;  // of the FF
    size_t length;  // whole segment, marker included
};

// Header segments from after SOI up to and including SOS.
std::vector<Segment> HeaderSegments(const std::vector<uint8_t> &s)
{
    std::vector<Segment> out;
    size_t p = 2;
    while (p + 4 <= s.size() && s[p] == 0xFF) {
        const size_t len = 2 + ((static_cast<size_t>(s[p + 2]) << 8) | s[p + 3]);
        out.push_back({s[p + 1], p, len});
        if (s[p + 1] == 0xDA)
            break;
        p += len;
    }
    return out;
}

std::vector<uint8_t> Bytes(const std::vector<uint8_t> &s, const Segment &seg)
{
    return std::vector<uint8_t>(s.begin() + static_cast<std::ptrdiff_t>(seg.offset),
                                s.begin() + static_cast<std::ptrdiff_t>(seg.offset + seg.length));
}

// Restart markers (FF D0..D7) in entropy data, in order.
std::vector<uint8_t> RestartMarkers(const std::vector<uint8_t> &entropy)
{
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < entropy.size(); ++i) {
        if (entropy[i] == 0xFF && entropy[i + 1] >= 0xD0 && entropy[i + 1] <= 0xD7)
            out.push_back(entropy[i + 1]);
    }
    return out;
}

size_t CountEoi(const std::vector<uint8_t> &s)
{
    size_t n = 0;
    for (size_t i = 0; i + 1 < s.size(); ++i)
        n += s[i] == 0xFF && s[i + 1] == 0xD9;
    return n;
}

void ExpectSamePixels(const std::vector<uint8_t> &written, const std::vector<uint8_t> &reference)
{
    const JpegDecodeResult got = DecodeJpeg(written);
    const JpegDecodeResult want = DecodeJpeg(reference);
    ASSERT_TRUE(got.ok) << got.error;
    ASSERT_TRUE(want.ok) << want.error;
    EXPECT_EQ(got.warnings, 0);
    EXPECT_EQ(got.image.width, want.image.width);
    EXPECT_EQ(got.image.height, want.image.height);
    EXPECT_EQ(got.image.components, want.image.components);
    EXPECT_TRUE(got.image.pixels == want.image.pixels);
}

struct RoundTripCase {
    const char *name;
    int components;
    int width, height;
};

class JfifWriterRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

}  // namespace

// The scanner's full stream in 256 KiB transfers: its header is kept (its
// APP0 replaced by the writer's), the rest continues the entropy data.
TEST_P(JfifWriterRoundTrip, FullStreamInTransfers)
{
    const RoundTripCase c = GetParam();
    const int32_t kind = c.components == 1 ? kJfifKindGrey : kJfifKindColour;
    const HostTables tables = ComputeTables(kind, 0, c.width, c.height);
    const std::vector<uint8_t> jpeg = EncodeJpeg(TestPattern(c.width, c.height, c.components), EncodeWith(tables));
    ASSERT_GT(jpeg.size(), 2 * kTransfer) << "the stream must span several transfers";

    Record rec(c.width, c.height);
    ASSERT_EQ(WriteInTransfers(rec.r, jpeg, kTransfer), 1);
    rec.r.xDensity = rec.r.yDensity = 300;
    ASSERT_EQ(KWJFIFWrite(&rec.r, nullptr, 0, 1), 1);
    EXPECT_EQ(rec.r.bits, 8 * c.components);

    const std::vector<uint8_t> out = rec.Stream();
    ExpectSamePixels(out, jpeg);
    EXPECT_EQ(EntropyData(out), EntropyData(jpeg));
    EXPECT_EQ(CountEoi(out), 1u);
    const std::vector<Segment> segs = HeaderSegments(out);
    ASSERT_GE(segs.size(), 3u);
    EXPECT_EQ(segs[0].marker, 0xE0);
    EXPECT_EQ(segs[1].marker, 0xFE);
    EXPECT_EQ(std::count_if(segs.begin(), segs.end(), [](const Segment &s) { return s.marker == 0xE0; }), 1);
}

// Entropy data only, in 256 KiB transfers: the writer builds the header
// from the record (tables, sizes, standard Huffman tables).
TEST_P(JfifWriterRoundTrip, EntropyDataOnlyInTransfers)
{
    const RoundTripCase c = GetParam();
    const int32_t kind = c.components == 1 ? kJfifKindGrey : kJfifKindColour;
    const HostTables tables = ComputeTables(kind, 0, c.width, c.height);
    const std::vector<uint8_t> jpeg = EncodeJpeg(TestPattern(c.width, c.height, c.components), EncodeWith(tables));
    const std::vector<uint8_t> entropy = EntropyData(jpeg);
    ASSERT_GT(entropy.size(), 2 * kTransfer);

    Record rec(c.width, c.height);
    ASSERT_EQ(WriteInTransfers(rec.r, entropy, kTransfer), 1);
    rec.r.bits = 8 * c.components;
    rec.r.subsampling = 0;
    rec.r.luminanceTable = tables.luma.data();
    rec.r.chrominanceTable = tables.chroma.data();
    ASSERT_EQ(KWJFIFWrite(&rec.r, nullptr, 0, 1), 1);

    const std::vector<uint8_t> out = rec.Stream();
    ExpectSamePixels(out, jpeg);
    EXPECT_EQ(EntropyData(out), entropy);
    EXPECT_EQ(CountEoi(out), 1u);
}

INSTANTIATE_TEST_SUITE_P(GreyAndColour, JfifWriterRoundTrip,
                         ::testing::Values(RoundTripCase{"grey", 1, 2400, 1800},
                                           RoundTripCase{"colour444", 3, 1600, 1200}),
                         [](const ::testing::TestParamInfo<RoundTripCase> &info) { return info.param.name; });

// Three transfers of entropy data with a restart interval: joints FF D0
// and FF D1, one EOI, a DRI with the interval, and the pixels of an
// encoder that restarted at the same places.
TEST(JfifWriter, RestartMarkersJoinEntropyTransfers)
{
    const int width = 64, stripHeight = 16, strips = 3;
    const int32_t interval = (width / 8) * (stripHeight / 8);
    const HostTables tables = ComputeTables(kJfifKindGrey, 0, width, stripHeight * strips);
    JpegEncodeOptions opt = EncodeWith(tables);
    opt.restart_interval = interval;
    const std::vector<uint8_t> jpeg = EncodeJpeg(TestPattern(width, stripHeight * strips, 1), opt);
    const std::vector<uint8_t> entropy = EntropyData(jpeg);

    Record rec(width, stripHeight * strips);
    rec.r.restartInterval = interval;
    rec.r.bits = 8;
    rec.r.luminanceTable = tables.luma.data();
    // Cut the encoder's data at its restart markers, dropping them, and
    // hand each strip over with an EOI of its own.
    std::vector<size_t> cuts;
    for (size_t i = 0; i + 1 < entropy.size(); ++i) {
        if (entropy[i] == 0xFF && entropy[i + 1] >= 0xD0 && entropy[i + 1] <= 0xD7)
            cuts.push_back(i);
    }
    cuts.push_back(entropy.size());
    size_t start = 0;
    int written = 0;
    for (size_t cut : cuts) {
        std::vector<uint8_t> strip(entropy.begin() + static_cast<std::ptrdiff_t>(start),
                                   entropy.begin() + static_cast<std::ptrdiff_t>(cut));
        strip.push_back(0xFF);
        strip.push_back(0xD9);
        ASSERT_EQ(KWJFIFWrite(&rec.r, strip.data(), static_cast<int32_t>(strip.size()), 0), 1);
        ++written;
        start = cut + 2;
    }
    ASSERT_EQ(written, strips);
    ASSERT_EQ(KWJFIFWrite(&rec.r, nullptr, 0, 1), 1);

    const std::vector<uint8_t> out = rec.Stream();
    EXPECT_EQ(RestartMarkers(EntropyData(out)), (std::vector<uint8_t>{0xD0, 0xD1}));
    EXPECT_EQ(CountEoi(out), 1u);
    const std::vector<Segment> segs = HeaderSegments(out);
    auto dri = std::find_if(segs.begin(), segs.end(), [](const Segment &s) { return s.marker == 0xDD; });
    ASSERT_NE(dri, segs.end());
    EXPECT_EQ(Bytes(out, *dri), (std::vector<uint8_t>{0xFF, 0xDD, 0x00, 0x04, 0x00, static_cast<uint8_t>(interval)}));
    ExpectSamePixels(out, jpeg);
}

// Strips that each carry the scanner's own header: the first keeps it,
// later ones give only their data after SOS, the restart interval comes
// from the strip's MCU count (markers cycle D0..D7), and the page height
// replaces the strip height in SOF0.
TEST(JfifWriter, HeaderedStripsBecomeOneRestartedPage)
{
    struct Case {
        int components;
        int hSamp, vSamp;
        int32_t mcusPerStrip;
    } cases[] = {{1, 1, 1, 2 * 8}, {3, 2, 2, 1 * 4}};
    const int width = 64, stripHeight = 16, strips = 10;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.components);
        const int32_t kind = c.components == 1 ? kJfifKindGrey : kJfifKindColour;
        const HostTables tables = ComputeTables(kind, c.hSamp == 2 ? 3 : 0, width, stripHeight * strips);
        JpegEncodeOptions opt = EncodeWith(tables);
        opt.h_samp[0] = c.hSamp;
        opt.v_samp[0] = c.vSamp;
        const RawImage page = TestPattern(width, stripHeight * strips, c.components, 7);
        const size_t stride = static_cast<size_t>(width) * static_cast<size_t>(c.components);

        Record rec(width, stripHeight * strips);
        rec.r.restartInterval = -1;
        std::vector<uint8_t> expectedPixels;
        for (int s = 0; s < strips; ++s) {
            RawImage strip;
            strip.width = width;
            strip.height = stripHeight;
            strip.components = c.components;
            strip.pixels.assign(page.pixels.begin() + static_cast<std::ptrdiff_t>(s * stripHeight * stride),
                                page.pixels.begin() + static_cast<std::ptrdiff_t>((s + 1) * stripHeight * stride));
            std::vector<uint8_t> jpeg = EncodeJpeg(strip, opt);
            const JpegDecodeResult d = DecodeJpeg(jpeg);
            ASSERT_TRUE(d.ok);
            expectedPixels.insert(expectedPixels.end(), d.image.pixels.begin(), d.image.pixels.end());
            jpeg.insert(jpeg.end(), 100, 0x00);  // padding after the EOI is not image data
            ASSERT_EQ(KWJFIFWrite(&rec.r, jpeg.data(), static_cast<int32_t>(jpeg.size()), 0), 1);
        }
        EXPECT_EQ(rec.r.deviceHeight, stripHeight);
        EXPECT_EQ(rec.r.subsampling, c.hSamp == 2 ? 3 : 0);
        ASSERT_EQ(KWJFIFWrite(&rec.r, nullptr, 0, 1), 1);
        EXPECT_EQ(rec.r.restartInterval, c.mcusPerStrip);

        const std::vector<uint8_t> out = rec.Stream();
        EXPECT_EQ(RestartMarkers(EntropyData(out)),
                  (std::vector<uint8_t>{0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD0}));
        EXPECT_EQ(CountEoi(out), 1u);
        const JpegDecodeResult got = DecodeJpeg(out);
        ASSERT_TRUE(got.ok) << got.error;
        EXPECT_EQ(got.warnings, 0);
        EXPECT_EQ(got.image.height, stripHeight * strips);
        EXPECT_TRUE(got.image.pixels == expectedPixels);
    }
}

// The writer's own header for a 2x2 colour page: segment order (DQT of
// the chrominance table, id 1, before the luminance table, id 0) and the
// exact bytes of APP0, COM, SOF0, DHT, DRI and SOS.
TEST(JfifWriter, WrittenHeaderSegments)
{
    std::array<uint8_t, 64> luma{}, chroma{};
    for (int i = 0; i < 64; ++i) {
        luma[static_cast<size_t>(i)] = static_cast<uint8_t>(i + 1);
        chroma[static_cast<size_t>(i)] = static_cast<uint8_t>(100 + i);
    }
    Record rec(2480, 3508);
    const std::vector<uint8_t> data(5000, 0x55);
    ASSERT_EQ(KWJFIFWrite(&rec.r, data.data(), static_cast<int32_t>(data.size()), 0), 1);
    rec.r.bits = 24;
    rec.r.subsampling = 3;
    rec.r.xDensity = 300;
    rec.r.yDensity = 200;
    rec.r.luminanceTable = luma.data();
    rec.r.chrominanceTable = chroma.data();
    rec.r.restartInterval = 310;
    ASSERT_EQ(KWJFIFWrite(&rec.r, nullptr, 0, 1), 1);
    const std::vector<uint8_t> out = rec.Stream();

    ASSERT_EQ(out[0], 0xFF);
    ASSERT_EQ(out[1], 0xD8);
    const std::vector<Segment> segs = HeaderSegments(out);
    std::vector<uint8_t> markers;
    for (const Segment &s : segs)
        markers.push_back(s.marker);
    EXPECT_EQ(markers, (std::vector<uint8_t>{0xE0, 0xFE, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4, 0xDD, 0xDA}));

    EXPECT_EQ(Bytes(out, segs[0]), (std::vector<uint8_t>{0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 0, 1,
                                                         0x01, 0x2C, 0x00, 0xC8, 0, 0}));
    EXPECT_EQ(segs[1].length, 2u + 2u + 54u);
    EXPECT_EQ(out[segs[2].offset + 4], 1);  // chrominance first
    EXPECT_EQ(out[segs[3].offset + 4], 0);
    // Tables go out in zigzag order (natural index per stream position).
    static const uint8_t zigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                       12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                       35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                       58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    for (size_t k = 0; k < 64; ++k) {
        EXPECT_EQ(out[segs[2].offset + 5 + k], chroma[zigzag[k]]) << k;
        EXPECT_EQ(out[segs[3].offset + 5 + k], luma[zigzag[k]]) << k;
    }
    EXPECT_EQ(Bytes(out, segs[4]), (std::vector<uint8_t>{0xFF, 0xC0, 0x00, 0x11, 0x08, 0x0D, 0xB4, 0x09, 0xB0, 0x03,
                                                         0x01, 0x22, 0x00, 0x02, 0x11, 0x01, 0x03, 0x11, 0x01}));
    EXPECT_EQ(segs[5].length + segs[6].length, 216u);
    EXPECT_EQ(segs[5].length + segs[6].length + segs[7].length + segs[8].length, 432u);
    const uint8_t dhtClasses[4] = {0x00, 0x10, 0x01, 0x11};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(out[segs[5 + static_cast<size_t>(i)].offset + 4], dhtClasses[i]);
    EXPECT_EQ(Bytes(out, segs[9]), (std::vector<uint8_t>{0xFF, 0xDD, 0x00, 0x04, 0x01, 0x36}));
    EXPECT_EQ(Bytes(out, segs[10]),
              (std::vector<uint8_t>{0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x01, 0x00, 0x02, 0x11, 0x03, 0x11, 0x00, 0x3F, 0x00}));
    EXPECT_EQ(out.size(), segs[10].offset + segs[10].length + data.size() + 2);
}

TEST(JfifWriter, GreyHeaderSegments)
{
    std::array<uint8_t, 64> luma{};
    luma.fill(9);
    Record rec(1000, 1400);
    const std::vector<uint8_t> data(300, 0x12);
    ASSERT_EQ(KWJFIFWrite(&rec.r, data.data(), static_cast<int32_t>(data.size()), 0), 1);
    rec.r.bits = 8;
    rec.r.luminanceTable = luma.data();
    rec.r.chrominanceTable = luma.data();  // not used for grey
    ASSERT_EQ(KWJFIFWrite(&rec.r, nullptr, 0, 1), 1);
    const std::vector<uint8_t> out = rec.Stream();
    const std::vector<Segment> segs = HeaderSegments(out);
    std::vector<uint8_t> markers;
    for (const Segment &s : segs)
        markers.push_back(s.marker);
    EXPECT_EQ(markers, (std::vector<uint8_t>{0xE0, 0xFE, 0xDB, 0xC0, 0xC4, 0xC4, 0xDA}));
    EXPECT_EQ(Bytes(out, segs[3]),
              (std::vector<uint8_t>{0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x05, 0x78, 0x03, 0xE8, 0x01, 0x01, 0x11, 0x00}));
    EXPECT_EQ(segs[4].length + segs[5].length, 216u);
    EXPECT_EQ(Bytes(out, segs[6]), (std::vector<uint8_t>{0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00}));
}

// 1-bit pages: the EOI goes and the 20-byte bi-level image header comes in
// front of the data.
TEST(JfifWriter, BilevelPageGetsJbigHeader)
{
    Record rec(1728, 2200);
    std::vector<uint8_t> data(700);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<uint8_t>(i * 7);
    data[0] = 0x12;
    ASSERT_EQ(KWJFIFWrite(&rec.r, data.data(), static_cast<int32_t>(data.size()), 0), 1);
    rec.r.bits = 1;
    ASSERT_EQ(KWJFIFWrite(&rec.r, nullptr, 0, 1), 1);
    const std::vector<uint8_t> out = rec.Stream();
    const std::vector<uint8_t> bih = {0, 0, 1, 0, 0x00, 0x00, 0x06, 0xC0, 0x00, 0x00, 0x08, 0x98,
                                      0x00, 0x00, 0x00, 0x80, 16, 0, 0, 0x40};
    ASSERT_EQ(out.size(), bih.size() + data.size());
    EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 20), bih);
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + 20, out.end()), data);
}

TEST(JfifWriter, FinishingWithoutDataIsAnError)
{
    Record rec(100, 100);
    rec.r.bits = 8;
    EXPECT_EQ(KWJFIFWrite(&rec.r, nullptr, 0, 1), -4);
}

// A large append after a small first one grows the buffer far enough at
// once (under ASan an overrun would abort here).
TEST(JfifWriter, LargeAppendAfterSmallOneFits)
{
    Record rec(100, 100);
    const std::vector<uint8_t> first(256 * 1024, 0x55);
    const std::vector<uint8_t> second(9 * 1024 * 1024, 0x66);
    ASSERT_EQ(KWJFIFWrite(&rec.r, first.data(), static_cast<int32_t>(first.size()), 0), 1);
    ASSERT_EQ(KWJFIFWrite(&rec.r, second.data(), static_cast<int32_t>(second.size()), 0), 1);
    EXPECT_GE(rec.r.bufferSize, rec.r.length);
    ASSERT_EQ(rec.r.length, 1024 + static_cast<int32_t>(first.size() + second.size()) + 2);
    EXPECT_EQ(rec.r.buffer[1024 + first.size()], 0x66);
    EXPECT_EQ(rec.r.buffer[rec.r.length - 1], 0xD9);
}

TEST(JfifWriter, RefusedCallsKeepTheRecord)
{
    const std::vector<uint8_t> data(100, 0x33);
    struct Case {
        const char *what;
        void (*set)(_JFIF &);
        int32_t finish;
        int result;
        bool firstLineOnly;  // the second line takes any width and height
    } cases[] = {
        {"negative finish", [](_JFIF &) {}, -1, -1, false},
        {"width 0", [](_JFIF &r) { r.width = 0; }, 0, -1, true},
        {"width 65536", [](_JFIF &r) { r.width = 65536; }, 0, -1, true},
        {"height -1", [](_JFIF &r) { r.height = -1; }, 0, -1, true},
        {"height 65536", [](_JFIF &r) { r.height = 65536; }, 0, -1, true},
        {"restart -2", [](_JFIF &r) { r.restartInterval = -2; }, 0, -8, false},
        {"restart 65536", [](_JFIF &r) { r.restartInterval = 65536; }, 0, -8, false},
        {"bits 16", [](_JFIF &r) { r.bits = 16; }, 1, -1, false},
        {"no luminance table", [](_JFIF &r) { r.luminanceTable = nullptr; }, 1, -1, false},
        {"colour subsampling 4", [](_JFIF &r) { r.subsampling = 4; }, 1, -1, false},
        {"computed interval without a scanner header", [](_JFIF &r) { r.restartInterval = -1; }, 1, -8, false},
    };
    static const uint8_t table[64] = {10};
    for (const Case &c : cases) {
        if (QTX_TEST_LINE == 2 && c.firstLineOnly)
            continue;
        SCOPED_TRACE(c.what);
        Record rec(640, 480);
        rec.r.bits = 24;
        rec.r.luminanceTable = table;
        rec.r.chrominanceTable = table;
        ASSERT_EQ(KWJFIFWrite(&rec.r, data.data(), static_cast<int32_t>(data.size()), 0), 1);
        const _JFIF before = rec.r;
        _JFIF changed = rec.r;
        c.set(changed);
        rec.r = changed;
        // Finishing cases finish without new data, so nothing may change.
        const uint8_t *more = c.finish == 1 ? nullptr : data.data();
        const int32_t moreSize = c.finish == 1 ? 0 : static_cast<int32_t>(data.size());
        EXPECT_EQ(KWJFIFWrite(&rec.r, more, moreSize, c.finish), c.result);
        EXPECT_EQ(rec.r.length, before.length);
        EXPECT_EQ(rec.r.output, before.output);
        // Put right, the same record finishes.
        rec.r = before;
        EXPECT_EQ(KWJFIFWrite(&rec.r, nullptr, 0, 1), 1);
    }
    Record rec(640, 480);
    EXPECT_EQ(KWJFIFWrite(nullptr, data.data(), 10, 0), -1);
    EXPECT_EQ(KWJFIFWrite(&rec.r, nullptr, 10, 0), -1);
    EXPECT_EQ(KWJFIFWrite(&rec.r, data.data(), -10, 0), -1);
}

TEST(JfifWriter, MalformedScannerHeaderIsBadData)
{
    const std::vector<uint8_t> jpeg = EncodeJpeg(TestPattern(64, 32, 3));
    const std::vector<Segment> segs = HeaderSegments(jpeg);
    auto sof = std::find_if(segs.begin(), segs.end(), [](const Segment &s) { return s.marker == 0xC0; });
    ASSERT_NE(sof, segs.end());

    // An SOF0 whose length leaves out its third component.
    std::vector<uint8_t> shortSof = jpeg;
    shortSof[sof->offset + 3] = static_cast<uint8_t>(shortSof[sof->offset + 3] - 3);
    // A segment length that runs past the data.
    std::vector<uint8_t> truncated(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(sof->offset + 6));

    for (const std::vector<uint8_t> *bad : {&shortSof, &truncated}) {
        Record first(64, 32);
        EXPECT_EQ(KWJFIFWrite(&first.r, bad->data(), static_cast<int32_t>(bad->size()), 0), -4);
        EXPECT_EQ(first.r.headerPresent, 0);
        EXPECT_EQ(first.r.length, 0);

        Record later(64, 32);
        ASSERT_EQ(KWJFIFWrite(&later.r, jpeg.data(), static_cast<int32_t>(jpeg.size()), 0), 1);
        const int32_t length = later.r.length;
        EXPECT_EQ(KWJFIFWrite(&later.r, bad->data(), static_cast<int32_t>(bad->size()), 0), -4);
        EXPECT_EQ(later.r.length, length);
    }
}

// The first buffer, sized from the first transfer and the page's blocks:
// the second line counts every height (an unknown -1 gives no height
// blocks) where the first takes 256 height blocks outside 32..65535 and
// refuses a height of -1.
TEST(JfifWriter, FirstBufferFromTheFirstTransfer)
{
    constexpr int32_t kMiB = 1 << 20;
    struct Case {
        const char *what;
        int32_t width, height, size;
        int result;
        int32_t bufferSize;
    } cases[] = {
        {"unknown height, 3 MiB: the length plus 2 MiB", 2480, -1, 3 * kMiB, ByLine(-1, 1), 5 * kMiB},
        {"unknown height, 256 KiB: the 4 MiB floor", 2480, -1, 256 * 1024, ByLine(-1, 1), 4 * kMiB},
        // First line: 8192 x 256 = 2,097,152 blocks, 1 MiB x 16 + 2 MiB.
        {"8 lines of 65535 pixels", 65535, 8, kMiB, 1, ByLine(18 * kMiB, 4 * kMiB)},
        // 310 x 439 = 136,090 blocks: 3 MiB x 2 + 2 MiB.
        {"a known page", 2480, 3508, 3 * kMiB, 1, 8 * kMiB},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Record rec(c.width, c.height);
        const std::vector<uint8_t> data(static_cast<size_t>(c.size), 0x5A);
        EXPECT_EQ(KWJFIFWrite(&rec.r, data.data(), c.size, 0), c.result);
        if (c.result == 1)
            EXPECT_EQ(rec.r.bufferSize, c.bufferSize);
        else
            EXPECT_EQ(rec.r.buffer, nullptr);
    }
}

// Sizes beyond any page: the estimate saturates at the cap instead of
// passing 64 bits (2^56 blocks times a 31-bit size). A width that makes
// the block count negative counts no blocks in the second line. The
// first line never meets such sizes (it refuses them before sizing).
TEST(JfifWriter, FirstBufferSizeStaysInItsBounds)
{
    constexpr int64_t kMiB = 1 << 20;
    constexpr int64_t kCap = 0x7FF00000;
    EXPECT_EQ(JfifFirstBufferSize(0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF), kCap);
    // First line: 2^28 x 256 blocks, 1 x 509,036 + 2 MiB, raised to 4 MiB.
    EXPECT_EQ(JfifFirstBufferSize(0x7FFFFFFF, 0x7FFFFFFF, 1), ByLine(4 * kMiB, kCap));
    // -999 x 439 blocks: 3 MiB x 1 + 2 MiB when counted as none.
    EXPECT_EQ(JfifFirstBufferSize(-8000, 3508, 3 * kMiB), ByLine(4 * kMiB, 5 * kMiB));
    EXPECT_EQ(JfifFirstBufferSize(2480, 3508, 0), 6 * kMiB) << "nothing to size it from";
}
