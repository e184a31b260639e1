// The codec's AVX2 paths against its scalar references on whole streams:
// every decoded byte and every encoded byte the same, over a table of
// streams (grey and colour, every sampling, restart intervals 0, 1 and 3,
// widths around the vector steps and a page width, quality at both ends);
// and the encoder's line and block steps on their own inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "JpegOracle.h"
#include "jpeg/JpgColourConvert.h"
#include "jpeg/JpgDecoderFront.h"
#include "jpeg/JpgEncode.h"
#include "jpeg/JpgEncoderFront.h"
#include "jpeg/JpgVectorChoice.h"

namespace {

constexpr int kHeight = 19;  // one MCU row and a part of the next for every sampling
const int kWidths[] = {1, 7, 8, 9, 33, 2479};

std::vector<uint8_t> DecodeWith(bool vectors, const std::vector<uint8_t>& stream)
{
    jpgAllowVectorPaths(vectors);
    uint8_t* image = nullptr;
    int32_t bits = 0, width = 0, height = 0, bpl = 0, xRes = 0, yRes = 0, status = 0;
    const int32_t msg = jpgDecoder(stream.data(), &image, static_cast<uint32_t>(stream.size()), 0,
                                   0, &bits, &width, &height, &bpl, &xRes, &yRes, &status);
    jpgAllowVectorPaths(true);
    EXPECT_EQ(msg, 0);
    std::vector<uint8_t> out;
    if (image != nullptr && msg == 0)
        out.assign(image, image + static_cast<size_t>(bpl) * static_cast<size_t>(height));
    FreeMemory(image);
    return out;
}

std::vector<uint8_t> EncodeWith(bool vectors, const qtxtest::RawImage& img, int32_t code)
{
    jpgAllowVectorPaths(vectors);
    uint8_t* out = nullptr;
    uint32_t size = 0;
    int32_t status = 0;
    const int32_t msg =
        jpgEncoder(img.pixels.data(), &out, code, img.components * 8, img.width, img.height,
                   img.width * img.components, 300, 300, &size, &status);
    jpgAllowVectorPaths(true);
    EXPECT_EQ(msg, 0);
    std::vector<uint8_t> stream;
    if (out != nullptr && msg == 0)
        stream.assign(out, out + size);
    FreeMemory(out);
    return stream;
}

struct Sampling {
    int h, v;
};

TEST(JpgVectorPaths, DecoderGivesTheScalarBytesOnEveryStream)
{
    for (const int components : {1, 3}) {
        for (const Sampling s : {Sampling{1, 1}, Sampling{2, 1}, Sampling{1, 2}, Sampling{2, 2}}) {
            if (components == 1 && (s.h != 1 || s.v != 1))
                continue;
            for (const int width : kWidths) {
                const qtxtest::RawImage img = qtxtest::TestPattern(width, kHeight, components, 3);
                for (const int restart : {0, 1, 3}) {
                    for (const int quality : {1, 100}) {
                        qtxtest::JpegEncodeOptions o;
                        o.quality = quality;
                        o.h_samp[0] = s.h;
                        o.v_samp[0] = s.v;
                        o.restart_interval = restart;
                        const std::vector<uint8_t> stream = qtxtest::EncodeJpeg(img, o);
                        const std::vector<uint8_t> scalar = DecodeWith(false, stream);
                        ASSERT_FALSE(scalar.empty());
                        ASSERT_EQ(DecodeWith(true, stream), scalar)
                            << components << " components, " << s.h << "x" << s.v << ", width "
                            << width << ", restart " << restart << ", quality " << quality;
                    }
                }
            }
        }
    }
}

TEST(JpgVectorPaths, EncoderWritesTheScalarBytesOnEveryPicture)
{
    // Quality levels 0 and 15; colour in each sampling (bits 4-5).
    for (const int components : {1, 3}) {
        for (const int width : kWidths) {
            const qtxtest::RawImage img = qtxtest::TestPattern(width, kHeight, components, 4);
            for (const int32_t level : {0x00, 0x0F}) {
                for (const int32_t sampling : {0x00, 0x10, 0x20, 0x30}) {
                    if (components == 1 && sampling != 0)
                        continue;
                    const int32_t code = level | sampling;
                    const std::vector<uint8_t> scalar = EncodeWith(false, img, code);
                    ASSERT_FALSE(scalar.empty());
                    ASSERT_EQ(EncodeWith(true, img, code), scalar)
                        << components << " components, width " << width << ", code " << code;
                }
            }
        }
    }
}

TEST(JpgVectorPaths, EncoderWritesTheScalarBytesAcrossRestartSegments)
{
    // Taller than one 512-line segment: the stream carries a restart marker.
    constexpr int kTallHeight = 530;
    for (const int width : {1, 9, 2479}) {
        const qtxtest::RawImage img = qtxtest::TestPattern(width, kTallHeight, 3, 5);
        for (const int32_t code : {0x00, 0x1F, 0x2F, 0x30}) {
            const std::vector<uint8_t> scalar = EncodeWith(false, img, code);
            ASSERT_FALSE(scalar.empty());
            const uint8_t rst0[] = {0xFF, 0xD0};
            EXPECT_NE(std::search(scalar.begin(), scalar.end(), rst0, rst0 + 2), scalar.end());
            ASSERT_EQ(EncodeWith(true, img, code), scalar)
                << "width " << width << ", code " << code;
        }
    }
}

// Zig-zag positions of a few natural positions, read off the zig-zag
// figure: (row 0, col 1) is 1, (1, 0) is 2, (2, 0) is 3, (0, 2) is 5,
// (0, 7) is 28, (7, 0) is 35, (7, 6) is 62, (7, 7) is 63.
struct NonZeroCase {
    std::vector<int> natural;  // non-zero coefficients (value 1 each)
    uint64_t bits;
};

TEST(JpgVectorPaths, AcTermsNonZeroBitsFollowTheZigZagOrder)
{
    const NonZeroCase cases[] = {
        {{}, 0},
        {{0}, 0},  // the DC term has no bit
        {{1}, uint64_t{1} << 1},
        {{8, 16}, (uint64_t{1} << 2) | (uint64_t{1} << 3)},
        {{2, 7, 56}, (uint64_t{1} << 5) | (uint64_t{1} << 28) | (uint64_t{1} << 35)},
        {{62, 63}, (uint64_t{1} << 62) | (uint64_t{1} << 63)},
    };
    alignas(32) uint32_t terms[64];
    for (const NonZeroCase& c : cases) {
        alignas(32) int32_t coef[64] = {};
        for (const int n : c.natural)
            coef[n] = 1;
        EXPECT_EQ(jpgAcTerms(coef, terms), c.bits);
        jpgAllowVectorPaths(true);
        EXPECT_EQ(jpgSelectAcTerms()(coef, terms), c.bits);
    }
    // Every coefficient set, with extreme and negative values: all 63 AC bits.
    alignas(32) int32_t full[64];
    for (int k = 0; k < 64; ++k)
        full[k] = k % 2 == 0 ? -1023 - k : 2047;
    EXPECT_EQ(jpgSelectAcTerms()(full, terms), ~uint64_t{1});
    EXPECT_EQ(jpgAcTerms(full, terms), ~uint64_t{1});
}

// Size and value bits of T.81 F.1.2.2: the magnitude's bit count, then the
// low bits of v (positive) or of v - 1 (negative); beyond +-1023 limited.
struct AcTermCase {
    int32_t v;
    uint32_t size;
    uint32_t bits;
};

TEST(JpgVectorPaths, AcTermsCarryTheSizeAndValueBits)
{
    const AcTermCase cases[] = {
        {0, 0, 0},         {1, 1, 1},          {-1, 1, 0},        {2, 2, 2},
        {-2, 2, 1},        {3, 2, 3},          {-3, 2, 0},        {255, 8, 255},
        {-256, 9, 255},    {1023, 10, 1023},   {-1023, 10, 0},    {1024, 10, 1023},
        {-1024, 10, 0},    {70000, 10, 1023},  {-70000, 10, 0},   {-512, 10, 511},
    };
    for (const bool vectors : {false, true}) {
        jpgAllowVectorPaths(vectors);
        for (const AcTermCase& c : cases) {
            alignas(32) int32_t coef[64];
            alignas(32) uint32_t terms[64];
            for (int32_t& v : coef)
                v = c.v;
            jpgSelectAcTerms()(coef, terms);
            for (int k = 0; k < 64; ++k) {
                ASSERT_EQ(terms[k] >> 16, c.size) << c.v << " at " << k;
                ASSERT_EQ(terms[k] & 0xFFFF, c.bits) << c.v << " at " << k;
            }
        }
    }
    jpgAllowVectorPaths(true);
    // Random sparse blocks over the whole range: vector and scalar agree.
    std::srand(7);
    for (int i = 0; i < 2000; ++i) {
        alignas(32) int32_t coef[64];
        for (int32_t& v : coef)
            v = std::rand() % 4 == 0 ? std::rand() % 4095 - 2047 : 0;
        alignas(32) uint32_t scalar[64], vector[64];
        ASSERT_EQ(jpgSelectAcTerms()(coef, vector), jpgAcTerms(coef, scalar)) << i;
        ASSERT_EQ(std::vector<uint32_t>(vector, vector + 64), std::vector<uint32_t>(scalar, scalar + 64))
            << i;
    }
}

// The one-pass conversion of a whole line gives each component's samples
// as converting it alone does (the encoder's road for colour lines).
TEST(JpgVectorPaths, RgbLineToAllThreeGivesEachComponentsSamples)
{
    JpgRgbTables tables;
    jpgCreateRGBToYCbCr(&tables, 12);
    std::srand(13);
    for (const bool vectors : {false, true}) {
        jpgAllowVectorPaths(vectors);
        const JpgRgbYccLineFunction all = jpgSelectRgbYccLine();
        for (const int step : {1, 2, 3}) {
            std::vector<int> widths;
            for (int w = 1; w <= 50; ++w)
                widths.push_back(w);
            widths.push_back(2479);
            for (const int width : widths) {
                std::vector<uint8_t> line(static_cast<size_t>(3 * width));
                for (uint8_t& v : line)
                    v = width % 7 == 0 ? static_cast<uint8_t>(std::rand() % 2 * 255)
                                       : static_cast<uint8_t>(std::rand() & 0xFF);
                const int chroma = (width + step - 1) / step;
                // One byte past each output must stay untouched.
                std::vector<uint8_t> y(static_cast<size_t>(width) + 1, 0xA5),
                    cb(static_cast<size_t>(chroma) + 1, 0xA5), cr(cb);
                all(line.data(), width, step, tables, y.data(), cb.data(), cr.data());
                std::vector<uint8_t> ey(static_cast<size_t>(width) + 1, 0xA5),
                    ecb(static_cast<size_t>(chroma) + 1, 0xA5), ecr(ecb);
                jpgRgbLineToComponent(line.data(), width, 1, tables, 0, ey.data());
                jpgRgbLineToComponent(line.data(), chroma, step, tables, 1, ecb.data());
                jpgRgbLineToComponent(line.data(), chroma, step, tables, 2, ecr.data());
                ASSERT_EQ(y, ey) << "step " << step << ", width " << width << ", vectors " << vectors;
                ASSERT_EQ(cb, ecb) << "step " << step << ", width " << width << ", vectors " << vectors;
                ASSERT_EQ(cr, ecr) << "step " << step << ", width " << width << ", vectors " << vectors;
            }
        }
    }
    jpgAllowVectorPaths(true);
}

TEST(JpgVectorPaths, RgbLinesGiveTheScalarSamplesAndGreyStaysGrey)
{
    JpgRgbTables tables;
    jpgCreateRGBToYCbCr(&tables, 12);
    jpgAllowVectorPaths(true);
    const JpgRgbLineFunction vector = jpgSelectRgbLine();
    // Grey pixels: Y is the level, Cb and Cr are 128 (the weights of each
    // row of the colour rule sum to 1, 0 and 0).
    for (const int step : {1, 2}) {
        for (const int count : {1, 7, 8, 9, 10, 17, 33, 64}) {
            std::vector<uint8_t> line(static_cast<size_t>(3 * count * step));
            for (size_t i = 0; i < line.size(); ++i)
                line[i] = static_cast<uint8_t>((i / 3) * 37 % 256);
            for (int component = 0; component < 3; ++component) {
                std::vector<uint8_t> out(static_cast<size_t>(count));
                vector(line.data(), count, step, tables, component, out.data());
                for (int x = 0; x < count; ++x) {
                    const int level =
                        component == 0 ? line[static_cast<size_t>(3 * x * step)] : 128;
                    ASSERT_EQ(out[static_cast<size_t>(x)], level)
                        << "step " << step << ", count " << count << ", component " << component
                        << ", x " << x;
                }
            }
        }
    }
    // Every (R, G, B): for each blue a line of every red and green.
    {
        std::vector<uint8_t> line(3 * 65536);
        std::vector<uint8_t> scalar(65536), fast(65536);
        for (int blue = 0; blue < 256; ++blue) {
            for (int i = 0; i < 65536; ++i) {
                line[static_cast<size_t>(3 * i)] = static_cast<uint8_t>(i & 0xFF);
                line[static_cast<size_t>(3 * i + 1)] = static_cast<uint8_t>(i >> 8);
                line[static_cast<size_t>(3 * i + 2)] = static_cast<uint8_t>(blue);
            }
            for (int component = 0; component < 3; ++component) {
                jpgRgbLineToComponent(line.data(), 65536, 1, tables, component, scalar.data());
                vector(line.data(), 65536, 1, tables, component, fast.data());
                ASSERT_EQ(fast, scalar) << "blue " << blue << ", component " << component;
            }
        }
    }
    // Random and saturated colours: vector and scalar agree at every length.
    std::srand(11);
    for (const int step : {1, 2, 3}) {
        for (int count = 1; count <= 40; ++count) {
            std::vector<uint8_t> line(static_cast<size_t>(3 * ((count - 1) * step + 1)));
            for (size_t i = 0; i < line.size(); ++i)
                line[i] = count % 5 == 0 ? static_cast<uint8_t>(i % 3 == 0 ? 255 : 0)
                                         : static_cast<uint8_t>(std::rand() & 0xFF);
            for (int component = 0; component < 3; ++component) {
                std::vector<uint8_t> scalar(static_cast<size_t>(count)),
                    fast(static_cast<size_t>(count));
                jpgRgbLineToComponent(line.data(), count, step, tables, component, scalar.data());
                vector(line.data(), count, step, tables, component, fast.data());
                ASSERT_EQ(fast, scalar)
                    << "step " << step << ", count " << count << ", component " << component;
            }
        }
    }
}

}  // namespace
