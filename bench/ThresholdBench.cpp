// lThreshold on an A4 page at 300 dpi (2480 x 3508, 8.7 Mpx), gray and
// colour; with Leptonica installed, its Otsu and Sauvola binarisation of the
// same page run beside it as an anchor.
#include "lumenforge.h"

#include <benchmark/benchmark.h>

#if QTX_BENCH_LEPTONICA
#include <leptonica/allheaders.h>
#endif

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr uint32_t kWidth = 2480;
constexpr uint32_t kHeight = 3508;

// A document-like gray page: paper with a slow shading and grain, lines of
// glyph-sized dark strokes, a photo-like dark block.
const std::vector<uint8_t>& GrayPage()
{
    // Built once, on the first call, by a function-local static lambda, so making the page stays
    // outside every timed loop; the fixed seed 42 gives the same page on every run.
    static const std::vector<uint8_t> page = [] {
        std::vector<uint8_t> p(size_t(kWidth) * kHeight);
        std::mt19937 random(42);
        // Paper is 215 plus a shading that grows with x + y, at most 24 at the far corner ((2479 +
        // 3507) * 25 / 5988 = 24), plus grain of 0..7, so it stays within 215..246 and fits a
        // byte.
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
                p[size_t(y) * kWidth + x] =
                    static_cast<uint8_t>(215 + (x + y) * 25 / (kWidth + kHeight) + random() % 8);
        // Clips both loops with std::min, so a rectangle running past the right or bottom edge is
        // cut short and nothing is written outside the page.
        auto rect = [&](uint32_t x0, uint32_t y0, uint32_t w, uint32_t h, uint8_t v) {
            for (uint32_t y = y0; y < std::min(kHeight, y0 + h); ++y)
                for (uint32_t x = x0; x < std::min(kWidth, x0 + w); ++x)
                    p[size_t(y) * kWidth + x] = v;
        };
        // Rows of marks start 50 apart. x advances 28..37 while a mark is at most 19 wide, so
        // neighbouring marks never overlap.
        for (uint32_t line = 200; line + 40 < kHeight - 200; line += 50)
            for (uint32_t x = 200; x + 30 < kWidth - 200; x += 28 + random() % 10) {
                const uint8_t ink = static_cast<uint8_t>(20 + random() % 60);
                // A vertical stroke 3..6 wide and 22..31 tall, moved down by up to 5, then a
                // 3-pixel bar 10..19 wide at line + 12 in the same ink.
                rect(x, line + random() % 6, 3 + random() % 4, 22 + random() % 10, ink);
                rect(x, line + 12, 10 + random() % 10, 3, ink);
            }
        // The 900 x 600 block at level 90 lies inside the rows of marks and overwrites the strokes
        // under it.
        rect(300, 2600, 900, 600, 90);
        return p;
    }();
    return page;
}

const std::vector<uint8_t>& ColourPage()
{
    // Also built once, and it builds the gray page first; for example gray 240 gives the triple
    // 240, 225, 210.
    static const std::vector<uint8_t> page = [] {
        const auto& gray = GrayPage();
        std::vector<uint8_t> p(gray.size() * 3);
        for (size_t i = 0; i < gray.size(); ++i) {
            p[3 * i] = gray[i];
            p[3 * i + 1] = static_cast<uint8_t>(gray[i] * 15 / 16);
            p[3 * i + 2] = static_cast<uint8_t>(gray[i] * 7 / 8);
        }
        return p;
    }();
    return page;
}

// Fills the block lThreshold reads: 24 bits picks the three-sample settings, 8 bits the one-sample
// settings. Input lines are 7440 bytes for colour and 2480 for gray. Output lines hold one bit a
// pixel, 2480 / 8 = 310 bytes.
NIDATA LineArt(int bits)
{
    NIDATA ni{};
    ni.InImage.ScanMode = bits == 24 ? 4 : 2;
    ni.InImage.BitsPerPixel = static_cast<uint8_t>(bits);
    ni.InImage.SamplePerPixel = bits == 24 ? 3 : 1;
    ni.InImage.Pixel = kWidth;
    ni.InImage.Line = kHeight;
    ni.InImage.XRes = ni.InImage.YRes = 300;
    ni.InImage.BytesPerLine = kWidth * (bits / 8);
    ni.OutImage.OutMode = 1;
    ni.OutImage.BW.Mode = 1;
    ni.OutImage.BW.DyThreshold = 20;
    ni.OutImage.BW.BWThreshold = 128;
    ni.OutImage.BW.BytesPerLine = kWidth / 8;
    return ni;
}

