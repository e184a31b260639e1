// Pages as the backend receives them: the driver's own JFIF writer joins
// the scanner's strips into one restarted stream with the driver's
// page-dependent quantisation tables. Both ways the scanner sends a page
// (each strip a JPEG stream of its own, or bare entropy data) must decode
// bit-exact against libjpeg, whole and in 16-line strips.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "JpgTestSupport.h"
#include "pipeline/JfifQuantTables.h"
#include "pipeline/JfifWriter.h"

using namespace jpgtest;

namespace {

constexpr int kStripLines = 16;

struct PageCase {
    int components;
    int32_t subsampling;  // the driver's code: 0 1x1, 1 2x1, 2 1x2, 3 2x2
    int32_t quality;      // the driver's table quality, 1 coarse .. 8 fine
    int width, strips;
};

struct DriverTables {
    std::array<uint8_t, 64> luma{}, chroma{};
    std::array<unsigned int, 64> lumaWide{}, chromaWide{};
};

DriverTables TablesFor(const PageCase &c)
{
    DriverTables t;
    const int32_t kind = c.components == 1 ? kJfifKindGrey : kJfifKindColour;
    EXPECT_EQ(KWJFIFGetQuantTb(c.quality, kind, c.subsampling, c.width, c.strips * kStripLines, t.luma.data(),
                               t.chroma.data()),
              1);
    std::copy(t.luma.begin(), t.luma.end(), t.lumaWide.begin());
    std::copy(t.chroma.begin(), t.chroma.end(), t.chromaWide.begin());
    return t;
}

qtxtest::JpegEncodeOptions ScannerOptions(const PageCase &c, const DriverTables &t)
{
    qtxtest::JpegEncodeOptions o;
    o.quant_table[0] = t.lumaWide.data();
    o.quant_table[1] = t.chromaWide.data();
    o.h_samp[0] = c.subsampling == 1 || c.subsampling == 3 ? 2 : 1;
    o.v_samp[0] = c.subsampling == 2 || c.subsampling == 3 ? 2 : 1;
    return o;
}

// The driver's writer record, freed on every way out.
struct Writer {
    _JFIF r{};
    Writer(int32_t width, int32_t height)
    {
        r.width = width;
        r.height = height;
        r.xDensity = r.yDensity = 300;
    }
    ~Writer() { KWJFIFFree(&r); }
    Bytes Stream() const { return Bytes(r.output, r.output + r.length); }
};

qtxtest::RawImage Rows(const qtxtest::RawImage &page, int first, int count)
{
    qtxtest::RawImage strip = page;
    const size_t stride = static_cast<size_t>(page.width) * static_cast<size_t>(page.components);
    strip.height = count;
    strip.pixels.assign(page.pixels.begin() + static_cast<std::ptrdiff_t>(first * stride),
                        page.pixels.begin() + static_cast<std::ptrdiff_t>((first + count) * stride));
    return strip;
}

// Each strip a complete stream with the scanner's header.
Bytes HeaderedStrips(const PageCase &c, const qtxtest::RawImage &page)
{
    const DriverTables t = TablesFor(c);
    const qtxtest::JpegEncodeOptions o = ScannerOptions(c, t);
    Writer w(c.width, page.height);
    w.r.restartInterval = -1;
    for (int s = 0; s < c.strips; ++s) {
        const Bytes strip = qtxtest::EncodeJpeg(Rows(page, s * kStripLines, kStripLines), o);
        EXPECT_EQ(KWJFIFWrite(&w.r, strip.data(), static_cast<int32_t>(strip.size()), 0), 1);
    }
    EXPECT_EQ(KWJFIFWrite(&w.r, nullptr, 0, 1), 1);
    return w.Stream();
}

// Bare entropy data, one strip (one restart interval) per transfer, each
// ended by an EOI; the writer builds the header from the record.
Bytes EntropyStrips(const PageCase &c, const qtxtest::RawImage &page)
{
    const DriverTables t = TablesFor(c);
    qtxtest::JpegEncodeOptions o = ScannerOptions(c, t);
    const int mcuWidth = 8 * o.h_samp[0], mcuHeight = 8 * o.v_samp[0];
    const int32_t interval = (c.width + mcuWidth - 1) / mcuWidth * (kStripLines / mcuHeight);
    o.restart_interval = interval;
    const Bytes entropy = qtxtest::EntropyData(qtxtest::EncodeJpeg(page, o));

    Writer w(c.width, page.height);
    w.r.restartInterval = interval;
    w.r.bits = 8 * c.components;
    w.r.subsampling = c.subsampling;
    w.r.luminanceTable = t.luma.data();
    w.r.chrominanceTable = t.chroma.data();
    size_t start = 0;
    for (size_t i = 0; i + 1 <= entropy.size(); ++i) {
        const bool restart = i + 1 < entropy.size() && entropy[i] == 0xFF && entropy[i + 1] >= 0xD0 &&
                             entropy[i + 1] <= 0xD7;
        if (!restart && i + 1 < entropy.size())
            continue;
        const size_t end = restart ? i : entropy.size();
        Bytes strip(entropy.begin() + static_cast<std::ptrdiff_t>(start),
                    entropy.begin() + static_cast<std::ptrdiff_t>(end));
        strip.push_back(0xFF);
        strip.push_back(0xD9);
        EXPECT_EQ(KWJFIFWrite(&w.r, strip.data(), static_cast<int32_t>(strip.size()), 0), 1);
        start = end + 2;
        if (!restart)
            break;
    }
    EXPECT_EQ(KWJFIFWrite(&w.r, nullptr, 0, 1), 1);
    return w.Stream();
}

void ExpectDecodesBitExact(const Bytes &stream, const PageCase &c, const std::string &what)
{
    // The driver's shape: its banner, a restart interval per strip.
    ASSERT_NE(FindMarker(stream, 0xFE), std::string::npos) << what;
    ASSERT_NE(FindMarker(stream, 0xDD), std::string::npos) << what;
    const qtxtest::RawImage expected = OracleExpected(stream);
    ASSERT_EQ(expected.height, c.strips * kStripLines) << what;
    const Decoded whole = DecodeWhole(stream);
    ASSERT_EQ(whole.msg, 0) << what << ": " << Describe(expected, whole);
    EXPECT_EQ(whole.width, c.width) << what;
    EXPECT_EQ(whole.height, c.strips * kStripLines) << what;
    EXPECT_TRUE(whole.pixels == expected.pixels) << what << ": " << Describe(expected, whole);
    const Decoded strips = DecodeInStrips(stream, kStripLines);
    ASSERT_EQ(strips.msg, 0) << what;
    EXPECT_TRUE(strips.pixels == expected.pixels) << what << " in strips";
}

}  // namespace

TEST(JpgDriverStreams, ScannerStripsJoinedByTheDriverDecodeBitExact)
{
    const PageCase cases[] = {
        {1, 0, 8, 611, 11}, {1, 0, 1, 200, 3},  {3, 0, 8, 611, 11}, {3, 1, 5, 611, 10},
        {3, 2, 3, 301, 9},  {3, 3, 8, 611, 11}, {3, 3, 1, 40, 2},
    };
    for (const PageCase &c : cases) {
        const qtxtest::RawImage page = qtxtest::TestPattern(c.width, c.strips * kStripLines, c.components, 3);
        const std::string what = std::to_string(c.components) + " components, subsampling " +
                                 std::to_string(c.subsampling) + ", quality " + std::to_string(c.quality) + ", " +
                                 std::to_string(c.width) + " wide";
        ExpectDecodesBitExact(HeaderedStrips(c, page), c, what + ", headered strips");
        ExpectDecodesBitExact(EntropyStrips(c, page), c, what + ", entropy strips");
    }
}
