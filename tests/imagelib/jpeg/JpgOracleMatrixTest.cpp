// Our decoder against libjpeg-turbo: bit-exact for every sampling, quality,
// size and restart layout the codec supports.
#include <gtest/gtest.h>

#include "JpgTestSupport.h"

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
