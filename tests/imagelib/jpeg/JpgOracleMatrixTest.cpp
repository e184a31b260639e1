// Our decoder against libjpeg-turbo: bit-exact for every sampling, quality,
// size and restart layout the codec supports.
#include <gtest/gtest.h>

#include "JpgTestSupport.h"

#include <algorithm>
#include <random>

using namespace jpgtest;

namespace {

struct Sampling {
    int h, v;
};

void ExpectBitExact(const Bytes &stream, const std::string &what)
{
    const qtxtest::RawImage expected = OracleExpected(stream);
    ASSERT_FALSE(expected.pixels.empty()) << what;
    const Decoded got = DecodeWhole(stream);
    ASSERT_EQ(got.msg, 0) << what << ": " << Describe(expected, got);
    EXPECT_EQ(got.width, expected.width) << what;
    EXPECT_EQ(got.height, expected.height) << what;
    EXPECT_EQ(got.bits, 8 * expected.components) << what;
    EXPECT_TRUE(got.pixels == expected.pixels) << what << ": " << Describe(expected, got);
}

}  // namespace

TEST(JpgOracleMatrix, ColourAndGreyAreBitExact)
{
    const Sampling samplings[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}};
    const int qualities[] = {30, 50, 85, 100};
    const struct {
        int w, h;
    } sizes[] = {{611, 437}, {20, 20}};
    for (int components : {3, 1}) {
        for (const Sampling s : samplings) {
            for (const int q : qualities) {
                for (const auto size : sizes) {
                    for (int restart = 0; restart < 3; ++restart) {
                        const int interval = restart == 2 ? 3 : 0;
                        const int rows = restart == 1 ? 1 : 0;
                        const Bytes stream = EncodePattern(size.w, size.h, components, q, s.h, s.v, interval, rows);
                        std::string what = "components " + std::to_string(components) + " sampling " +
                                           std::to_string(s.h) + "x" + std::to_string(s.v) + " quality " +
                                           std::to_string(q) + " size " + std::to_string(size.w) + "x" +
                                           std::to_string(size.h) + " restart " + std::to_string(restart);
                        ExpectBitExact(stream, what);
                    }
                }
            }
        }
    }
}

namespace {

// The longest code length in the stream's AC tables.
int LongestAcCode(const Bytes &s)
{
    int longest = 0;
    for (size_t i = 0; i + 4 < s.size(); ++i) {
        if (s[i] != 0xFF || s[i + 1] != 0xC4)
            continue;
        const size_t end = i + 2 + (size_t{s[i + 2]} << 8 | s[i + 3]);
        for (size_t t = i + 4; t + 17 <= end && end <= s.size();) {
            size_t symbols = 0;
            for (int l = 1; l <= 16; ++l) {
                symbols += s[t + l];
                if ((s[t] >> 4) == 1 && s[t + l] != 0)
                    longest = std::max(longest, l);
            }
            t += 17 + symbols;
        }
    }
    return longest;
}

}  // namespace

// Full-range noise at quality 100 through tables fitted to it: long codes
// (12 bits and more) with values of up to 10 (AC) and 11 (DC) bits back to
// back, so the bit buffer runs down to the least it holds before a refill.
TEST(JpgOracleMatrix, LongestCodesAreBitExact)
{
    for (int components : {3, 1}) {
        qtxtest::RawImage noise;
        noise.width = 203;
        noise.height = 77;
        noise.components = components;
        noise.pixels.resize(size_t{203} * 77 * static_cast<size_t>(components));
        std::mt19937 rng(components);
        for (uint8_t &p : noise.pixels)
            p = static_cast<uint8_t>(rng() & 0xFF);
        qtxtest::JpegEncodeOptions o;
        o.quality = 100;
        o.optimize_coding = true;
        const Bytes stream = qtxtest::EncodeJpeg(noise, o);
        ASSERT_GE(LongestAcCode(stream), 12) << components;
        ExpectBitExact(stream, "noise, components " + std::to_string(components));
    }
}
