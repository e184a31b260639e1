// The encoder: streams libjpeg reads cleanly with the expected tables and
// layout, decoding to exactly what our decoder makes of them, flat levels
// kept, strips equal to the whole image, and the front's checks.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "JpgTestSupport.h"
#include "jpeg/JpgEncoderFront.h"
#include "jpeg/JpgEncoderState.h"
#include "jpeg/JpgFdct.h"
#include "jpeg/JpgStandardTables.h"
#include "jpeg/JpgTables.h"

using namespace jpgtest;

namespace {

// Holds the message and status jpgEncoder returned and a copy of its stream, so the encoder's
// block can be freed before any check looks at the bytes.
struct Encoded {
    int32_t msg = 0, status = 0;
    Bytes stream;
};

// Runs jpgEncoder once at densities 300 horizontal and 200 vertical; a bytesPerLine of zero or
// less means rows packed with no padding, width times components bytes each.
Encoded Encode(const qtxtest::RawImage &img, int32_t code, int32_t bytesPerLine = 0)
{
    Encoded e;
    uint8_t *out = nullptr;
    uint32_t size = 0;
    const int32_t bpl = bytesPerLine > 0 ? bytesPerLine : img.width * img.components;
    // Bits per pixel are 8 per component. The 300 and 200 densities are the values
    // TablesSamplingAndHeader reads back from APP0.
    e.msg = jpgEncoder(img.pixels.data(), &out, code, img.components * 8, img.width, img.height, bpl, 300, 200,
                       &size, &e.status);
    // The stream is copied only when the encoder handed back a block; on a refusal the result
    // keeps an empty stream.
    if (out != nullptr)
        e.stream.assign(out, out + size);
    FreeMemory(out);
    return e;
}

// An image with one level in every sample. The size is computed in size_t from the first factor
// on, so 20000-wide pages of several hundred lines stay in range.
qtxtest::RawImage Flat(int width, int height, int components, uint8_t level)
{
    qtxtest::RawImage img;
    img.width = width;
    img.height = height;
    img.components = components;
    img.pixels.assign(static_cast<size_t>(width) * height * components, level);
    return img;
}

// The payloads of all segments with this marker, in order.
std::vector<Bytes> Segments(const Bytes &s, uint8_t marker)
{
    // Walks the header's marker segments from offset 2, just past SOI. Each segment's two-byte
    // big-endian length counts itself but not the marker, so its payload runs from i + 4 to i + 2
    // + len. For example, a DQT at offset 2 with length 67 has its payload at bytes 6..68, and the
    // next marker is at 71.
    std::vector<Bytes> out;
    size_t i = 2;
    // Stops at SOS, or at the first byte that is not 0xFF. Marker segments that follow the scan
    // are never reached.
    while (i + 4 <= s.size() && s[i] == 0xFF && s[i + 1] != 0xDA) {
        const size_t len = (static_cast<size_t>(s[i + 2]) << 8) | s[i + 3];
        if (s[i + 1] == marker)
            out.emplace_back(s.begin() + static_cast<long>(i + 4), s.begin() + static_cast<long>(i + 2 + len));
        i += 2 + len;
    }
    // For SOS only the scan header's payload is returned, never the entropy data after it.
    if (marker == 0xDA && i + 4 <= s.size())
        out.emplace_back(s.begin() + static_cast<long>(i + 4),
                         s.begin() + static_cast<long>(i + 2 + ((s[i + 2] << 8) | s[i + 3])));
    return out;
}

// Counts FF D0..FF D7 pairs over the whole stream, header included. In entropy data a literal FF
// is followed by a stuffed 00, so there these pairs can only be restart markers.
int CountRestartMarkers(const Bytes &s)
{
    int n = 0;
    for (size_t i = 0; i + 1 < s.size(); ++i)
        n += s[i] == 0xFF && s[i + 1] >= 0xD0 && s[i + 1] <= 0xD7;
    return n;
}

}  // namespace

