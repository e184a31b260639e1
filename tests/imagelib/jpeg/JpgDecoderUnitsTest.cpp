// The decoder's building blocks: tables, inverse DCT and colour rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "jpeg/JpgColourConvert.h"
#include "jpeg/JpgIdct.h"
#include "jpeg/JpgTables.h"

TEST(JpgTables, AanScalesFollowTheirDefinition)
{
    const auto s = [](int k) { return k == 0 ? 1.0 : std::sqrt(2.0) * std::cos(k * M_PI / 16.0); };
    for (int u = 0; u < 8; ++u) {
        for (int v = 0; v < 8; ++v)
            EXPECT_EQ(kJpgAanScales[8 * u + v], std::lround(16384.0 * s(u) * s(v))) << u << "," << v;
    }
    EXPECT_EQ(kJpgAanScales[63], 1247);
}

TEST(JpgTables, QuantisationFactorsRoundTheScaledValue)
{
    JPGQuantTable t{};
    for (int k = 0; k < 64; ++k)
        t.values[k] = static_cast<uint8_t>(k + 1);
    ASSERT_EQ(jpgBuildQuantTb(&t, 12), JPGMsg_Ok);
    EXPECT_EQ(t.factors[0], (1 * 16384 + 2048) >> 12);
    EXPECT_EQ(t.factors[1], (2 * 22725 + 2048) >> 12);
    EXPECT_EQ(t.factors[63], (64 * 1247 + 2048) >> 12);
    ASSERT_EQ(jpgBuildQuantTb(&t, 11), JPGMsg_Ok);
    EXPECT_EQ(t.factors[9], (10 * 31521 + 1024) >> 11);
    EXPECT_EQ(jpgBuildQuantTb(nullptr, 12), JPGMsg_BadParameter);
}

TEST(JpgTables, CanonicalCodesSkipUnusedLengths)
{
    // One code of length 1, none of length 2, four of length 3.
    JPGHuffTable t{};
    t.bits[1] = 1;
    t.bits[3] = 4;
    t.count = 5;
    for (int i = 0; i < 5; ++i)
        t.values[i] = static_cast<uint8_t>(10 + i);
    // 0, 100, 101, 110 and 111 would fill the code space: the all-ones
    // word is reserved, so that table is refused ...
    EXPECT_EQ(jpgBuildHuffTb(&t), JPGMsg_DamagedData);
    // ... and with three codes of length 3 it is taken.
    t.bits[3] = 3;
    t.count = 4;
    ASSERT_EQ(jpgBuildHuffTb(&t), JPGMsg_Ok);
    const uint16_t codes[] = {0b0, 0b100, 0b101, 0b110};
    const uint8_t lengths[] = {1, 3, 3, 3};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(t.codes[i], codes[i]) << i;
        EXPECT_EQ(t.lengths[i], lengths[i]) << i;
        EXPECT_EQ(t.symbolIndex[t.values[i]], i);
    }
    // The lookup resolves the next 9 bits to (length, symbol).
    EXPECT_EQ(t.lookup[0b000000000], (1 << 8) | 10);
    EXPECT_EQ(t.lookup[0b101111111], (3 << 8) | 12);
    EXPECT_EQ(t.lookup[0b111000000], 0);
}

