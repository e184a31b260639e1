// Our JPEG codec beside libjpeg-turbo.
//
// Decoding: our decoder beside libjpeg-turbo on an A4 page at 300 dpi (2480 x
// 3508), colour and grey, the same stream for both and the same output
// (RGB or grey bytes; libjpeg with the fast integer IDCT and no fancy
// upsampling, the arithmetic ours matches bit for bit).
//
// Encoding: the same colour page encoded by our encoder (quality code
// 0x0A: quality 75 on our scale, 2x1 luminance sampling) and by libjpeg (fast integer
// DCT, quality 85, 2x1: about the same stream size), sizes reported too.
//
// libjpeg-turbo runs its plain C path unless QTX_BENCH_TURBO_SIMD=1 is set
// (it reads JSIMD_FORCENONE once, before its first use). The ratio
// benchmarks run ours and libjpeg alternately on the same page and report
// ours_over_turbo (total times) and cpu_ratio_median: the median over the
// pairs of our thread CPU time over libjpeg's, the figure that holds up on
// a loaded machine.
//
// Both codecs allocate page-sized blocks; the C library's adaptive choice
// between heap and fresh mappings would otherwise decide which of the two
// pays for page faults, so main() fixes that choice (heap, no trimming)
// before anything runs and both work in reused memory.
//
// The goal figure, printed first: the exported JpegDecoder (the call
// allocates the output block, FreeMemory frees it, the library's allocator
// as it comes) beside libjpeg-turbo's SIMD build (fast integer
// IDCT, no fancy upsampling) into a kept buffer, on the colour page (2x1
// luminance, quality 80, 2.2 MB) in two forms: strips joined by restart
// markers as the driver joins them (100 MCU rows a strip, segments of about
// 450 KB), the goal's page, and one scan without restart markers (a figure
// beside the goal, not bound by it), which libjpeg decodes faster than
// strips and where a fault in our segments' blocks costs the most. 15
// interleaved rounds, the two taking turns going first; a round's figure is
// our thread CPU time over libjpeg's, and the line gives the median over
// the rounds beside the goal (at most 0.9), the median times and our page
// faults a decode. It runs in a process of its own, forked before main()
// changes the allocator's choice or libjpeg's path: libjpeg reads
// JSIMD_FORCENONE once a process. Run it pinned to one core (taskset -c N).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "HeapPageBlocks.h"
#include "JpegOracle.h"
#include "RoadMeasure.h"
#include "jpeg/JpgDecoderFront.h"
#include "jpeg/JpgEncoderFront.h"