// For every component count, size and code, libjpeg reads the stream with no warnings and decodes
// it to the same pixels our decoder gives. 611 x 437 is no multiple of 16, and 1037 lines need
// more than one 512-line restart segment. The codes' low nibble is the level and bits 4-5 the
// sampling, so 0x2C and 0x3B also cover 1x2 and 2x2 colour.
TEST(JpgEncoder, LibjpegDecodesOurStreamsAsOurDecoderDoes)
{
    const int codes[] = {0x00, 0x05, 0x0A, 0x0F, 0x1F, 0x2C, 0x3B};
    const struct {
        int w, h;
    } sizes[] = {{611, 437}, {20, 20}, {97, 1037}};
    for (int components : {3, 1}) {
        for (const auto size : sizes) {
            const qtxtest::RawImage img = qtxtest::TestPattern(size.w, size.h, components);
            for (const int code : codes) {
                const std::string what = "components " + std::to_string(components) + " code " + std::to_string(code) +
                                         " " + std::to_string(size.w) + "x" + std::to_string(size.h);
                const Encoded e = Encode(img, code);
                ASSERT_EQ(e.msg, 0) << what;
                const qtxtest::JpegCoefficients coefficients = qtxtest::ReadCoefficients(e.stream);
                ASSERT_TRUE(coefficients.ok) << what << ": " << coefficients.error;
                EXPECT_EQ(coefficients.warnings, 0) << what;
                const qtxtest::RawImage expected = OracleExpected(e.stream);
                const Decoded ours = DecodeWhole(e.stream);
                ASSERT_EQ(ours.msg, 0) << what;
                EXPECT_EQ(expected.width, size.w);
                EXPECT_EQ(expected.height, size.h);
                EXPECT_TRUE(ours.pixels == expected.pixels) << what << ": " << Describe(expected, ours);
                // A sanity bound on the picture itself.
                const qtxtest::JpegDecodeResult plain = qtxtest::DecodeJpeg(e.stream);
                // The bound is looser for colour than for grey. It only catches a picture that has
                // gone badly wrong, not a loss of a little quality.
                EXPECT_GT(qtxtest::Psnr(img, plain.image), components == 1 ? 27.0 : 14.0) << what;
            }
        }
    }
}

