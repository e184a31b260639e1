// LFScaling's bilinear type on whole pages beside Leptonica in the same
// run: an A4 300 dpi colour page (2480 x 3508) reduced to 50 dpi
// (413 x 584), as the colour dropout and automatic resolution do, and a
// 50 dpi gray and colour page enlarged to 300 dpi. Leptonica's
// pixScaleBySampling is the least work that touches every output pixel of
// the reduction; pixScaleGrayLI / pixScaleColorLI interpolate the
// enlargement. Only times compare: the sample alignments differ.
#include "frame/Scaling.h"

#include "lumenforge.h"

#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int32_t kPageWidth = 2480, kPageHeight = 3508;  // A4 at 300 dpi
constexpr int32_t kSmallWidth = 413, kSmallHeight = 584;  // A4 at 50 dpi

// A document-like picture: shaded paper, grain and dark strokes.
std::vector<uint8_t> Picture(int32_t width, int32_t height, int channels)
{
    std::vector<uint8_t> p(size_t(width) * height * channels);
    std::mt19937 random(7);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const bool ink = (x / 9 + y / 23) % 11 == 0;
            const auto v =
                static_cast<uint8_t>(ink ? 30 + random() % 40 : 200 + (x + y) % 40 + random() % 8);
            for (int c = 0; c < channels; ++c)
                p[(size_t(y) * width + x) * channels + c] = static_cast<uint8_t>(v - 10 * c);
        }
    return p;
}

// The same picture as a Leptonica image (gray 8 bpp, colour 32 bpp RGBA).
PIX* LeptonicaPicture(const std::vector<uint8_t>& p, int32_t width, int32_t height, int channels)
{
    PIX* pix = pixCreate(width, height, channels == 1 ? 8 : 32);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* s = &p[(size_t(y) * width + x) * channels];
            if (channels == 1)
                pixSetPixel(pix, x, y, s[0]);
            else
                pixSetRGBPixel(pix, x, y, s[0], s[1], s[2]);
        }
    return pix;
}

void RunLFScaling(benchmark::State& state, int32_t sw, int32_t sh, int32_t dw, int32_t dh,
                  int channels)
{
    const std::vector<uint8_t> src = Picture(sw, sh, channels);
    std::vector<uint8_t> des(size_t(dw) * dh * channels);
    for (auto _ : state) {
        void* p = des.data();
        const int32_t rc = LFScaling(src.data(), sw, sh, sw * channels, &p, dw, dh, dw * channels,
                                     8 * channels, LF_SCALE_BILINEAR);
        if (rc != 0)
            state.SkipWithError("LFScaling failed");
        benchmark::DoNotOptimize(des.data());
        benchmark::ClobberMemory();
    }
    state.counters["px/s"] =
        benchmark::Counter(double(dw) * dh, benchmark::Counter::kIsIterationInvariantRate);
}

template <typename Scale>
void RunLeptonica(benchmark::State& state, int32_t sw, int32_t sh, int32_t dw, int32_t dh,
                  int channels, Scale scale)
{
    PIX* src = LeptonicaPicture(Picture(sw, sh, channels), sw, sh, channels);
    const auto sx = static_cast<l_float32>(dw) / sw, sy = static_cast<l_float32>(dh) / sh;
    for (auto _ : state) {
        PIX* des = scale(src, sx, sy);
        if (des == nullptr)
            state.SkipWithError("Leptonica failed");
        benchmark::DoNotOptimize(des);
        pixDestroy(&des);
    }
    pixDestroy(&src);
    state.counters["px/s"] =
        benchmark::Counter(double(dw) * dh, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ReduceColour_LFScaling(benchmark::State& state)
{
    RunLFScaling(state, kPageWidth, kPageHeight, kSmallWidth, kSmallHeight, 3);
}
void BM_ReduceColour_LeptonicaSampling(benchmark::State& state)
{
    RunLeptonica(state, kPageWidth, kPageHeight, kSmallWidth, kSmallHeight, 3, pixScaleBySampling);
}
void BM_EnlargeGray_LFScaling(benchmark::State& state)
{
    RunLFScaling(state, kSmallWidth, kSmallHeight, kPageWidth, kPageHeight, 1);
}
void BM_EnlargeGray_LeptonicaGrayLI(benchmark::State& state)
{
    RunLeptonica(state, kSmallWidth, kSmallHeight, kPageWidth, kPageHeight, 1, pixScaleGrayLI);
}
void BM_EnlargeColour_LFScaling(benchmark::State& state)
{
    RunLFScaling(state, kSmallWidth, kSmallHeight, kPageWidth, kPageHeight, 3);
}
void BM_EnlargeColour_LeptonicaColorLI(benchmark::State& state)
{
    RunLeptonica(state, kSmallWidth, kSmallHeight, kPageWidth, kPageHeight, 3, pixScaleColorLI);
}

}  // namespace

BENCHMARK(BM_ReduceColour_LFScaling)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReduceColour_LeptonicaSampling)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnlargeGray_LFScaling)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnlargeGray_LeptonicaGrayLI)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnlargeColour_LFScaling)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnlargeColour_LeptonicaColorLI)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
