// The crop-and-deskew calls per A4 page at 300 dpi, as a feeder job runs
// them: DeskewCrop whole, and the strip calls DeskewCropCont (the analysis)
// and GetDeskewCropContImage (the output) timed apart, each after the
// one-shot page mode as DeskewCrop sets it; grey and colour pages on a dark
// background with sensor noise, straight and turned 5 and 10 degrees
// (arguments: bytes a pixel, degrees). The timed pages follow the job's
// first page, so the engine keeps its background; the output block the
// calls allocate is freed untimed. With Leptonica installed its skew finder
// (pixFindSkew's sweep and search, over +-12 degrees so that it can find
// 10) runs on the same grey pages, on the page binarised at 130 beforehand
// and with that binarisation timed in: the angle alone, no crop and no
// turn. Goals: the whole call within 15 ms of CPU a colour page and
// 10 a grey one, the colour analysis within 10.
#include "CropBenchPage.h"
#include "ScannerPage.h"
#include "TestPage.h"
#include "crop/Crop.h"
#include "frame/Public.h"

#include <benchmark/benchmark.h>

#if QTX_BENCH_LEPTONICA
#include <leptonica/allheaders.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr int kDpi = 300;
constexpr double kRadians = 3.14159265358979323846 / 180.0;
constexpr double kDocWidthInch = 8.27, kDocHeightInch = 11.69;
// Background around the turned document's bounding box, inch.
constexpr double kMarginInch = 1.0;

// The page for (bytes a pixel, degrees), drawn once.
const qtxtest::RawImage& Page(int components, int degrees)
{
    static std::map<std::pair<int, int>, qtxtest::ScannerPage> pages;
    const auto key = std::make_pair(components, degrees);
    auto found = pages.find(key);
    if (found == pages.end()) {
        const double c = std::cos(degrees * kRadians), s = std::sin(degrees * kRadians);
        qtxtest::ScannerPageSpec spec;
        spec.xDpi = spec.yDpi = kDpi;
        spec.components = components;
        spec.docWidthInch = kDocWidthInch;
        spec.docHeightInch = kDocHeightInch;
        spec.pageWidthInch = kDocWidthInch * c + kDocHeightInch * s + kMarginInch;
        spec.pageHeightInch = kDocWidthInch * s + kDocHeightInch * c + kMarginInch;
        spec.docCentreXInch = spec.pageWidthInch / 2;
        spec.docCentreYInch = spec.pageHeightInch / 2;
        spec.angleDeg = degrees;
        spec.backgroundLevel = qtxtest::background_level::kDark;
        spec.sensorNoise = 3;
        found = pages.emplace(key, qtxtest::MakeScannerPage(spec)).first;
    }
    return found->second.image;
}

// A feeder page's record: crop and deskew asked.
NIDATA Record(const qtxtest::RawImage& image, uint16_t curPages)
{
    NIDATA ni = lftest::MakePageRecord(static_cast<uint8_t>(8 * image.components),
                                       static_cast<uint32_t>(image.width),
                                       static_cast<uint32_t>(image.height), kDpi);
    ni.InImage.ScanType = 1;
    ni.InImage.CurPages = curPages;
    ni.OutImage.AutoCrop = 0x11;
    ni.OutImage.Rotate = 1;
    return ni;
}

// The page in a block of the library's allocator, as a caller hands it over.
lftest::TestPage Source(const qtxtest::RawImage& image, uint16_t curPages)
{
    lftest::TestPage page(Record(image, curPages));
    std::memcpy(page.data(), image.pixels.data(), image.pixels.size());
    return page;
}

bool WholeCall(lftest::TestPage& page)
{
    void* out = nullptr;
    LF_STATUS status = 0;
    const LF_MSG msg = DeskewCrop(page.data(), &out, &page.ni, nullptr, &status);
    FreeMemory(out);
    return msg == ERR_SUCCESS;
}

