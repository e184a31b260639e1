// The crop benchmarks' page: an A4 document at 300 dpi turned 2.5 degrees
// on a dark background with sensor noise, grey or colour, made once; and
// its grey page as a Leptonica 8 bpp image for the side-by-side runs,
// with a loop timing one of Leptonica's skew finders on it binarised.
#pragma once

#include "ScannerPage.h"

#include <benchmark/benchmark.h>

#if QTX_BENCH_LEPTONICA
#include <leptonica/allheaders.h>
#endif

#include <cstddef>

namespace cropbench {

constexpr double kDpi = 300.0;
constexpr double kAngle = 2.5;

inline const qtxtest::ScannerPage& Page(int components)
{
    const auto make = [](int components) {
        qtxtest::ScannerPageSpec spec;
        spec.xDpi = spec.yDpi = kDpi;
        spec.components = components;
        spec.pageWidthInch = 9.0;
        spec.pageHeightInch = 12.7;
        spec.docWidthInch = 8.27;
        spec.docHeightInch = 11.69;
        spec.docCentreXInch = 4.5;
        spec.docCentreYInch = 6.35;
        spec.angleDeg = kAngle;
        spec.backgroundLevel = qtxtest::background_level::kDark;
        spec.sensorNoise = 3;
        return qtxtest::MakeScannerPage(spec);
    };
    static const qtxtest::ScannerPage grey = make(1);
    static const qtxtest::ScannerPage colour = make(3);
    return components == 3 ? colour : grey;
}

#if QTX_BENCH_LEPTONICA
// A grey page as a new Leptonica image; the caller destroys it.
inline PIX* LeptonicaGreyOf(const qtxtest::RawImage& page)
{
    PIX* pix = pixCreate(page.width, page.height, 8);
    for (int y = 0; y < page.height; ++y) {
        l_uint32* line = pixGetData(pix) + static_cast<size_t>(y) * pixGetWpl(pix);
        for (int x = 0; x < page.width; ++x)
            SET_DATA_BYTE(line, x, page.pixels[static_cast<size_t>(y) * page.width + x]);
    }
    return pix;
}

// The grey page as a new Leptonica image; the caller destroys it.
inline PIX* LeptonicaGrey()
{
    return LeptonicaGreyOf(Page(1).image);
}

constexpr int kBinaryThreshold = 130;

// find(bw, &angle, &confidence) timed on the grey page binarised at
// kBinaryThreshold; the angle found becomes a counter.
template <typename Find>
void LeptonicaSkew(benchmark::State& state, Find find)
{
    PIX* pix = LeptonicaGrey();
    PIX* bw = pixThresholdToBinary(pix, kBinaryThreshold);
    l_float32 angle = 0.0f, confidence = 0.0f;
    for (auto _ : state) {
        find(bw, &angle, &confidence);
        benchmark::DoNotOptimize(angle);
    }
    state.counters["angle"] = angle;
    pixDestroy(&bw);
    pixDestroy(&pix);
}
#endif

}  // namespace cropbench