// The low nibble of the code picks the table level and bits 4-5 pick the luminance sampling.
TEST(JpgEncoder, TablesSamplingAndHeader)
{
    const qtxtest::RawImage colour = qtxtest::TestPattern(64, 48, 3);
    // Sampling option by quality code bits 4-5: 2x1, 1x1, 1x2, 2x2.
    const struct {
        int code, h, v;
    } samplings[] = {{0x0A, 2, 1}, {0x1A, 1, 1}, {0x2A, 1, 2}, {0x3A, 2, 2}, {0x8A, 2, 1}};
    for (const auto &s : samplings) {
        const Encoded e = Encode(colour, s.code);
        ASSERT_EQ(e.msg, 0);
        const qtxtest::JpegCoefficients c = qtxtest::ReadCoefficients(e.stream);
        ASSERT_TRUE(c.ok);
        // Both chroma components stay 1x1 and share table 1, while luminance uses table 0.
        ASSERT_EQ(c.components.size(), 3u);
        EXPECT_EQ(c.components[0].h, s.h) << s.code;
        EXPECT_EQ(c.components[0].v, s.v) << s.code;
        EXPECT_EQ(c.components[1].h, 1);
        EXPECT_EQ(c.components[2].quant_table, 1);
        EXPECT_EQ(c.components[0].quant_table, 0);
    }
    // Grey ignores the sampling bits.
    const Encoded grey = Encode(qtxtest::TestPattern(64, 48, 1), 0x3A);
    const qtxtest::JpegCoefficients g = qtxtest::ReadCoefficients(grey.stream);
    ASSERT_TRUE(g.ok);
    EXPECT_EQ(g.components[0].h, 1);
    EXPECT_EQ(g.components[0].v, 1);

    // Quality 100 (level 15): s = 110.64, c = 109, so trunc((109 + base) /
    // 110.64) is 1 but for the luminance bases above 112, which give 2;
    // quality 75 (level 10) and 50 (level 5) spot values of the rule.
    const qtxtest::JpegCoefficients q100 = qtxtest::ReadCoefficients(Encode(colour, 0x1F).stream);
    for (int k = 0; k < 64; ++k) {
        // Chroma is 1 at every position at this level, whatever its base.
        EXPECT_EQ(q100.quant_tables[0][k], kJpgLuminanceQuantBase[k] > 112 ? 2 : 1) << k;
        EXPECT_EQ(q100.quant_tables[1][k], 1) << k;
    }
    // 0x1A selects level 10 with 1x1 sampling. The sampling does not change the tables.
    const qtxtest::JpegCoefficients q75 = qtxtest::ReadCoefficients(Encode(colour, 0x1A).stream);
    // s = 3.44, c = 2: trunc((2 + 16) / 3.44) = 5, weighted 0.9 -> 5;
    // position 3: trunc((2 + 16) / 3.44) = 5, weight 1; position 63:
    // trunc(101 / 3.44) = 29.
    EXPECT_EQ(q75.quant_tables[0][0], 5);
    EXPECT_EQ(q75.quant_tables[0][3], 5);
    EXPECT_EQ(q75.quant_tables[0][63], 29);
    EXPECT_EQ(q75.quant_tables[1][63], 29);
    // 0x15 selects level 5 with 2x1 sampling.
    const qtxtest::JpegCoefficients q50 = qtxtest::ReadCoefficients(Encode(colour, 0x15).stream);
    // s = 1.0576, c = 0: trunc(16 / 1.0576) = 15, trunc(15 * 0.9 + 0.5) = 14.
    EXPECT_EQ(q50.quant_tables[0][0], 14);
    EXPECT_EQ(q50.quant_tables[0][2], 9);   // trunc(10 / 1.0576) = 9, 0.95 -> 9
    EXPECT_EQ(q50.quant_tables[0][63], 93); // trunc(99 / 1.0576)

    // Huffman tables: the standard ones, byte for byte as libjpeg writes them.
    qtxtest::JpegEncodeOptions o;
    // libjpeg with default options writes the standard Huffman tables. Sorting the payloads makes
    // the order of the DHT segments irrelevant, but the tables must be grouped into segments the
    // same way.
    const Bytes reference = qtxtest::EncodeJpeg(colour, o);
    std::vector<Bytes> ours = Segments(Encode(colour, 0x0A).stream, 0xC4);
    std::vector<Bytes> theirs = Segments(reference, 0xC4);
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    EXPECT_EQ(ours, theirs);

    // APP0 densities, banner, frame header.
    const Encoded e = Encode(colour, 0x0A);
    // APP0 payload: the identifier "JFIF" and a zero, two version bytes, units at byte 7 (1 means
    // dots per inch), then the X and Y densities big-endian.
    const Bytes app0 = Segments(e.stream, 0xE0).at(0);
    EXPECT_EQ(Bytes(app0.begin(), app0.begin() + 5), (Bytes{'J', 'F', 'I', 'F', 0}));
    EXPECT_EQ(app0[7], 1);
    EXPECT_EQ((app0[8] << 8) | app0[9], 300);
    EXPECT_EQ((app0[10] << 8) | app0[11], 200);
    // The COM segment is the banner, checked by its length alone.
    EXPECT_EQ(Segments(e.stream, 0xFE).at(0).size(), 57u);
    // 48 lines fit in a single restart segment.
    EXPECT_TRUE(Segments(e.stream, 0xDD).empty()) << "one segment: no DRI";
    EXPECT_EQ(CountRestartMarkers(e.stream), 0);
}

TEST(JpgEncoder, FdctAndQuantisationMatchLibjpegsFastIntegerEncoder)
{
    // libjpeg with the fast integer DCT and our own tables quantises the
    // same way (rounding half away from zero) from the same samples.
    const qtxtest::RawImage img = qtxtest::TestPattern(133, 71, 1, 5);
    // Levels 0, 7, 12 and 15, all 2x1. Only the grey component is compared, so the sampling plays
    // no part.
    for (const int code : {0x00, 0x07, 0x0C, 0x0F}) {
        const Encoded e = Encode(img, code);
        const qtxtest::JpegCoefficients ours = qtxtest::ReadCoefficients(e.stream);
        ASSERT_TRUE(ours.ok);
        // libjpeg takes its tables as unsigned int, so our table's bytes are widened before being
        // handed over.
        std::vector<unsigned int> table(ours.quant_tables[0].begin(), ours.quant_tables[0].end());
        qtxtest::JpegEncodeOptions o;
        o.fast_integer_dct = true;
        o.quant_table[0] = table.data();
        o.quality = 50;  // scale 100 %: the table as given
        const qtxtest::JpegCoefficients theirs = qtxtest::ReadCoefficients(qtxtest::EncodeJpeg(img, o));
        ASSERT_TRUE(theirs.ok);
        EXPECT_EQ(theirs.quant_tables[0], ours.quant_tables[0]);
        // Equal coefficients show the same fast integer DCT, the same samples, and the same
        // rounding of each quotient.
        EXPECT_EQ(ours.components[0].coef, theirs.components[0].coef) << "code " << code;
    }
}