// The timed pages' source for the benchmark's arguments, after the job's
// first page went through DeskewCrop; none (skipped) when that failed.
std::optional<lftest::TestPage> StartJob(benchmark::State& state)
{
    const qtxtest::RawImage& image =
        Page(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    lftest::TestPage first = Source(image, 1);
    if (!WholeCall(first)) {
        state.SkipWithError("the job's first page failed");
        return std::nullopt;
    }
    return Source(image, 2);
}

void BM_DeskewCrop(benchmark::State& state)
{
    std::optional<lftest::TestPage> job = StartJob(state);
    if (!job)
        return;
    lftest::TestPage& page = *job;
    for (auto _ : state) {
        void* out = nullptr;
        LF_STATUS status = 0;
        if (DeskewCrop(page.data(), &out, &page.ni, nullptr, &status) != ERR_SUCCESS) {
            state.SkipWithError("DeskewCrop failed");
            break;
        }
        state.PauseTiming();
        FreeMemory(out);
        state.ResumeTiming();
    }
    state.counters["outputWidth"] = static_cast<double>(page.ni.OutImage.ImageWidth);
    state.counters["outputHeight"] = static_cast<double>(page.ni.OutImage.ImageHeight);
}

// The strip calls on the whole page; with `analysis` the analysis is timed
// and the output untimed, else the other way round.
void StripCalls(benchmark::State& state, bool analysis)
{
    std::optional<lftest::TestPage> job = StartJob(state);
    if (!job)
        return;
    lftest::TestPage& page = *job;
    for (auto _ : state) {
        LF_STATUS status = 0;
        int32_t requestLines = 0;
        if (!analysis)
            state.PauseTiming();
        cdcPageMode(1);
        const LF_MSG found =
            DeskewCropCont(page.data(), nullptr, &page.ni, nullptr, &status, &requestLines);
        if (analysis)
            state.PauseTiming();
        else
            state.ResumeTiming();
        void* out = nullptr;
        cdcPageMode(1);
        const LF_MSG read =
            found == ERR_SUCCESS
                ? GetDeskewCropContImage(page.data(), &out, &page.ni, nullptr, &status, 0)
                : found;
        if (!analysis)
            state.PauseTiming();
        FreeMemory(out);
        state.ResumeTiming();
        if (read != ERR_SUCCESS) {
            state.SkipWithError("the strip calls failed");
            break;
        }
    }
}

void BM_DeskewCropCont(benchmark::State& state)
{
    StripCalls(state, true);
}

void BM_GetDeskewCropContImage(benchmark::State& state)
{
    StripCalls(state, false);
}

const std::vector<std::vector<int64_t>> kPages = {{1, 3}, {0, 5, 10}};
BENCHMARK(BM_DeskewCrop)->ArgsProduct(kPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeskewCropCont)->ArgsProduct(kPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetDeskewCropContImage)->ArgsProduct(kPages)->Unit(benchmark::kMillisecond);

#if QTX_BENCH_LEPTONICA
constexpr int kBinaryThreshold = 130;

// pixFindSkew's sweep and search with its default reductions and steps,
// but over +-12 degrees: its default +-7 cannot find the 10-degree pages.
// On the page binarised beforehand or with the binarisation timed in.
constexpr l_int32 kSweepReduction = 4, kSearchReduction = 2;
constexpr l_float32 kSweepRange = 12.0f, kSweepDelta = 1.0f, kSearchDelta = 0.01f;

void LeptonicaFindSkew(benchmark::State& state, bool binarise)
{
    PIX* pix = cropbench::LeptonicaGreyOf(Page(1, static_cast<int>(state.range(0))));
    PIX* binarised = pixThresholdToBinary(pix, kBinaryThreshold);
    l_float32 angle = 0.0f, confidence = 0.0f;
    for (auto _ : state) {
        PIX* bw = binarise ? pixThresholdToBinary(pix, kBinaryThreshold) : binarised;
        pixFindSkewSweepAndSearch(bw, &angle, &confidence, kSweepReduction, kSearchReduction,
                                  kSweepRange, kSweepDelta, kSearchDelta);
        benchmark::DoNotOptimize(angle);
        if (binarise)
            pixDestroy(&bw);
    }
    state.counters["angle"] = angle;
    pixDestroy(&binarised);
    pixDestroy(&pix);
}

void BM_Leptonica_FindSkew(benchmark::State& state)
{
    LeptonicaFindSkew(state, false);
}

void BM_Leptonica_BinariseAndFindSkew(benchmark::State& state)
{
    LeptonicaFindSkew(state, true);
}

BENCHMARK(BM_Leptonica_FindSkew)->Arg(0)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Leptonica_BinariseAndFindSkew)->Arg(0)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

BENCHMARK_MAIN();