// The AC lookup holds the end-of-block code (its mark and length) at every
// index that starts with it, when the code fits the lookup's bits; one code
// of each length 1..11, the end of block at each of them in turn.
TEST(JpgTables, EndOfBlockIsInTheAcLookupWhenItFits)
{
    for (int endLength = 1; endLength <= 11; ++endLength) {
        JPGHuffTable t{};
        t.count = 11;
        for (int l = 1; l <= 11; ++l) {
            t.bits[l] = 1;
            // Others: a run of l zeros and a one-bit value.
            t.values[l - 1] = l == endLength ? 0x00 : static_cast<uint8_t>(0x10 * l + 1);
        }
        ASSERT_EQ(jpgBuildHuffTb(&t), JPGMsg_Ok);
        jpgBuildAcFastTable(&t);
        const uint32_t code = (1u << endLength) - 2;  // endLength - 1 ones, then a zero
        int marked = 0;
        for (uint32_t i = 0; i < (1u << kJpgAcFastBits); ++i) {
            const bool isEnd =
                endLength <= kJpgAcFastBits && (i >> (kJpgAcFastBits - endLength)) == code;
            if (isEnd)
                EXPECT_EQ(t.acFast[i], static_cast<int32_t>(kJpgAcFastEnd | endLength)) << i;
            else
                EXPECT_EQ(t.acFast[i] & static_cast<int32_t>(kJpgAcFastEnd), 0) << i;
            marked += isEnd;
        }
        EXPECT_EQ(marked, endLength <= kJpgAcFastBits ? 1 << (kJpgAcFastBits - endLength) : 0)
            << endLength;
    }
}

TEST(JpgTables, OversubscribedAndOverlongTablesAreDamaged)
{
    JPGHuffTable t{};
    t.bits[1] = 3;  // three codes of one bit
    t.count = 3;
    EXPECT_EQ(jpgBuildHuffTb(&t), JPGMsg_DamagedData);
    JPGHuffTable u{};
    u.bits[9] = 255;
    u.bits[10] = 2;
    u.count = 257;
    EXPECT_EQ(jpgBuildHuffTb(&u), JPGMsg_DamagedData);
}

namespace {

std::vector<uint8_t> RunIdct(JpgIdctFunction idct, const int32_t *coef, const int32_t *mult)
{
    std::vector<uint8_t> out(8 * 11, 0xEE);
    idct(coef, mult, out.data(), 11);
    return out;
}

}  // namespace

TEST(JpgIdct, DcOnlyBlockIsFlat)
{
    for (const int32_t dc : {-1024, -100, -3, 0, 5, 77, 1023}) {
        int32_t coef[64] = {};
        int32_t mult[64];
        for (int k = 0; k < 64; ++k)
            mult[k] = 13 + k;
        coef[0] = dc;
        const int expected = std::clamp(((dc * 13) >> 5) + 128, 0, 255);
        const std::vector<uint8_t> full = RunIdct(jpgIdctBlockScalar, coef, mult);
        uint8_t flat[8 * 11];
        std::memset(flat, 0xEE, sizeof(flat));
        jpgIdctFlat(dc, 13, flat, 11);
        for (int r = 0; r < 8; ++r) {
            for (int c = 0; c < 8; ++c) {
                EXPECT_EQ(full[r * 11 + c], expected) << dc;
                EXPECT_EQ(flat[r * 11 + c], expected) << dc;
            }
            EXPECT_EQ(full[r * 11 + 8], 0xEE) << "wrote past the row";
        }
    }
}

TEST(JpgIdct, VectorAndScalarAgreeOnEveryInput)
{
#if defined(__x86_64__)
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no AVX2 on this processor";
    std::mt19937 rng(7);
    for (int trial = 0; trial < 20000; ++trial) {
        int32_t coef[64] = {}, mult[64];
        const int mode = trial % 4;
        for (int k = 0; k < 64; ++k) {
            mult[k] = static_cast<int32_t>(rng() % 2000);
            if (mode == 0 && k < 10)  // typical: a few low frequencies
                coef[k] = static_cast<int32_t>(rng() % 201) - 100;
            else if (mode == 1 && rng() % 3 == 0)  // dense, baseline range
                coef[k] = static_cast<int32_t>(rng() % 2047) - 1023;
            else if (mode == 2 && rng() % 5 == 0)  // damaged: anything, wrapping
                coef[k] = static_cast<int32_t>(rng());
            else if (mode == 3 && k % 8 == 0)  // only column-zero terms
                coef[k] = static_cast<int32_t>(rng() % 401) - 200;
        }
        ASSERT_EQ(RunIdct(jpgIdctBlockScalar, coef, mult), RunIdct(jpgIdctBlockAvx2, coef, mult)) << trial;
    }
#else
    GTEST_SKIP() << "scalar only";
#endif
}

