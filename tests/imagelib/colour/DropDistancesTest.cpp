// The drop engine's distance loop: the AVX2 path against the scalar
// reference, distance for distance, on random pixels and planes (every
// plane count, lengths that leave every tail, the extreme normals), and
// the whole drop with the vector path off and on, byte for byte.
#include "colour/dropout/DropColor.h"
#include "colour/dropout/DropDistances.h"

#include "frame/PublicDefaults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using dropout::DistancePlane;
using dropout::DistancePlanes;

// A unit normal x 1024 (truncated, as the engine makes them) toward a
// random direction, its offset through a random paper colour.
DistancePlane RandomPlane(std::mt19937& rng)
{
    std::uniform_int_distribution<int> channel(0, 255), axis(-255, 255);
    const double v[3] = {double(axis(rng)), double(axis(rng)), double(axis(rng))};
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    DistancePlane n{0, 0, 0, 0};
    if (length > 0) {
        n.r = int32_t(std::trunc(1024 * v[0] / length));
        n.g = int32_t(std::trunc(1024 * v[1] / length));
        n.b = int32_t(std::trunc(1024 * v[2] / length));
    }
    n.offset = n.r * channel(rng) + n.g * channel(rng) + n.b * channel(rng);
    return n;
}

std::vector<uint16_t> Distances(bool vectors, const std::vector<uint8_t>& src, int64_t pixels,
                                const DistancePlanes& planes)
{
    // A guard entry after the last pixel shows nothing is written past it.
    std::vector<uint16_t> out(size_t(pixels) + 1, 0xBEEF);
    dropout::acdAllowVectorPaths(vectors);
    dropout::acdDistances(src.data(), pixels, planes, out.data());
    dropout::acdAllowVectorPaths(true);
    return out;
}

TEST(DropDistances, VectorPathGivesTheReferenceDistances)
{
    std::mt19937 rng(20261214);
    std::uniform_int_distribution<int> byte(0, 255), cap(0, 499);
    for (int32_t count = 0; count <= dropout::kDistancePlaneLimit; ++count) {
        for (int64_t pixels : {0, 1, 7, 8, 9, 15, 16, 17, 63, 1001}) {
            SCOPED_TRACE(testing::Message() << count << " planes, " << pixels << " pixels");
            // The source holds exactly the pixels: a read past them shows
            // under the address sanitiser.
            std::vector<uint8_t> src(size_t(3 * pixels));
            for (uint8_t& b : src)
                b = uint8_t(byte(rng));
            DistancePlanes planes{};
            planes.count = count;
            planes.cap = cap(rng);
            for (int32_t i = 0; i < count; ++i)
                planes.plane[i] = RandomPlane(rng);
            const std::vector<uint16_t> reference = Distances(false, src, pixels, planes);
            EXPECT_EQ(Distances(true, src, pixels, planes), reference);
            EXPECT_EQ(reference.back(), 0xBEEF);
        }
    }
}

TEST(DropDistances, ExtremeNormalsAndChannelsStayExact)
{
    // Normals at +-1024 on each axis and pixels at 0 and 255: the largest
    // dot products either way, negative differences shifted as the
    // reference shifts them.
    std::vector<uint8_t> src;
    for (int p = 0; p < 64; ++p)
        for (int c = 0; c < 3; ++c)
            src.push_back((p >> c & 1) != 0 ? 255 : (p & 8) != 0 ? 1 : 0);
    DistancePlanes planes{};
    planes.count = 6;
    planes.cap = 499;
    planes.plane[0] = {1024, 0, 0, 1024 * 255};
    planes.plane[1] = {-1024, 0, 0, 0};
    planes.plane[2] = {0, 1024, 0, 1};
    planes.plane[3] = {0, 0, -1024, -1024 * 128};
    planes.plane[4] = {591, -591, 591, 3};
    planes.plane[5] = {-591, -591, -591, -1024};
    const std::vector<uint16_t> reference = Distances(false, src, 64, planes);
    EXPECT_EQ(Distances(true, src, 64, planes), reference);
    // The reference itself against floor division in doubles.
    for (int p = 0; p < 64; ++p) {
        double d = planes.cap;
        for (int i = 0; i < planes.count; ++i) {
            const DistancePlane& n = planes.plane[i];
            const double dot = double(n.r) * src[3 * p] + double(n.g) * src[3 * p + 1] +
                               double(n.b) * src[3 * p + 2] - n.offset;
            d = std::min(d, std::fabs(std::floor(dot / 1024)));
        }
        EXPECT_EQ(reference[p], uint16_t(d)) << "pixel " << p;
    }
}

TEST(DropDistances, WholeDropIsTheSameWithEitherPath)
{
    // A noisy page of paper, black, red and blue patches, dropped into grey
    // and through the strict black-and-white rule with a mask, with the
    // vector path off and on.
    constexpr int32_t w = 96, h = 61;
    std::vector<uint8_t> page(size_t(3 * w * h));
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> noise(-12, 12);
    const uint8_t inks[4][3] = {{250, 248, 240}, {20, 20, 30}, {220, 40, 30}, {60, 90, 200}};
    for (int32_t p = 0; p < w * h; ++p) {
        const uint8_t* ink = inks[(p / 7 + p / w) % 4];
        for (int c = 0; c < 3; ++c)
            page[size_t(3 * p + c)] = uint8_t(std::clamp(ink[c] + noise(rng), 0, 255));
    }
    std::vector<uint8_t> mask(size_t(w * h));
    for (size_t i = 0; i < mask.size(); ++i)
        mask[i] = uint8_t(i % 5 == 0 ? 3 : i % 3);
    // The product defaults (dynamic threshold) as start-up leaves them.
    GetIPDefaultSetting(nullptr, nullptr, LF_IPDEF_RESET, nullptr);
    for (const bool grey : {true, false}) {
        SCOPED_TRACE(grey);
        const int32_t mode = grey ? 1 : 5;
        std::vector<uint8_t> results[2];
        for (int vectors = 0; vectors < 2; ++vectors) {
            ACDColor colours[3] = {
                {220, 40, 30, 0, 0, 0, 0}, {255, 29, 19, 0, 0, 0, 0}, {60, 90, 200, 0, 0, 0, 0}};
            NIDATA ni{};
            ni.InImage.Pixel = w;
            ni.InImage.Line = h;
            ni.OutImage.OutMode = grey ? 2 : 1;
            ni.OutImage.Gray.DropThreshold = 12;
            std::vector<uint8_t> out(size_t(grey ? w * h : w / 8 * h), 0xEE);
            uint8_t* block = out.data();
            uint32_t ow = 0, oh = 0;
            LF_STATUS status = 0;
            dropout::acdAllowVectorPaths(vectors != 0);
            const int32_t result =
                DoDropColor(page.data(), w, h, 300, mode, mask.data(), 3, colours, 3, 250, 248, 240,
                            0, 0, 0, 2, &block, &ow, &oh, &ni, &status);
            dropout::acdAllowVectorPaths(true);
            ASSERT_EQ(result, 0);
            results[vectors] = out;
        }
        EXPECT_EQ(results[1], results[0]);
        // The drop did something: the result is not one value throughout.
        const auto& r = results[0];
        EXPECT_NE(std::count(r.begin(), r.end(), r[0]), std::ptrdiff_t(r.size()));
    }
}

}  // namespace
