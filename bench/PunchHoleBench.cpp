// PunchHoleRemoval on A4 pages with four round holes on a dark backing
// (the fixture kit's punched pages): 300 dpi grey and colour, 600 dpi grey.
// Each road reports the median thread CPU time per page (cpu_ms) and the
// most it held at once in blocks of the library's allocator (peak_MiB).
// When OpenCV is installed, the comparable pair runs on the same grey
// pages: HoughCircles on a 200-dpi copy, then Telea inpainting of the
// found discs at full resolution.
#include "BenchPageRecord.h"
#include "PunchedPage.h"
#include "RoadMeasure.h"

#include "lumenforge.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <utility>

#ifdef QTX_BENCH_OPENCV
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>
#endif

namespace {

constexpr uint8_t kDarkBacking = 20;

const qtxtest::PunchedPage& Page(int components, int dpi)
{
    static std::map<std::pair<int, int>, qtxtest::PunchedPage> pages;
    auto it = pages.find({components, dpi});
    if (it == pages.end()) {
        qtxtest::PunchedPageSpec spec;
        spec.pattern = qtxtest::PunchPattern::FourRound;
        spec.darkBacking = true;
        spec.components = components;
        spec.dpi = dpi;
        spec.seed = 4711;
        it = pages.emplace(std::make_pair(components, dpi), qtxtest::DrawPunchedPage(spec)).first;
    }
    return it->second;
}

void PunchHoles(benchmark::State& state, int components, int dpi)
{
    const qtxtest::PunchedPage& page = Page(components, dpi);
    ReportRoadMedian(state, [&] {
        NIDATA ni = BenchPageRecord(components, uint32_t(page.page.width),
                                    uint32_t(page.page.height), uint16_t(dpi));
        ni.InImage.BackgroundColor = kDarkBacking;
        void* out = nullptr;
        LF_STATUS status = 0;
        if (PunchHoleRemoval(const_cast<uint8_t*>(page.page.pixels.data()), &out, &ni, nullptr,
                             &status) != ERR_SUCCESS)
            throw std::runtime_error("PunchHoleRemoval failed");
        benchmark::DoNotOptimize(out);
        FreeMemory(out);
    });
}

BENCHMARK_CAPTURE(PunchHoles, Grey_300dpi, 1, 300)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PunchHoles, Colour_300dpi, 3, 300)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PunchHoles, Grey_600dpi, 1, 600)->Unit(benchmark::kMillisecond);

#ifdef QTX_BENCH_OPENCV
// Circles of 5.5 to 8 mm found on the 200-dpi copy, inpainted (Telea,
// radius 3) at full resolution with the discs grown by 1 mm.
void HoughAndInpaint(benchmark::State& state, int dpi)
{
    const qtxtest::PunchedPage& page = Page(1, dpi);
    const cv::Mat full(page.page.height, page.page.width, CV_8UC1,
                       const_cast<uint8_t*>(page.page.pixels.data()));
    ReportRoadMedian(state, [&] {
        cv::Mat small;
        cv::resize(full, small, cv::Size(), 200.0 / dpi, 200.0 / dpi, cv::INTER_NEAREST);
        std::vector<cv::Vec3f> circles;
        cv::HoughCircles(small, circles, cv::HOUGH_GRADIENT, 1, 200, 100, 30, 20, 32);
        cv::Mat mask = cv::Mat::zeros(full.size(), CV_8UC1);
        const double scale = dpi / 200.0, grow = dpi / 25.4;
        for (const cv::Vec3f& c : circles)
            cv::circle(mask, cv::Point(int(c[0] * scale), int(c[1] * scale)),
                       int(c[2] * scale + grow), cv::Scalar(255), cv::FILLED);
        cv::Mat repaired;
        cv::inpaint(full, mask, repaired, 3, cv::INPAINT_TELEA);
        benchmark::DoNotOptimize(repaired.data);
    });
}

BENCHMARK_CAPTURE(HoughAndInpaint, Grey_300dpi, 300)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HoughAndInpaint, Grey_600dpi, 600)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv)
{
    return RunMeteredBenchmarks(argc, argv);
}
