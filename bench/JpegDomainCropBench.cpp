// The JPEG-domain crop beside the full road through the library's own codec.
//
// Page: A4 at 300 dpi in colour (2480 x 3508), a document with content on
// the scanner's dark background, as a JFIF stream at the crop's quality
// code 44 (quality 85, luminance 1x2). JpegCrop: JPGKWJpegCrop, JPEG in and
// out, code 44, into a block it allocates. FullRoad: the page decoded whole
// (jpgDecoder), the same box cut out, and the cut encoded (jpgEncoder,
// code 44). Each reports peak_MiB, the most the road held at once in
// blocks of the library's allocator (hooks counting every block). Ratio
// runs both alternately on the same page and reports the median over the
// pairs of the crop's thread CPU time over the full road's (the figure that
// holds up on a loaded machine) and the crop's peak over the full road's
// (goals: time at most 1.5, peak under 1/3).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "RoadMeasure.h"
#include "ScannerPage.h"
#include "jpeg/JpgCropBox.h"
#include "jpeg/JpgDecoderFront.h"
#include "jpeg/JpgDomainCrop.h"
#include "jpeg/JpgEncoderFront.h"
#include "jpeg/JpgQualityCode.h"

namespace {

constexpr int kDpi = 300;

struct Page {
    std::vector<uint8_t> stream;
    int width = 0, height = 0;
    JpgCropBox box{};
};

const Page& GetPage()
{
    static Page page;
    if (!page.stream.empty())
        return page;
    qtxtest::ScannerPageSpec spec;
    spec.xDpi = spec.yDpi = kDpi;
    spec.components = 3;
    spec.backgroundLevel = qtxtest::background_level::kDark;
    spec.pageWidthInch = 2480.0 / kDpi;
    spec.pageHeightInch = 3508.0 / kDpi;
    spec.docWidthInch = 7.6;
    spec.docHeightInch = 10.8;
    spec.docCentreXInch = spec.pageWidthInch / 2;
    spec.docCentreYInch = spec.pageHeightInch / 2;
    const qtxtest::ScannerPage scanned = qtxtest::MakeScannerPage(spec);
    page.width = scanned.image.width;
    page.height = scanned.image.height;
    uint8_t* out = nullptr;
    uint32_t size = 0;
    LF_STATUS status = 0;
    if (jpgEncoder(scanned.image.pixels.data(), &out, kJpgCropQualityCode, 24, page.width,
                   page.height, page.width * 3, kDpi, kDpi, &size, &status) != ERR_SUCCESS)
        throw std::runtime_error("encoding the page failed");
    page.stream.assign(out, out + size);
    FreeMemory(out);
    JpgCropRows rows(page.stream.data(), page.stream.size(), page.height, true, page.width, 3,
                     page.width * 3);
    if (!rows.ReserveDecoded(2 * (kJpgCropStripRows + 16)) ||
        jpgFindDocumentBox(rows, JpgCropEntry::Page, page.width, page.height, 3, kDpi, kDpi,
                           kJpgCropPageBackgroundInches, &page.box)
                .msg != ERR_SUCCESS)
        throw std::runtime_error("box search failed");
    return page;
}

Run JpegCrop(const Page& page)
{
    return Measure([&] {
        uint8_t* out = nullptr;
        uint32_t size = 0;
        int32_t width = 0, height = 0, bytesPerLine = 0;
        LF_STATUS status = 0;
        if (JPGKWJpegCrop(1, 1, 1, page.stream.data(), static_cast<uint32_t>(page.stream.size()),
                          24, page.width, page.height, page.width * 3, kDpi, kDpi, 1,
                          kJpgCropQualityCode, &out, &size, &width, &height, &bytesPerLine,
                          &status) != ERR_SUCCESS)
            throw std::runtime_error("JPGKWJpegCrop failed");
        FreeMemory(out);
    });
}

Run FullRoad(const Page& page)
{
    return Measure([&] {
        uint8_t* decoded = nullptr;
        int32_t bits = 0, width = 0, height = 0, bytesPerLine = 0, xRes = 0, yRes = 0;
        LF_STATUS status = 0;
        if (jpgDecoder(page.stream.data(), &decoded, static_cast<uint32_t>(page.stream.size()), 0,
                       0, &bits, &width, &height, &bytesPerLine, &xRes, &yRes,
                       &status) != ERR_SUCCESS)
            throw std::runtime_error("jpgDecoder failed");
        const JpgCropBox& box = page.box;
        const int32_t cutWidth = box.right - box.left;
        const int32_t cutHeight = box.bottom - box.top;
        auto* cut = static_cast<uint8_t*>(AllocateMemory(
            nullptr, static_cast<uint32_t>(cutWidth) * 3 * static_cast<uint32_t>(cutHeight), 0));
        for (int32_t y = 0; y < cutHeight; ++y)
            std::memcpy(cut + static_cast<size_t>(y) * cutWidth * 3,
                        decoded + static_cast<size_t>(box.top + y) * bytesPerLine + box.left * 3,
                        static_cast<size_t>(cutWidth) * 3);
        FreeMemory(decoded);
        uint8_t* out = nullptr;
        uint32_t size = 0;
        if (jpgEncoder(cut, &out, kJpgCropQualityCode, 24, cutWidth, cutHeight, cutWidth * 3, kDpi,
                       kDpi, &size, &status) != ERR_SUCCESS)
            throw std::runtime_error("jpgEncoder failed");
        FreeMemory(cut);
        FreeMemory(out);
    });
}

// One road on the page, again and again; its peak reported.
template <Run (*Road)(const Page&)>
void BM_Road(benchmark::State& state)
{
    const Page& page = GetPage();
    ReportRoadPeak(state, [&] { return Road(page); });
}

void BM_Ratio(benchmark::State& state)
{
    const Page& page = GetPage();
    std::vector<double> timeRatios;
    int64_t cropPeak = 0, fullPeak = 0;
    for (auto _ : state) {
        const Run crop = JpegCrop(page);
        const Run full = FullRoad(page);
        timeRatios.push_back(crop.seconds / full.seconds);
        cropPeak = std::max(cropPeak, crop.peak);
        fullPeak = std::max(fullPeak, full.peak);
    }
    std::sort(timeRatios.begin(), timeRatios.end());
    state.counters["crop_over_full_cpu_median"] = timeRatios[timeRatios.size() / 2];
    state.counters["crop_over_full_peak"] =
        static_cast<double>(cropPeak) / static_cast<double>(fullPeak);
}

}  // namespace

BENCHMARK(BM_Road<JpegCrop>)->Name("BM_JpegCrop")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Road<FullRoad>)->Name("BM_FullRoad")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ratio)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunMeteredBenchmarks(argc, argv);
}
