// The renderer's AVX2 run against its scalar reference, byte for byte:
// noise strips at widths around the eight-point and 16-byte steps and one
// wider than the renderer's tiles and taller than its bands, small and large
// turns, grey and colour, the four output rotations, windows reaching past
// the strip (fill on both sides), lines carried above the strip and request
// lines below it, a bad-column map redirecting columns towards the last
// one, and black-and-white noise.
// The strips' lines are packed without padding, so a read past a line's
// pixels on the last line leaves the block.
#include "OutputScene.h"
#include "crop/records/CdcResult.h"
#include "crop/strip/CdcVectorChoice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

namespace {

using croptest::OutputScene;
using croptest::Strip;

constexpr int kTurnDpi = 100;

// The strip's lines one after the other, no padding between them.
void Pack(Strip& strip)
{
    const size_t row = static_cast<size_t>(strip.width) * strip.bytes;
    std::vector<uint8_t> packed(row * strip.lines);  // exactly: no spare capacity
    for (int y = 0; y < strip.lines; ++y)
        std::memcpy(packed.data() + y * row, strip.Pixel(0, y), row);
    strip.step = static_cast<int>(row);
    strip.pixels = std::move(packed);
}

TEST(CdcTurnRun, VectorRunMatchesTheScalarReference)
{
    struct Shape {
        int width, lines;
    };
    const Shape shapes[] = {{1, 5},   {2, 9},  {3, 4},   {7, 12},  {8, 8},    {9, 20},
                            {15, 31}, {16, 3}, {17, 17}, {33, 40}, {101, 57}, {520, 70}};
    // Around the turns up to which grey points along a row are drawn from
    // two or three lines a half, and colour ones from two.
    const double angles[] = {0.0, 0.3, -2.5, 5.0, 8.0, -8.5, -10.0, 10.0, 16.0, -19.0, 37.0};
    std::mt19937 rng(91);
    for (const Shape& shape : shapes) {
        for (int bytes : {1, 3}) {
            for (double angle : angles) {
                for (int rotation : {0, 90, 180, 270}) {
                    for (int variant = 0; variant < 4; ++variant) {
                        SCOPED_TRACE(testing::Message()
                                     << shape.width << "x" << shape.lines << ", " << bytes
                                     << " bytes, " << angle << " deg, rotation " << rotation
                                     << ", variant " << variant);
                        // Variant 3 is black and white only: the blend's
                        // largest sums, where narrow lanes would overflow.
                        Strip strip(shape.width, shape.lines, bytes, [&](int, int, int) {
                            const auto value = static_cast<uint8_t>(rng());
                            return variant == 3 ? static_cast<uint8_t>(value < 128 ? 0 : 255)
                                                : value;
                        });
                        Pack(strip);
                        OutputScene scene(strip, kTurnDpi);
                        std::vector<uint16_t> map;
                        std::vector<uint8_t> carried;
                        if (variant == 1) {
                            scene.Request(
                                3, [&](int, int, int) { return static_cast<uint8_t>(rng()); });
                            carried.resize(static_cast<size_t>(2) * strip.step);
                            for (uint8_t& value : carried)
                                value = static_cast<uint8_t>(rng());
                            scene.in.pTopExImage[0] = carried.data();
                            scene.in.nTopExImageLines[0] = 2;
                            scene.in.nTopExImageStep[0] = strip.step;
                        } else if (variant == 2) {
                            // Guards of one column each side, inner columns
                            // redirected, some to the last column.
                            const int guards = kTurnDpi;
                            map.resize(static_cast<size_t>(shape.width) + 2 * guards);
                            for (int x = -guards; x < shape.width + guards; ++x)
                                map[x + guards] =
                                    static_cast<uint16_t>(std::clamp(x, 0, shape.width - 1));
                            for (int x = 0; x < shape.width; x += 3)
                                map[x + guards] = static_cast<uint16_t>(
                                    rng() % 4 == 0 ? shape.width - 1 : rng() % shape.width);
                            scene.info.DoFillBadPixels = 1;
                            scene.in.pBadPixelPos = map.data() + guards;
                        }
                        const int reach = shape.width / 3 + 2;
                        scene.Window(-reach, shape.width + reach, -reach,
                                     shape.lines + scene.requestLines + reach, rotation, angle);
                        std::vector<uint8_t> drawn[2];
                        for (bool vectors : {false, true}) {
                            cdcAllowVectorPaths(vectors);
                            std::fill(scene.dst.begin(), scene.dst.end(), croptest::kUnwritten);
                            ASSERT_EQ(scene.Render(), CDC_SUCCESS);
                            drawn[vectors] = scene.dst;
                        }
                        cdcAllowVectorPaths(true);
                        ASSERT_EQ(drawn[1], drawn[0]);
                    }
                }
            }
        }
    }
}

}  // namespace