TEST(JpgFdct, VectorAndScalarAgreeOnEveryInput)
{
#if defined(__x86_64__)
    // The check is made when the test runs, so a build for x86-64 still skips on a processor
    // without AVX2.
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no AVX2 on this processor";
    // Quantisation tables at both ends (all 1: the largest coefficients
    // survive; all 255: nearly everything rounds away) and a mixed one.
    std::mt19937 rng(5);
    // Three reciprocal tables: all 1, all 255, and random values from 1 to 255 drawn from a fixed
    // seed.
    std::vector<JpgReciprocals> tables;
    for (int kind = 0; kind < 3; ++kind) {
        JPGQuantTable t{};
        for (int k = 0; k < 64; ++k)
            t.values[k] = static_cast<uint8_t>(kind == 0 ? 1 : kind == 1 ? 255 : 1 + rng() % 255);
        ASSERT_EQ(jpgBuildQuantTb(&t, 11), JPGMsg_Ok);
        JpgReciprocals r;
        jpgBuildReciprocals(t.factors, &r);
        tables.push_back(r);
    }
    // Blocks 19 bytes apart (room for two side by side): flat black and
    // white, the 0/255 checkerboard (the largest high frequencies), stripes,
    // extremes at random, noise, and each cosine pair's sign pattern at full
    // swing, both ways round (the largest value of each coefficient and so
    // of the pass's intermediates).
    constexpr int kStride = 19;
    // trial % 7 picks the pattern. (trial / 7) % 8 and (trial / 56) % 8 give u and v, and (trial /
    // 448) % 2 gives flip, so every 896 trials cover each u, v and flip for every pattern. For
    // example, trial 68 is pattern 5 with u = 1, v = 1, no flip.
    constexpr int kPatterns = 7;
    // Sign of the DCT basis cos((2x + 1)kπ/16) at column x mod 8. The 19-byte rows repeat the
    // 8-pixel pattern, and k = 0 is always non-negative.
    const auto cosineSign = [](int k, int x) {
        return std::cos((2 * (x % 8) + 1) * k * 3.14159265358979 / 16) >= 0;
    };
    for (int trial = 0; trial < 7000; ++trial) {
        uint8_t block[8 * kStride];
        const int u = trial / kPatterns % 8, v = trial / kPatterns / 8 % 8;
        const bool flip = trial / kPatterns / 64 % 2 != 0;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < kStride; ++x) {
                uint8_t value = 0;
                switch (trial % kPatterns) {
                case 0: value = 0; break;
                case 1: value = 255; break;
                case 2: value = (x + y) % 2 != 0 ? 255 : 0; break;
                case 3: value = x % 2 != 0 ? 255 : 0; break;
                case 4: value = rng() % 2 != 0 ? 255 : 0; break;
                case 5:
                    // 255 where the horizontal and vertical signs agree, that is the sign of their
                    // product, inverted when flip is set.
                    value = (cosineSign(u, x) == cosineSign(v, y)) != flip ? 255 : 0;
                    break;
                default: value = static_cast<uint8_t>(rng()); break;
                }
                block[y * kStride + x] = value;
            }
        }
        // Every block is checked under all three tables, scalar against AVX2, down to the last
        // coefficient.
        for (const JpgReciprocals &r : tables) {
            int32_t scalar[64], vector[64];
            jpgFdctQuantise(block, kStride, r, scalar);
            jpgFdctQuantiseAvx2(block, kStride, r, vector);
            ASSERT_EQ(std::vector<int32_t>(scalar, scalar + 64), std::vector<int32_t>(vector, vector + 64))
                << "trial " << trial;
            // The pair in 16-bit lanes against the scalar transform of each
            // block, from an odd start so the right block straddles the stride.
            int32_t scalarPair[128], vectorPair[128];
            // The left block covers columns 3..10 and the right block 11..18, which ends on the
            // last byte of each 19-byte row.
            jpgFdctQuantisePair(block + 3, kStride, r, scalarPair);
            jpgFdctQuantisePairAvx2(block + 3, kStride, r, vectorPair);
            int32_t left[64], right[64];
            jpgFdctQuantise(block + 3, kStride, r, left);
            jpgFdctQuantise(block + 11, kStride, r, right);
            // The scalar pair's first 64 values are the left block's own transform and the next 64
            // the right block's.
            ASSERT_EQ(std::vector<int32_t>(scalarPair, scalarPair + 64), std::vector<int32_t>(left, left + 64));
            ASSERT_EQ(std::vector<int32_t>(scalarPair + 64, scalarPair + 128),
                      std::vector<int32_t>(right, right + 64));
            // The AVX2 pair must then match the scalar pair in all 128 values.
            ASSERT_EQ(std::vector<int32_t>(vectorPair, vectorPair + 128),
                      std::vector<int32_t>(scalarPair, scalarPair + 128))
                << "trial " << trial;
        }
    }