TEST(JpgColourConvert, FixedPointRuleAndLimits)
{
    const uint8_t ycc[] = {255, 128, 255, 0, 128, 128, 128, 0, 255, 76, 85, 255};
    uint8_t rgb[12];
    ASSERT_EQ(jpgConvertYCbCrToRGB(ycc, rgb, 8, 3, 4, 1, 12, 4, 1, 12, 12), JPGMsg_Ok);
    const uint8_t expected[] = {
        255, 164, 255,  // R and B limited
        0,   0,   0,
    };
    // The other two from the rule itself.
    const auto limit = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
    uint8_t rule[12];
    for (int i = 0; i < 4; ++i) {
        const int y = ycc[3 * i], cb = ycc[3 * i + 1] - 128, cr = ycc[3 * i + 2] - 128;
        rule[3 * i] = limit(y + ((5743 * cr) >> 12));
        rule[3 * i + 1] = limit(y + ((-1409 * cb - 2924 * cr) >> 12));
        rule[3 * i + 2] = limit(y + ((7258 * cb) >> 12));
    }
    EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 6), std::vector<uint8_t>(expected, expected + 6));
    EXPECT_EQ(std::vector<uint8_t>(rgb, rgb + 12), std::vector<uint8_t>(rule, rule + 12));

    // In place gives the same.
    uint8_t inPlace[12];
    std::memcpy(inPlace, ycc, 12);
    ASSERT_EQ(jpgConvertYCbCrToRGB(inPlace, inPlace, 8, 3, 4, 1, 12, 4, 1, 12, 12), JPGMsg_Ok);
    EXPECT_EQ(std::vector<uint8_t>(inPlace, inPlace + 12), std::vector<uint8_t>(rule, rule + 12));

    // Line converters (full and half chroma) follow the same rule.
    JpgYccTables tables;
    jpgBuildYccTables(&tables, 12);
    const uint8_t y[3] = {255, 0, 128}, cb[3] = {128, 128, 0}, cr[3] = {255, 128, 255};
    uint8_t line[9];
    jpgConvertLineYCbCr(y, cb, cr, line, 3, tables);
    EXPECT_EQ(std::vector<uint8_t>(line, line + 6), std::vector<uint8_t>(expected, expected + 6));
    const uint8_t halfCb[2] = {128, 0}, halfCr[2] = {255, 255};
    jpgConvertLineYCbCrHalfChroma(y, halfCb, halfCr, line, 3, tables);
    EXPECT_EQ(line[0], 255);
    EXPECT_EQ(line[3], limit(0 + ((5743 * 127) >> 12)));  // pixel 1 shares chroma 0
    EXPECT_EQ(line[6], rule[6]);                           // pixel 2 takes chroma 1
}

#if defined(__x86_64__)
namespace {

// One line through a converter, with guard bytes behind the pixels.
std::vector<uint8_t> ConvertLine(JpgYccLineFunction convert, const std::vector<uint8_t> &y,
                                 const std::vector<uint8_t> &cb, const std::vector<uint8_t> &cr, int width,
                                 const JpgYccTables &tables)
{
    std::vector<uint8_t> rgb(3 * static_cast<size_t>(width) + 16, 0xEE);
    convert(y.data(), cb.data(), cr.data(), rgb.data(), width, tables);
    return rgb;
}

}  // namespace