void Threshold(benchmark::State& state, const std::vector<uint8_t>& page, int bits)
{
    // Sized for the packed result, 310 x 3508 bytes, and allocated once outside the loop.
    std::vector<uint8_t> out(size_t(kWidth / 8) * kHeight);
    void* des = out.data();
    for (auto _ : state) {
        // Rebuilt every iteration, so any change lThreshold makes through &ni never reaches the
        // next call.
        NIDATA ni = LineArt(bits);
        LF_STATUS status = 0;
        const LF_MSG msg =
            lThreshold(const_cast<uint8_t*>(page.data()), &des, &ni, nullptr, &status);
        // SkipWithError marks the run as failed, and the loop ends at its next check.
        if (msg != ERR_SUCCESS)
            state.SkipWithError("lThreshold failed");
        benchmark::DoNotOptimize(out.data());
    }
    // Items are pixels, so the reported rate is pixels per second, 8,699,840 an iteration.
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

void BM_lThreshold_Gray(benchmark::State& state) { Threshold(state, GrayPage(), 8); }
void BM_lThreshold_Colour(benchmark::State& state) { Threshold(state, ColourPage(), 24); }
BENCHMARK(BM_lThreshold_Gray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_lThreshold_Colour)->Unit(benchmark::kMillisecond);

#if QTX_BENCH_LEPTONICA
// Rows of a PIX are padded to whole 32-bit words (pixGetWpl), so each destination row start is
// computed separately. SET_DATA_BYTE places each byte within its word.
PIX* LeptonicaGray()
{
    const auto& page = GrayPage();
    PIX* pix = pixCreate(kWidth, kHeight, 8);
    for (uint32_t y = 0; y < kHeight; ++y) {
        l_uint32* line = pixGetData(pix) + size_t(y) * pixGetWpl(pix);
        for (uint32_t x = 0; x < kWidth; ++x)
            SET_DATA_BYTE(line, x, page[size_t(y) * kWidth + x]);
    }
    return pix;
}

void BM_LeptonicaOtsu_Gray(benchmark::State& state)
{
    PIX* pix = LeptonicaGray();
    for (auto _ : state) {
        PIX* bw = nullptr;
        // Tile size 2000 x 2000, no smoothing, score fraction 0; only the binary image is asked
        // for.
        pixOtsuAdaptiveThreshold(pix, 2000, 2000, 0, 0, 0.0f, nullptr, &bw);
        benchmark::DoNotOptimize(bw);
        // Freed inside the loop so results do not pile up across iterations.
        pixDestroy(&bw);
    }
    pixDestroy(&pix);
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

void BM_LeptonicaSauvola_Gray(benchmark::State& state)
{
    PIX* pix = LeptonicaGray();
    for (auto _ : state) {
        PIX* bw = nullptr;
        // Window half-size 7, factor 0.34, border added; only the binary image is asked for.
        pixSauvolaBinarize(pix, 7, 0.34f, 1, nullptr, nullptr, nullptr, &bw);
        benchmark::DoNotOptimize(bw);
        pixDestroy(&bw);
    }
    pixDestroy(&pix);
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

// The colour page: Leptonica's luminance conversion, then Otsu, as
// lThreshold converts and binarises in one call.
void BM_LeptonicaOtsu_Colour(benchmark::State& state)
{
    const auto& page = ColourPage();
    // Packed once, before timing starts; composeRGBPixel puts the three bytes of a pixel into one
    // 32-bit word.
    PIX* pix = pixCreate(kWidth, kHeight, 32);
    for (uint32_t y = 0; y < kHeight; ++y) {
        l_uint32* line = pixGetData(pix) + size_t(y) * pixGetWpl(pix);
        for (uint32_t x = 0; x < kWidth; ++x) {
            const uint8_t* p = &page[(size_t(y) * kWidth + x) * 3];
            composeRGBPixel(p[0], p[1], p[2], &line[x]);
        }
    }
    for (auto _ : state) {
        PIX* gray = pixConvertRGBToLuminance(pix);
        PIX* bw = nullptr;
        pixOtsuAdaptiveThreshold(gray, 2000, 2000, 0, 0, 0.0f, nullptr, &bw);
        benchmark::DoNotOptimize(bw);
        pixDestroy(&bw);
        // Both images of an iteration are freed before the next one starts.
        pixDestroy(&gray);
    }
    pixDestroy(&pix);
    state.SetItemsProcessed(state.iterations() * int64_t{kWidth} * kHeight);
}

BENCHMARK(BM_LeptonicaOtsu_Gray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeptonicaOtsu_Colour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeptonicaSauvola_Gray)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