#else
    GTEST_SKIP() << "scalar only";
#endif
}

TEST(JpgEncoder, PaddingRepeatsTheLastPixelAndLine)
{
    // 20 x 20 against 24 x 24 with columns and lines 20..23 copied from 19:
    // the coefficients of every block agree.
    for (int components : {1, 3}) {
        const qtxtest::RawImage small = qtxtest::TestPattern(20, 20, components, 3);
        qtxtest::RawImage big = Flat(24, 24, components, 0);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                for (int c = 0; c < components; ++c)
                    big.pixels[(y * 24 + x) * components + c] =
                        small.pixels[(std::min(y, 19) * 20 + std::min(x, 19)) * components + c];
        // 0x1C gives 1x1 sampling, so both images make 3 x 3 blocks of 8 per component and their
        // coefficients line up block for block.
        const qtxtest::JpegCoefficients a = qtxtest::ReadCoefficients(Encode(small, 0x1C).stream);
        const qtxtest::JpegCoefficients b = qtxtest::ReadCoefficients(Encode(big, 0x1C).stream);
        ASSERT_TRUE(a.ok && b.ok);
        for (size_t c = 0; c < a.components.size(); ++c)
            EXPECT_EQ(a.components[c].coef, b.components[c].coef) << components;
    }
}

TEST(JpgEncoder, SubsampledChromaTakesEachGroupsTopLeftPixel)
{
    // A picture whose 2 x 2 groups carry their colour only in the top-left
    // pixel has the chroma of one whose groups are filled with it.
    qtxtest::RawImage sparse = Flat(32, 32, 3, 128), filled = Flat(32, 32, 3, 128);
    for (int y = 0; y < 32; y += 2) {
        for (int x = 0; x < 32; x += 2) {
            // The values stay within a byte: x * 8 reaches 240, and 200 - x * 3 falls no lower
            // than 110.
            const uint8_t rgb[3] = {static_cast<uint8_t>(x * 8), static_cast<uint8_t>(y * 8), static_cast<uint8_t>(200 - x * 3)};
            for (int c = 0; c < 3; ++c) {
                sparse.pixels[(y * 32 + x) * 3 + c] = rgb[c];
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        filled.pixels[((y + dy) * 32 + x + dx) * 3 + c] = rgb[c];
            }
        }
    }
    // 0x3C gives 2x2 sampling, so each chroma sample covers one 2 x 2 group.
    const qtxtest::JpegCoefficients a = qtxtest::ReadCoefficients(Encode(sparse, 0x3C).stream);
    const qtxtest::JpegCoefficients b = qtxtest::ReadCoefficients(Encode(filled, 0x3C).stream);
    ASSERT_TRUE(a.ok && b.ok);
    EXPECT_EQ(a.components[1].coef, b.components[1].coef);
    EXPECT_EQ(a.components[2].coef, b.components[2].coef);
    // Luminance must differ, because the other three pixels of each sparse group keep level 128.
    EXPECT_NE(a.components[0].coef, b.components[0].coef);
}

TEST(JpgEncoder, FlatLevelsKeepTheirLevel)
{
    // Quality 100: every grey level comes back exactly.
    for (int level = 0; level < 256; ++level) {
        // 0x1F is level 15 with 1x1 sampling, and 16 x 16 is four whole blocks, so no padding is
        // involved.
        const Decoded d = DecodeWhole(Encode(Flat(16, 16, 1, static_cast<uint8_t>(level)), 0x1F).stream);
        ASSERT_EQ(d.msg, 0);
        EXPECT_EQ(d.pixels, Bytes(256, static_cast<uint8_t>(level))) << level;
    }
    // Every other quality: no systematic bias over the levels (truncating
    // negative quotients made flat areas darker).
    for (int q = 0; q < 15; ++q) {
        double sum = 0;
        int worst = 0;
        for (int level = 0; level < 256; ++level) {
            // Codes 0..14 are levels 0..14 with bits 4-5 clear. With one component the sampling
            // bits have no effect.
            const Decoded d = DecodeWhole(Encode(Flat(16, 8, 1, static_cast<uint8_t>(level)), q).stream);
            ASSERT_EQ(d.msg, 0);
            const int error = d.pixels[0] - level;
            sum += error;
            worst = std::max(worst, std::abs(error));
        }
        // The mean signed error over all 256 levels must stay under half a level, and no single
        // level may be off by more than 8.
        EXPECT_LT(std::fabs(sum / 256.0), 0.5) << "level code " << q;
        EXPECT_LE(worst, 8) << "level code " << q;
    }
}

