// The crop engine's analysis of one strip: an A4 document at 300 dpi turned
// 2.5 degrees on a dark background (one scanner page made before timing,
// its background learnt once), grey and colour. Timed: the kept tail,
// preprocessing and the skew measurement. Later stages of the analysis
// add their benchmarks here; the whole analysis should stay within 10 ms a
// page. With Leptonica installed its skew finders run on the same page
// binarised at 130 as an anchor, the binarisation timed apart.
#include "CropBenchPage.h"
#include "PageAnalysis.h"
#include "crop/border/CdcCropDeskew.h"
#include "crop/records/CdcRecordReset.h"
#include "crop/records/CdcRecordSets.h"
#include "crop/records/CdcRecords.h"
#include "crop/records/CdcResult.h"
#include "crop/strip/CdcNextLines.h"
#include "crop/strip/CdcPreprocessing.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

using cropbench::kDpi;
using cropbench::Page;

croptest::PageView View(const qtxtest::ScannerPage& page)
{
    return {page.image.pixels.data(), page.image.width, page.image.height, page.image.components,
            static_cast<int>(kDpi)};
}

// The normal record set with the page's background learnt and the page
// preprocessed once; null (the benchmark skipped) when either fails.
CDCRecordSet* Prepared(benchmark::State& state, const croptest::PageView& page)
{
    cdcSetCarrierSheetMode(0);
    CDCRecordSet* set = cdcGetRecordSet();
    if (croptest::LearnBackground(*set, page) != CDC_SUCCESS ||
        croptest::PreprocessPage(*set, page) != CDC_SUCCESS) {
        state.SkipWithError("the page's background or preprocessing failed");
        return nullptr;
    }
    return set;
}

// The crop core as the analysis call runs it on the selected front.
int CropCore(CDCRecordSet& set, const croptest::PageView& page, double* angle)
{
    int requests = 0;
    const int result =
        cdcCropDeskew(set.bg.nIsBgReady[0], set.bg.backgroundVal[0], 0, 1, 1, set.in.nIsNewPage, 0,
                      set.in.IsPageMode, set.bg.DoDetectHorizontal[0], &set.info, &requests,
                      page.width, page.height, set.in.SzEOPGap);
    *angle = set.info.dAngleLast[0];
    return result;
}

void Analysis(benchmark::State& state, int components, bool withCore)
{
    const croptest::PageView page = View(Page(components));
    CDCRecordSet* prepared = Prepared(state, page);
    if (prepared == nullptr)
        return;
    CDCRecordSet& set = *prepared;
    double angle = 0.0;
    for (auto _ : state) {
        cdcSetTopExImageNext(&set.in, page.pixels, page.width, page.height, page.Step());
        const int result =
            cdcPreprocessing(&set.bg, &set.in, &set.info, page.pixels, 8 * components, page.width,
                             page.height, page.Step(), 0.0);
        if (result != CDC_SUCCESS) {
            state.SkipWithError("preprocessing failed");
            break;
        }
        if (withCore ? CropCore(set, page, &angle) != CDC_SUCCESS
                     : croptest::MeasureSkew(set, &angle) != 1) {
            state.SkipWithError(withCore ? "the crop core failed" : "no angle");
            break;
        }
        benchmark::DoNotOptimize(angle);
    }
    state.counters["angle"] = angle;
    cdcResetInfo(0, &set.bg, &set.in, &set.info, &set.doc, &set.out);
}

void BM_CropPreprocessAndSkew_Gray(benchmark::State& state)
{
    Analysis(state, 1, false);
}
void BM_CropPreprocessAndSkew_Colour(benchmark::State& state)
{
    Analysis(state, 3, false);
}
BENCHMARK(BM_CropPreprocessAndSkew_Gray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CropPreprocessAndSkew_Colour)->Unit(benchmark::kMillisecond);

void BM_CropPreprocessSkewAndCore_Gray(benchmark::State& state)
{
    Analysis(state, 1, true);
}
void BM_CropPreprocessSkewAndCore_Colour(benchmark::State& state)
{
    Analysis(state, 3, true);
}
BENCHMARK(BM_CropPreprocessSkewAndCore_Gray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CropPreprocessSkewAndCore_Colour)->Unit(benchmark::kMillisecond);

// One stage repeated on the grey page's edge map: the skew measurement
// alone, or the crop core alone (skew, border searches, finishing; it
// leaves the map as it was at this gap).
template <typename Stage>
void OnGreyEdgeMap(benchmark::State& state, Stage stage)
{
    const croptest::PageView page = View(Page(1));
    CDCRecordSet* prepared = Prepared(state, page);
    if (prepared == nullptr)
        return;
    CDCRecordSet& set = *prepared;
    double angle = 0.0;
    for (auto _ : state) {
        if (!stage(set, page, &angle)) {
            state.SkipWithError("the stage failed");
            break;
        }
        benchmark::DoNotOptimize(angle);
    }
    state.counters["angle"] = angle;
    cdcResetInfo(0, &set.bg, &set.in, &set.info, &set.doc, &set.out);
}

void BM_CropSkewOnly_Gray(benchmark::State& state)
{
    OnGreyEdgeMap(state, [](CDCRecordSet& set, const croptest::PageView&, double* angle) {
        return croptest::MeasureSkew(set, angle) == 1;
    });
}
BENCHMARK(BM_CropSkewOnly_Gray)->Unit(benchmark::kMillisecond);

void BM_CropCoreOnly_Gray(benchmark::State& state)
{
    OnGreyEdgeMap(state, [](CDCRecordSet& set, const croptest::PageView& page, double* angle) {
        return CropCore(set, page, angle) == CDC_SUCCESS;
    });
}
BENCHMARK(BM_CropCoreOnly_Gray)->Unit(benchmark::kMillisecond);

#if QTX_BENCH_LEPTONICA
using cropbench::kBinaryThreshold;
using cropbench::LeptonicaSkew;

void BM_Leptonica_Binarise130(benchmark::State& state)
{
    PIX* pix = cropbench::LeptonicaGrey();
    for (auto _ : state) {
        PIX* bw = pixThresholdToBinary(pix, kBinaryThreshold);
        benchmark::DoNotOptimize(bw);
        pixDestroy(&bw);
    }
    pixDestroy(&pix);
}

// The default sweep over +-7 degrees.
void BM_Leptonica_FindSkew(benchmark::State& state)
{
    LeptonicaSkew(state, [](PIX* bw, l_float32* angle, l_float32* confidence) {
        pixFindSkew(bw, angle, confidence);
    });
}

// Sweep and binary search over +-12 degrees.
void BM_Leptonica_FindSkewSweepAndSearch12(benchmark::State& state)
{
    LeptonicaSkew(state, [](PIX* bw, l_float32* angle, l_float32* confidence) {
        pixFindSkewSweepAndSearch(bw, angle, confidence, 4, 2, 12.0f, 1.0f, 0.01f);
    });
}
BENCHMARK(BM_Leptonica_Binarise130)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Leptonica_FindSkew)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Leptonica_FindSkewSweepAndSearch12)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