TEST(JpgColourConvert, VectorAndScalarLinesAgreeOnEveryInput)
{
    if (!__builtin_cpu_supports("avx2"))
        GTEST_SKIP() << "no AVX2 on this processor";
    JpgYccTables tables;
    jpgBuildYccTables(&tables, 12);
    // Every (Y, Cb, Cr): one line per chroma pair with Y 0..255 along it,
    // 259 pixels long so the scalar tail runs too.
    constexpr int kWidth = 259;
    std::vector<uint8_t> y(kWidth), cb(kWidth), cr(kWidth);
    for (int x = 0; x < kWidth; ++x)
        y[static_cast<size_t>(x)] = static_cast<uint8_t>(x * 97);  // 97 is odd: every value in 256 pixels
    for (int b = 0; b < 256; ++b) {
        for (int r = 0; r < 256; ++r) {
            std::fill(cb.begin(), cb.end(), static_cast<uint8_t>(b));
            std::fill(cr.begin(), cr.end(), static_cast<uint8_t>(r));
            ASSERT_EQ(ConvertLine(jpgConvertLineYCbCr, y, cb, cr, kWidth, tables),
                      ConvertLine(jpgConvertLineYCbCrAvx2, y, cb, cr, kWidth, tables))
                << "Cb " << b << " Cr " << r;
        }
    }
    // Every width around the vector step, and a page width, on noise; half
    // chroma too (its own samples, pixel pairs sharing one).
    std::mt19937 rng(11);
    for (const int width : {1, 2, 7, 8, 9, 31, 32, 33, 63, 64, 65, 95, 2479, 2480}) {
        std::vector<uint8_t> ny(static_cast<size_t>(width)), ncb(ny.size()), ncr(ny.size());
        for (size_t i = 0; i < ny.size(); ++i) {
            ny[i] = static_cast<uint8_t>(rng());
            ncb[i] = static_cast<uint8_t>(rng());
            ncr[i] = static_cast<uint8_t>(rng());
        }
        EXPECT_EQ(ConvertLine(jpgConvertLineYCbCr, ny, ncb, ncr, width, tables),
                  ConvertLine(jpgConvertLineYCbCrAvx2, ny, ncb, ncr, width, tables))
            << "width " << width;
        EXPECT_EQ(ConvertLine(jpgConvertLineYCbCrHalfChroma, ny, ncb, ncr, width, tables),
                  ConvertLine(jpgConvertLineYCbCrHalfChromaAvx2, ny, ncb, ncr, width, tables))
            << "half chroma, width " << width;
    }
    // Tables of another shift keep the scalar rule.
    JpgYccTables other;
    jpgBuildYccTables(&other, 14);
    EXPECT_EQ(ConvertLine(jpgConvertLineYCbCr, y, y, y, kWidth, other),
              ConvertLine(jpgConvertLineYCbCrAvx2, y, y, y, kWidth, other));
}
#endif

TEST(JpgColourConvert, GreyCopiesAndBadArgumentsAreRefused)
{
    const uint8_t src[6] = {1, 2, 3, 4, 5, 6};
    uint8_t dst[6] = {};
    EXPECT_EQ(jpgConvertYCbCrToRGB(src, dst, 8, 1, 3, 2, 3, 3, 2, 3, 12), JPGMsg_Ok);
    EXPECT_EQ(std::vector<uint8_t>(dst, dst + 6), std::vector<uint8_t>(src, src + 6));
    EXPECT_EQ(jpgConvertYCbCrToRGB(nullptr, dst, 8, 3, 1, 1, 3, 1, 1, 3, 12), JPGMsg_BadParameter);
    EXPECT_EQ(jpgConvertYCbCrToRGB(src, dst, 8, 2, 1, 1, 3, 1, 1, 3, 12), JPGMsg_NotSupported);
    EXPECT_EQ(jpgConvertYCbCrToRGB(src, dst, 12, 3, 1, 1, 3, 1, 1, 3, 12), JPGMsg_NotSupported);
    EXPECT_EQ(jpgConvertYCbCrToRGB(src, dst, 8, 3, 0, 1, 3, 0, 1, 3, 12), JPGMsg_Ok);
}