TEST(JpgEncoder, RestartSegmentsOf512Lines)
{
    // 1000 lines: segments of 512 and 488 lines, DRI = MCUs of 512 lines,
    // one RST0; 512 lines: no DRI.
    const Encoded tall = Encode(qtxtest::TestPattern(40, 1000, 1), 0x0A);
    ASSERT_EQ(tall.msg, 0);
    const std::vector<Bytes> dri = Segments(tall.stream, 0xDD);
    ASSERT_EQ(dri.size(), 1u);
    // The interval counts MCUs, not lines: 5 MCUs a row times 64 rows is 320.
    EXPECT_EQ((dri[0][0] << 8) | dri[0][1], 5 * 64);
    EXPECT_EQ(CountRestartMarkers(tall.stream), 1);
    EXPECT_EQ(DecodeWhole(tall.stream).pixels, OracleExpected(tall.stream).pixels);
    const Encoded exact = Encode(qtxtest::TestPattern(40, 512, 1), 0x0A);
    EXPECT_TRUE(Segments(exact.stream, 0xDD).empty());
    EXPECT_EQ(CountRestartMarkers(exact.stream), 0);
    // Very wide: at most 65535 MCUs a segment. Grey 20000 wide (2500 MCUs
    // a row) halves 512 lines to 128 (40000 MCUs); 2x2 colour (1250 MCUs a
    // row) keeps 512 lines (40000 MCUs).
    const struct {
        int components, code, lines, interval, restarts;
    } wide[] = {{1, 0x0A, 600, 40000, 4}, {3, 0x3A, 520, 40000, 1}};
    for (const auto &w : wide) {
        const Encoded e = Encode(Flat(20000, w.lines, w.components, 90), w.code);
        ASSERT_EQ(e.msg, 0);
        const std::vector<Bytes> wideDri = Segments(e.stream, 0xDD);
        ASSERT_EQ(wideDri.size(), 1u);
        EXPECT_EQ((wideDri[0][0] << 8) | wideDri[0][1], w.interval) << w.components;
        EXPECT_EQ(CountRestartMarkers(e.stream), w.restarts) << w.components;
        const qtxtest::JpegCoefficients c = qtxtest::ReadCoefficients(e.stream);
        ASSERT_TRUE(c.ok);
        EXPECT_EQ(c.warnings, 0);
    }
}

// In the list, each image follows a differently shaped one, and each is encoded twice. A first
// encode follows the previous image's second encode, so any state left behind would show up as a
// different stream.
TEST(JpgEncoder, SegmentBlocksKeptFromTheLastImageCarryNothingOver)
{
    // Each image first after a different one (larger, more segments, other
    // components), then again after itself: the same stream both times.
    const qtxtest::RawImage images[] = {qtxtest::TestPattern(40, 1000, 1, 2), qtxtest::TestPattern(9, 17, 3, 3),
                                        qtxtest::TestPattern(300, 1100, 3, 4), qtxtest::TestPattern(1, 1, 1, 5)};
    for (const qtxtest::RawImage &img : images) {
        // 0x2F selects level 15 with 1x2 sampling.
        const Encoded first = Encode(img, 0x2F);
        const Encoded again = Encode(img, 0x2F);
        ASSERT_EQ(first.msg, 0);
        EXPECT_EQ(again.stream, first.stream) << img.width << " x " << img.height;
        EXPECT_EQ(DecodeWhole(first.stream).pixels, OracleExpected(first.stream).pixels);
    }
}

