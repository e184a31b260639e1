// What the filter tests check against: a textured test page drawn from the
// fixture kit's random numbers, and a plain reference of the smoothing and
// the per-sample formulas written from their definitions (clamped indices
// instead of a padded copy, the 3 x 3 smoothing kernel's weights as
// literals), so a filter's output is compared with an independent sum.
#pragma once

#include "FixtureRandom.h"
#include "TestPage.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace filtertest {

// Paper with grain, dark blocks and noisy patches: every distance between a
// sample and its neighbourhood, small and large, occurs. Colour pages get
// channels that differ from each other.
inline lftest::TestPage TexturedPage(uint8_t bits, uint32_t width, uint32_t height,
                                     uint64_t seed = 7, uint32_t bytesPerLine = 0)
{
    lftest::TestPage page(lftest::MakePageRecord(bits, width, height, 300, bytesPerLine), 0);
    qtxtest::FixtureRandom random(seed);
    const uint32_t channels = bits / 8;
    const uint64_t stride = page.View().stride;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t c = 0; c < channels; ++c) {
                int value = 200 + random.Noise(6) - 30 * static_cast<int>(c);
                if ((x / 4 + y / 3) % 3 == 0)
                    value = 40 + random.Noise(30);
                else if ((x * 7 + y * 3) % 11 == 0)
                    value = random.Uniform(0, 255);
                page.data()[y * stride + x * channels + c] =
                    static_cast<uint8_t>(std::clamp(value, 0, 255));
            }
    return page;
}

// The 3 x 3 smoothing kernel at shift 12.
constexpr int32_t kSmooth3[3][3] = {{256, 512, 256}, {512, 1024, 512}, {256, 512, 256}};

// The smoothed sample of one channel at (x, y) through kSmooth3: each tap
// (p w + 2) >> 2 at the nearest sample inside the image, the sum rounded
// by 512 and shifted by 10.
inline int SmoothAt(const uint8_t* plane, int width, int height, int stride, int pixelStride, int x,
                    int y)
{
    int sum = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int sx = std::clamp(x + dx, 0, width - 1);
            const int sy = std::clamp(y + dy, 0, height - 1);
            const int p = plane[sy * stride + sx * pixelStride];
            sum += (p * kSmooth3[dy + 1][dx + 1] + 2) >> 2;
        }
    return std::clamp((sum + 512) >> 10, 0, 255);
}

// The smoothed channel, one value a pixel.
inline std::vector<int> Smoothed(const uint8_t* plane, int width, int height, int stride,
                                 int pixelStride)
{
    std::vector<int> out(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out[y * width + x] = SmoothAt(plane, width, height, stride, pixelStride, x, y);
    return out;
}

inline int Factor(int percent)
{
    return percent * 4096 / 100;
}

inline int BlurSample(int s, int b, int percent)
{
    const int k = Factor(percent);
    return std::min((b * k + s * (4096 - k) + 2048) >> 12, 255);
}

inline int SharpenSample(int s, int b, int percent)
{
    const int k = Factor(percent);
    return std::clamp(s + ((k * (s - b) + 2048) >> 12), 0, 255);
}

inline int UnblurSample(int s, int b, int percent)
{
    const int k = Factor(percent);
    const int v = k * b + (4096 - k) * s + 2048;
    return v < 0 ? 0 : std::min(v >> 12, 255);
}

// Y Cb Cr at 16 fraction bits, written from the integer coefficients.
inline void ToYCbCr(const uint8_t* rgb, int* ycc)
{
    const int r = rgb[0], g = rgb[1], b = rgb[2];
    ycc[0] = std::clamp((19595 * r + 38469 * g + 7471 * b + 32768) >> 16, 0, 255);
    ycc[1] = std::clamp((-11058 * r - 21709 * g + 32768 * b + 128 * 65536 + 32768) >> 16, 0, 255);
    ycc[2] = std::clamp((32768 * r - 27439 * g - 5328 * b + 128 * 65536 + 32768) >> 16, 0, 255);
}

inline void ToRgb(const int* ycc, uint8_t* rgb)
{
    const int y = ycc[0], cb = ycc[1] - 128, cr = ycc[2] - 128;
    rgb[0] = static_cast<uint8_t>(std::clamp((65536 * y + 91881 * cr + 32768) >> 16, 0, 255));
    rgb[1] = static_cast<uint8_t>(
        std::clamp((65536 * y - 22553 * cb - 46801 * cr + 32768) >> 16, 0, 255));
    rgb[2] = static_cast<uint8_t>(std::clamp((65536 * y + 116129 * cb + 32768) >> 16, 0, 255));
}

}  // namespace filtertest
