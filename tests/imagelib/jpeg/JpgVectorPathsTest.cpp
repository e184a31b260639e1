// The codec's AVX2 paths against its scalar references on whole streams:
// every decoded byte and every encoded byte the same, over a table of
// streams (grey and colour, every sampling, restart intervals 0, 1 and 3,
// widths around the vector steps and a page width, quality at both ends).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JpegOracle.h"
#include "jpeg/JpgDecoderFront.h"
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

}  // namespace