TEST(JpgEncoder, StripsEqualTheWholeImage)
{
    for (int components : {1, 3}) {
        const qtxtest::RawImage img = qtxtest::TestPattern(90, 1100, components, 9);
        // Five bytes of padding after every row make the encoder honour the stride, not the width.
        const int32_t bpl = 90 * components + 5;  // a padded input stride
        std::vector<uint8_t> padded(static_cast<size_t>(bpl) * 1100);
        for (int y = 0; y < 1100; ++y)
            std::memcpy(padded.data() + static_cast<size_t>(y) * bpl, img.pixels.data() + y * 90 * components,
                        90 * components);
        for (const int sampling : {0, 48}) {
            uint32_t wholeSize = 0;
            // LFJPGJpegEncoderImage encodes the whole image and reports the stream's size;
            // LFJPGReadJFIF then copies the stream into the caller's block.
            ASSERT_EQ(LFJPGJpegEncoderImage(padded.data(), sampling, 80, components * 8, 90, 1100, bpl, 300, 300,
                                            &wholeSize),
                      JPGMsg_Ok);
            Bytes whole(wholeSize);
            ASSERT_EQ(LFJPGReadJFIF(whole.data(), wholeSize), JPGMsg_Ok);
            ASSERT_EQ(LFJPGJpegEncoder(sampling, 80, components * 8, 90, 1100, 300, 300), JPGMsg_Ok);
            uint32_t size = 0;
            // Strips of 32 lines start at y = 0, 32, ..., 1088. size stays 0 until the last strip,
            // which completes the stream.
            for (int y = 0; y < 1100; y += 32) {
                ASSERT_EQ(LFJPGWriteStrip(padded.data() + static_cast<size_t>(y) * bpl, y, 32, bpl, &size), JPGMsg_Ok);
                EXPECT_EQ(size == 0, y + 32 < 1100);
            }
            Bytes strips(size);
            ASSERT_EQ(LFJPGReadJFIF(strips.data(), size), JPGMsg_Ok);
            EXPECT_EQ(strips, whole) << components << " " << sampling;
            // Copying the stream out leaves no encoder state behind.
            EXPECT_FALSE(jpgHasEncoderState());
        }
    }
}

TEST(JpgEncoder, StateLayerChecks)
{
    uint32_t size = 7;
    const std::vector<uint8_t> pixels(64 * 64 * 3, 50);
    // A strip with no setup is refused, and size is cleared to 0 from the 7 it held.
    EXPECT_EQ(LFJPGWriteStrip(pixels.data(), 0, 16, 64, &size), JPGMsg_WrongSequence);
    EXPECT_EQ(size, 0u);
    struct {
        int32_t sampling, quality, bits, width, height, code;
    } setups[] = {
        {8, 50, 8, 64, 64, JPGMsg_BadParameter},    {0, 101, 8, 64, 64, JPGMsg_BadParameter},
        {0, -1, 8, 64, 64, JPGMsg_BadParameter},    {0, 50, 16, 64, 64, JPGMsg_NotSupported},
        {0, 50, 8, 65536, 64, JPGMsg_NotSupported}, {0, 50, 8, 0, 64, JPGMsg_BadParameter},
        {0, 50, 8, 64, -1, JPGMsg_BadParameter},    {48, 100, 24, 64, 64, JPGMsg_Ok},
    };
    // A refused setup leaves no state. Only a successful setup, the last row of the table, leaves
    // one in place.
    for (const auto &s : setups) {
        EXPECT_EQ(LFJPGJpegEncoder(s.sampling, s.quality, s.bits, s.width, s.height, 300, 300), s.code);
        EXPECT_EQ(jpgHasEncoderState(), s.code == JPGMsg_Ok);
    }
    // Strips out of order, and a stream copied into too small a block.
    EXPECT_EQ(LFJPGWriteStrip(pixels.data(), 16, 16, 192, &size), JPGMsg_WrongSequence);
    EXPECT_FALSE(jpgHasEncoderState());
    ASSERT_EQ(LFJPGJpegEncoder(0, 50, 24, 64, 64, 300, 300), JPGMsg_Ok);
    // 191 is one byte short of 64 pixels times 3 components.
    EXPECT_EQ(LFJPGWriteStrip(pixels.data(), 0, 16, 191, &size), JPGMsg_BadParameter);
    ASSERT_EQ(LFJPGJpegEncoder(0, 50, 24, 64, 64, 300, 300), JPGMsg_Ok);
    ASSERT_EQ(LFJPGWriteImage(pixels.data(), 192, &size), JPGMsg_Ok);
    Bytes shortBlock(size - 1);
    // A block one byte too small is refused with JPGMsg_NoMemory, and the refusal drops the state
    // too. The next read therefore finds no stream and reports a wrong sequence.
    EXPECT_EQ(LFJPGReadJFIF(shortBlock.data(), size - 1), JPGMsg_NoMemory);
    EXPECT_FALSE(jpgHasEncoderState());
    EXPECT_EQ(LFJPGReadJFIF(shortBlock.data(), size), JPGMsg_WrongSequence);
}

