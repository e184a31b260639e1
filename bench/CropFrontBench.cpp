// The crop engine through its front on a whole page, as the interface's
// deskew-crop call drives it: an A4 document at 300 dpi turned 2.5 degrees
// (CropBenchPage.h), grey and colour, in page mode. Timed apart: the
// analysis (cdcCropDeskewCont of a page after the first, its background
// already learnt) and the output (cdcReadImage of the analysed page into
// the caller's block; each page's analysis runs untimed before it). The
// analysis should stay within 10 ms a page. With Leptonica installed,
// pixFindSkew on the grey page binarised at 130 and pixDeskew of the grey
// page run beside them as an anchor.
#include "CropBenchPage.h"
#include "FrontSession.h"
#include "crop/CdcFront.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using cropbench::kDpi;

struct FrontResult {
    LF_MSG msg;
    int32_t width, height;
};

// One page-mode analysis of the page as the interface's call makes it.
FrontResult Analyse(const qtxtest::RawImage& page, int firstDoc)
{
    croptest::FrontAnalysis call =
        croptest::StripAnalysis(croptest::StripView::Whole(page), static_cast<int>(kDpi));
    call.nIsFirstDoc = firstDoc;
    const LF_MSG msg = croptest::AnalyseHeld(call);
    return FrontResult{msg, call.width, call.height};
}

// The output into the caller's block.
LF_MSG Output(const qtxtest::RawImage& page, uint8_t* block)
{
    int32_t status = 0;
    const int dpi = static_cast<int>(kDpi);
    cdcRun();
    const LF_MSG msg =
        cdcReadImage(const_cast<uint8_t*>(page.pixels.data()), nullptr, &block, 8 * page.components,
                     page.width, page.height, 0, page.width * page.components, dpi, dpi, &status);
    cdcStop();
    return msg;
}

// The first page learns the background; the timed pages follow it.
bool Prepare(benchmark::State& state, const qtxtest::RawImage& page, FrontResult* first)
{
    cdcResetCDC();
    *first = Analyse(page, 1);
    if (first->msg != ERR_SUCCESS) {
        state.SkipWithError("the first page's analysis failed");
        return false;
    }
    std::vector<uint8_t> block(static_cast<size_t>(first->width) * first->height * page.components);
    if (Output(page, block.data()) != ERR_SUCCESS) {
        state.SkipWithError("the first page's output failed");
        return false;
    }
    return true;
}

void FrontAnalysis(benchmark::State& state, int components)
{
    const qtxtest::RawImage& page = cropbench::Page(components).image;
    FrontResult r{};
    if (!Prepare(state, page, &r))
        return;
    for (auto _ : state) {
        r = Analyse(page, 0);
        if (r.msg != ERR_SUCCESS) {
            state.SkipWithError("the analysis failed");
            break;
        }
        benchmark::DoNotOptimize(r);
    }
    state.counters["outputWidth"] = r.width;
    state.counters["outputHeight"] = r.height;
    cdcResetCDC();
}

void FrontOutput(benchmark::State& state, int components)
{
    const qtxtest::RawImage& page = cropbench::Page(components).image;
    FrontResult r{};
    if (!Prepare(state, page, &r))
        return;
    std::vector<uint8_t> block(static_cast<size_t>(r.width) * r.height * components);
    for (auto _ : state) {
        state.PauseTiming();
        const FrontResult a = Analyse(page, 0);
        state.ResumeTiming();
        if (a.msg != ERR_SUCCESS || a.width != r.width || a.height != r.height ||
            Output(page, block.data()) != ERR_SUCCESS) {
            state.SkipWithError("the analysis or the output failed");
            break;
        }
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(block.size()));
    cdcResetCDC();
}

void BM_CropFrontAnalysis_Gray(benchmark::State& state)
{
    FrontAnalysis(state, 1);
}
void BM_CropFrontAnalysis_Colour(benchmark::State& state)
{
    FrontAnalysis(state, 3);
}
void BM_CropFrontOutput_Gray(benchmark::State& state)
{
    FrontOutput(state, 1);
}
void BM_CropFrontOutput_Colour(benchmark::State& state)
{
    FrontOutput(state, 3);
}
BENCHMARK(BM_CropFrontAnalysis_Gray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CropFrontAnalysis_Colour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CropFrontOutput_Gray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CropFrontOutput_Colour)->Unit(benchmark::kMillisecond);

#if QTX_BENCH_LEPTONICA
// The default sweep over +-7 degrees on the binarised grey page.
void BM_Leptonica_FindSkew(benchmark::State& state)
{
    cropbench::LeptonicaSkew(state, [](PIX* bw, l_float32* angle, l_float32* confidence) {
        pixFindSkew(bw, angle, confidence);
    });
}

// Skew found (binarising inside) and the grey page turned back.
void BM_Leptonica_Deskew(benchmark::State& state)
{
    PIX* pix = cropbench::LeptonicaGrey();
    for (auto _ : state) {
        PIX* straight = pixDeskew(pix, 0);
        benchmark::DoNotOptimize(straight);
        pixDestroy(&straight);
    }
    pixDestroy(&pix);
}
BENCHMARK(BM_Leptonica_FindSkew)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Leptonica_Deskew)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