namespace {

constexpr int kPageWidth = 2480;
constexpr int kPageHeight = 3508;

struct Page {
    std::vector<uint8_t> stream;
};

const Page &GetPage(int components)
{
    static std::map<int, Page> pages;
    Page &page = pages[components];
    if (page.stream.empty()) {
        qtxtest::JpegEncodeOptions o;
        o.quality = 80;
        if (components == 3)
            o.h_samp[0] = 2;  // 2x1 luminance, as the scanner's colour pages
        o.restart_in_rows = 1;
        page.stream = qtxtest::EncodeJpeg(qtxtest::DocumentPattern(kPageWidth, kPageHeight, components), o);
    }
    return page;
}

std::map<int, double> oursSecondsPerPage;

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_DecodeOurs(benchmark::State &state)
{
    const int components = static_cast<int>(state.range(0));
    const Page &page = GetPage(components);
    uint8_t *image = static_cast<uint8_t *>(AllocateMemory(nullptr, kPageWidth * kPageHeight * components, 0));
    for (auto _ : state) {
        int32_t bits, width, height, bpl, xRes, yRes, status;
        const int32_t msg = jpgDecoder(page.stream.data(), &image, static_cast<uint32_t>(page.stream.size()), 0, 0,
                                       &bits, &width, &height, &bpl, &xRes, &yRes, &status);
        if (msg != 0)
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(image);
    }
    FreeMemory(image);
    state.counters["stream_kB"] = static_cast<double>(page.stream.size()) / 1024.0;
    state.SetItemsProcessed(state.iterations());
}

void BM_DecodeTurbo(benchmark::State &state)
{
    const int components = static_cast<int>(state.range(0));
    const Page &page = GetPage(components);
    qtxtest::JpegDecodeOptions options;
    qtxtest::RawImage image;
    for (auto _ : state) {
        if (!qtxtest::DecodeJpegInto(page.stream.data(), page.stream.size(), options, image))
            state.SkipWithError("libjpeg decode failed");
        benchmark::DoNotOptimize(image.pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
}

// Runs both on the same page and reports the ratio from one run.
void BM_DecodeRatio(benchmark::State &state)
{
    const int components = static_cast<int>(state.range(0));
    const Page &page = GetPage(components);
    qtxtest::JpegDecodeOptions options;
    qtxtest::RawImage turboImage;
    uint8_t *image = static_cast<uint8_t *>(AllocateMemory(nullptr, kPageWidth * kPageHeight * components, 0));
    double ours = 0, turbo = 0;
    std::vector<double> cpuRatios;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = ThreadCpuSeconds();
        int32_t bits, width, height, bpl, xRes, yRes, status;
        jpgDecoder(page.stream.data(), &image, static_cast<uint32_t>(page.stream.size()), 0, 0, &bits, &width,
                   &height, &bpl, &xRes, &yRes, &status);
        const auto t1 = std::chrono::steady_clock::now();
        const double c1 = ThreadCpuSeconds();
        qtxtest::DecodeJpegInto(page.stream.data(), page.stream.size(), options, turboImage);
        const auto t2 = std::chrono::steady_clock::now();
        const double c2 = ThreadCpuSeconds();
        ours += std::chrono::duration<double>(t1 - t0).count();
        turbo += std::chrono::duration<double>(t2 - t1).count();
        cpuRatios.push_back((c1 - c0) / (c2 - c1));
    }
    FreeMemory(image);
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_ms"] = ours / n * 1e3;
    state.counters["turbo_ms"] = turbo / n * 1e3;
    state.counters["ours_over_turbo"] = ours / turbo;
    state.counters["cpu_ratio_median"] = Median(cpuRatios);
}

const qtxtest::RawImage &ColourPage()
{
    static const qtxtest::RawImage page = qtxtest::DocumentPattern(kPageWidth, kPageHeight, 3);
    return page;
}

void BM_EncodeOurs(benchmark::State &state)
{
    const qtxtest::RawImage &page = ColourPage();
    uint32_t size = 0;
    for (auto _ : state) {
        uint8_t *out = nullptr;
        int32_t status;
        if (jpgEncoder(page.pixels.data(), &out, 0x0A, 24, page.width, page.height, page.width * 3, 300, 300, &size,
                       &status) != 0)
            state.SkipWithError("encode failed");
        FreeMemory(out);
    }
    state.counters["stream_kB"] = static_cast<double>(size) / 1024.0;
}

void BM_EncodeTurbo(benchmark::State &state)
{
    const qtxtest::RawImage &page = ColourPage();
    qtxtest::JpegEncodeOptions o;
    o.quality = 85;
    o.h_samp[0] = 2;
    o.fast_integer_dct = true;
    size_t size = 0;
    for (auto _ : state)
        size = qtxtest::EncodeJpeg(page, o).size();
    state.counters["stream_kB"] = static_cast<double>(size) / 1024.0;
}

// Both encoders alternately on the same colour page (ours: code 0x0A, 2x1;
// libjpeg: fast integer DCT, quality 85, 2x1) or grey page (ours: 0x0A;
// libjpeg: quality 85).
void BM_EncodeRatio(benchmark::State &state)
{
    const int components = static_cast<int>(state.range(0));
    static std::map<int, qtxtest::RawImage> pages;
    if (pages.count(components) == 0)
        pages[components] = qtxtest::DocumentPattern(kPageWidth, kPageHeight, components);
    const qtxtest::RawImage &page = pages[components];
    qtxtest::JpegEncodeOptions o;
    o.quality = 85;
    if (components == 3)
        o.h_samp[0] = 2;
    o.fast_integer_dct = true;
    std::vector<double> cpuRatios;
    double ours = 0, turbo = 0;
    uint32_t size = 0;
    size_t turboSize = 0;
    for (auto _ : state) {
        const double c0 = ThreadCpuSeconds();
        uint8_t *out = nullptr;
        int32_t status;
        if (jpgEncoder(page.pixels.data(), &out, 0x0A, 8 * components, page.width, page.height,
                       page.width * components, 300, 300, &size, &status) != 0)
            state.SkipWithError("encode failed");
        FreeMemory(out);
        const double c1 = ThreadCpuSeconds();
        turboSize = qtxtest::EncodeJpeg(page, o).size();
        const double c2 = ThreadCpuSeconds();
        ours += c1 - c0;
        turbo += c2 - c1;
        cpuRatios.push_back((c1 - c0) / (c2 - c1));
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours_cpu_ms"] = ours / n * 1e3;
    state.counters["turbo_cpu_ms"] = turbo / n * 1e3;
    state.counters["cpu_ratio_median"] = Median(cpuRatios);
    state.counters["ours_kB"] = static_cast<double>(size) / 1024.0;
    state.counters["turbo_kB"] = static_cast<double>(turboSize) / 1024.0;
}

constexpr int kGoalRounds = 15;
constexpr double kGoalRatio = 0.9;

long ThreadMinorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

struct GoalFigure {
    double ratio, oursMs, turboMs, oursFaults;
};

GoalFigure MeasureGoal(const std::vector<uint8_t> &stream)
{
    qtxtest::JpegDecodeOptions options;
    qtxtest::RawImage kept;
    auto ours = [&] {
        NIDATA ni{};
        ni.Size = sizeof ni;
        uint32_t size = static_cast<uint32_t>(stream.size());
        void *image = nullptr;
        LF_STATUS status = 0;
        if (JpegDecoder(const_cast<uint8_t *>(stream.data()), &image, &ni, &size, &status) != ERR_SUCCESS)
            throw std::runtime_error("JpegDecoder failed");
        FreeMemory(image);
    };
    auto turbo = [&] {
        if (!qtxtest::DecodeJpegInto(stream.data(), stream.size(), options, kept))
            throw std::runtime_error("libjpeg decode failed");
    };
    // The first decode of each maps what the later ones reuse.
    ours();
    turbo();
    std::vector<double> oursSeconds, turboSeconds, ratios, faults;
    for (int round = 0; round < kGoalRounds; ++round) {
        double o = 0, t = 0;
        for (int turn = 0; turn < 2; ++turn) {
            const bool oursNow = (turn == 0) == (round % 2 == 0);
            const long f0 = ThreadMinorFaults();
            const double c0 = ThreadCpuSeconds();
            if (oursNow)
                ours();
            else
                turbo();
            (oursNow ? o : t) = ThreadCpuSeconds() - c0;
            if (oursNow)
                faults.push_back(static_cast<double>(ThreadMinorFaults() - f0));
        }
        oursSeconds.push_back(o);
        turboSeconds.push_back(t);
        ratios.push_back(o / t);
    }
    return {Median(ratios), Median(oursSeconds) * 1e3, Median(turboSeconds) * 1e3, Median(faults)};
}

void PrintGoalFigures()
{
    const qtxtest::RawImage page = qtxtest::DocumentPattern(kPageWidth, kPageHeight, 3);
    struct Form {
        const char *name;
        int restartRows;
        bool goal;
    };
    const Form forms[] = {{"strips (restart every 100 MCU rows)", 100, true},
                          {"one scan (no restart markers)", 0, false}};
    std::printf("JpegDecoder over libjpeg-turbo SIMD (fast IDCT, no fancy upsampling, kept buffer), colour A4 300 dpi,"
                " %d interleaved rounds, thread CPU\n",
                kGoalRounds);
    std::printf("%-38s %8s %8s %6s %9s %9s %12s\n", "page", "MB", "ratio", "goal", "ours_ms", "turbo_ms",
                "ours_faults");
    for (const Form &form : forms) {
        qtxtest::JpegEncodeOptions o;
        o.quality = 80;
        o.h_samp[0] = 2;
        o.restart_in_rows = form.restartRows;
        const std::vector<uint8_t> stream = qtxtest::EncodeJpeg(page, o);
        const GoalFigure g = MeasureGoal(stream);
        char goal[16] = "-";
        if (form.goal)
            std::snprintf(goal, sizeof goal, "%.2f", kGoalRatio);
        std::printf("%-38s %8.2f %8.3f %6s %9.2f %9.2f %12.0f%s\n", form.name, stream.size() / 1e6, g.ratio,
                    goal, g.oursMs, g.turboMs, g.oursFaults,
                    form.goal && g.ratio > kGoalRatio ? "  above the goal" : "");
    }
    std::printf("\n");
}

// The goal figures in a process of their own (see the head of the file).
void RunGoalProcess()
{
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid < 0) {
        std::fprintf(stderr, "jpeg_codec_bench: fork failed\n");
        return;
    }
    if (pid == 0) {
        int code = 0;
        try {
            PrintGoalFigures();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "jpeg_codec_bench: %s\n", e.what());
            code = 1;
        }
        std::fflush(stdout);
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
}

}  // namespace

BENCHMARK(BM_EncodeRatio)->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeTurbo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOurs)->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTurbo)->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeRatio)->Arg(3)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    RunGoalProcess();
    KeepPageBlocksOnHeap();
    const char *simd = std::getenv("QTX_BENCH_TURBO_SIMD");
    if (simd == nullptr || std::strcmp(simd, "1") != 0)
        setenv("JSIMD_FORCENONE", "1", 1);
    return RunBenchmarks(argc, argv);
}