TEST(JpgEncoderFront, ArgumentChecks)
{
    const std::vector<uint8_t> pixels(40 * 30 * 3, 77);
    uint8_t *out = nullptr;
    uint32_t size = 5;
    int32_t status = 1;
    // A missing status or size pointer is refused before anything else is checked.
    EXPECT_EQ(jpgEncoder(pixels.data(), &out, 0x0A, 24, 40, 30, 120, 300, 300, &size, nullptr), ERR_BADVALUE);
    EXPECT_EQ(jpgEncoder(pixels.data(), &out, 0x0A, 24, 40, 30, 120, 300, 300, nullptr, &status), ERR_BADVALUE);
    struct Case {
        const uint8_t *src;
        uint8_t **ppOut;
        int32_t code, bits, width, height, bpl;
        LF_MSG msg;
        LF_STATUS status;
    } cases[] = {
        {nullptr, &out, 0x0A, 24, 40, 30, 120, ERR_BADVALUE, SS_BADNIDATA},
        {pixels.data(), nullptr, 0x0A, 24, 40, 30, 120, ERR_BADVALUE, SS_BADNIDATA},
        {pixels.data(), &out, 0x0A, 24, 0, 30, 120, ERR_BADVALUE, SS_ILLEGALDATA},
        {pixels.data(), &out, 0x0A, 24, 40, -2, 120, ERR_BADVALUE, SS_ILLEGALDATA},
        {pixels.data(), &out, 0x0A, 24, 40, 30, 119, ERR_BADVALUE, SS_ILLEGALDATA},
        {pixels.data(), &out, 0x40, 24, 40, 30, 120, ERR_BADVALUE, SS_ILLEGALDATA},
        {pixels.data(), &out, 0x0A, 1, 40, 30, 120, ERR_NOTSUPPORT, SS_BADSCANMODE},
        {pixels.data(), &out, 0x0A, 16, 40, 30, 120, ERR_NOTSUPPORT, SS_BADSCANMODE},
        {pixels.data(), &out, 0x0A, 24, 70000, 30, 210000, ERR_NOTSUPPORT, SS_BADSCANMODE},
        {pixels.data(), &out, 0x0A, 24, 40, 30, 120, ERR_SUCCESS, SS_SUCCESS},
        {pixels.data(), &out, 0x8F, 8, 40, 30, 40, ERR_SUCCESS, SS_SUCCESS},
    };
    // size and out are reset for each case, so a refusal is shown to write 0 and leave out null.
    for (const Case &c : cases) {
        size = 5;
        out = nullptr;
        EXPECT_EQ(jpgEncoder(c.src, c.ppOut, c.code, c.bits, c.width, c.height, c.bpl, 300, 300, &size, &status), c.msg)
            << c.code << " " << c.bits << " " << c.width;
        EXPECT_EQ(status, c.status);
        if (c.msg == ERR_SUCCESS) {
            ASSERT_NE(out, nullptr);
            // On success the returned block holds at least the reported number of bytes.
            EXPECT_GE(malloc_usable_size(out), size);
            EXPECT_EQ(qtxtest::DecodeJpeg(Bytes(out, out + size)).ok, true);
        } else {
            EXPECT_EQ(out, nullptr);
            EXPECT_EQ(size, 0u);
        }
        FreeMemory(out);
    }
    // A caller's block is written in place.
    std::vector<uint8_t> block(100000, 0xAB);
    uint8_t *mine = block.data();
    ASSERT_EQ(jpgEncoder(pixels.data(), &mine, 0x0A, 24, 40, 30, 120, 300, 300, &size, &status), 0);
    EXPECT_EQ(mine, block.data());
    // The stream starts with SOI's FF and ends with EOI's D9. The 0xAB just past the end shows
    // nothing is written beyond size.
    EXPECT_EQ(block[0], 0xFF);
    EXPECT_EQ(block[size - 1], 0xD9);
    EXPECT_EQ(block[size], 0xAB);
}
