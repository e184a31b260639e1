// The page calls that allocate page-sized work blocks, each run on a page
// again and again, with the library's allocator in three settings:
//
//   plain heap    the C heap as it comes, nothing kept (LFAllowKeptBlocks(false))
//   kept blocks   the C heap with the store of kept blocks (the library's default)
//   heap kept     page blocks on the heap and never trimmed (KeepPageBlocksOnHeap)
//
// Calls: PunchHoleRemoval colour, DoFilter colour blur, DoDespeckle,
// FPHRMain colour, grey blank_page and BackgroundProcess smooth colour, on
// A4 300 dpi pages. Each setting and call runs in a process of its own,
// the settings interleaved round by round; a process makes four calls and
// measures the second to the fourth (the first maps what later pages
// reuse). Per call and setting: the median thread CPU time of a call with
// its range over the rounds, the median minor faults of a call, the
// process's peak resident growth over its start (the page included), the
// time over "heap kept", whether the output's digest equals the plain
// heap's, and the digest (two builds' lines compared show whether a change
// moved an output byte). Run it pinned to one core (taskset -c N).
//
//   kept_blocks_bench [rounds [call]]   (call: a part of a call's name)
#include "BenchPageRecord.h"
#include "BenchPages.h"
#include "HeapPageBlocks.h"
#include "JpegOracle.h"
#include "PunchedPage.h"
#include "ThreadCpu.h"

#include "blankpage/legacy/BplBlankPage.h"
#include "frame/KeptBlocks.h"
#include "punchhole/FphrRepair.h"
#include "punchhole/PunchHole.h"

#include "lumenforge.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kWidth = 2480, kHeight = 3508;
constexpr uint16_t kDpi = 300;
constexpr int kCallsAProcess = 4;
constexpr int kMeasured = kCallsAProcess - 1;

enum Setting { kPlainHeap, kKeptBlocks, kHeapKept, kSettings };
constexpr const char* kSettingNames[kSettings] = {"plain heap", "kept blocks", "heap kept"};

uint64_t Digest(const void* data, size_t size, uint64_t h = 1469598103934665603ull)
{
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// One call on its page: returns the digest of what it gave.
using PageCall = std::function<uint64_t()>;

uint64_t TakeOutput(void* out, size_t size)
{
    const uint64_t d = Digest(out, size);
    FreeMemory(out);
    return d;
}

PageCall PunchHoles()
{
    qtxtest::PunchedPageSpec spec;
    spec.pattern = qtxtest::PunchPattern::FourRound;
    spec.darkBacking = true;
    spec.components = 3;
    spec.dpi = kDpi;
    spec.seed = 4711;
    auto page = std::make_shared<qtxtest::PunchedPage>(qtxtest::DrawPunchedPage(spec));
    return [page] {
        NIDATA ni =
            BenchPageRecord(3, uint32_t(page->page.width), uint32_t(page->page.height), kDpi);
        ni.InImage.BackgroundColor = 20;
        void* out = nullptr;
        LF_STATUS status = 0;
        if (PunchHoleRemoval(page->page.pixels.data(), &out, &ni, nullptr, &status) != ERR_SUCCESS)
            throw std::runtime_error("PunchHoleRemoval failed");
        return TakeOutput(out, page->page.pixels.size());
    };
}

PageCall BlurColour()
{
    auto page = std::make_shared<qtxtest::RawImage>(qtxtest::DocumentPattern(kWidth, kHeight, 3));
    return [page] {
        NIDATA ni = BenchPageRecord(3, kWidth, kHeight, kDpi);
        ni.OutImage.Filter = 1;
        ni.OutImage.Mask.FilterMaskSize = 8;
        void* out = nullptr;
        LF_STATUS status = 0;
        if (DoFilter(page->pixels.data(), &out, &ni, nullptr, &status) != ERR_SUCCESS)
            throw std::runtime_error("DoFilter failed");
        return TakeOutput(out, page->pixels.size());
    };
}

PageCall Despeckle()
{
    const std::vector<uint8_t>* bits = &benchpages::SpeckledBits();
    return [bits] {
        NIDATA ni = benchpages::DespeckleRecord();
        void* out = nullptr;
        LF_STATUS status = 0;
        if (DoDespeckle(const_cast<uint8_t*>(bits->data()), &out, &ni, nullptr, &status) !=
            ERR_SUCCESS)
            throw std::runtime_error("DoDespeckle failed");
        return TakeOutput(out, bits->size());
    };
}

PageCall MapHoles()
{
    const uint8_t paper[3] = {230, 225, 215};
    auto page = std::make_shared<std::vector<uint8_t>>(size_t{kWidth} * kHeight * 3);
    for (size_t i = 0; i < page->size(); ++i)
        (*page)[i] = paper[i % 3];
    const double radius = 6.0 / 25.4 * kDpi / 2, cx = 10.0 / 25.4 * kDpi;
    for (double cy : {500.0, 1400.0, 2100.0, 3000.0})
        for (int32_t y = int32_t(cy - radius); y <= int32_t(cy + radius) + 1; ++y)
            for (int32_t x = int32_t(cx - radius); x <= int32_t(cx + radius) + 1; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < radius * radius)
                    for (int ch = 0; ch < 3; ++ch)
                        (*page)[(size_t(y) * kWidth + x) * 3 + ch] = 20;
    // The repair's noise from one seed, so that outputs compare.
    FphrSetNoiseSeed(true, 4711);
    return [page] {
        uint8_t* out = nullptr;
        if (FPHRMain(page->data(), kWidth, kHeight, kDpi, kDpi, 4, 0, &out) != 0)
            throw std::runtime_error("FPHRMain failed");
        return TakeOutput(out, page->size());
    };
}

PageCall BlankGrey()
{
    auto page = std::make_shared<std::vector<uint8_t>>(size_t{kWidth} * kHeight);
    uint32_t seed = 12345;
    for (uint8_t& p : *page) {
        seed = seed * 1103515245u + 12345u;
        p = uint8_t(197 + int((seed >> 16) % 7));
    }
    return [page] {
        const uint8_t verdict =
            blank_page(page->data(), kWidth, kWidth, kHeight, kDpi, 8, 0.5, 2.2);
        if (verdict != 1)
            throw std::runtime_error("blank_page gave an unexpected answer");
        return Digest(&verdict, 1);
    };
}

PageCall SmoothColour()
{
    const std::vector<uint8_t>* page = &benchpages::CreamDocument(3);
    return [page] {
        NIDATA ni = BenchPageRecord(3, kWidth, kHeight, kDpi);
        ni.OutImage.BackgroundSmooth = 0x21;
        ni.OutImage.Mask.BackgroundSensitivity = 3;
        ni.OutImage.Gray.BackgroundColor = 255;
        ni.OutImage.Color.BackgroundColorR = ni.OutImage.Color.BackgroundColorG =
            ni.OutImage.Color.BackgroundColorB = 255;
        void* out = nullptr;
        LF_STATUS status = 0;
        if (BackgroundProcess(const_cast<uint8_t*>(page->data()), &out, &ni, nullptr, &status) !=
                ERR_SUCCESS ||
            status != SS_SUCCESS)
            throw std::runtime_error("BackgroundProcess failed");
        return TakeOutput(out, page->size());
    };
}

struct CallCase {
    const char* name;
    PageCall (*make)();
};

const CallCase kCalls[] = {
    {"PunchHoleRemoval colour", PunchHoles},
    {"DoFilter colour blur", BlurColour},
    {"DoDespeckle", Despeckle},
    {"FPHRMain colour", MapHoles},
    {"blank_page grey", BlankGrey},
    {"BackgroundProcess smooth", SmoothColour},
};

// What a process sends back.
struct ProcessResult {
    double seconds[kMeasured];
    long faults[kMeasured];
    uint64_t digest;
    long peakGrowthKiB;
    int ok;
};

long ResidentKiB()
{
    long pages = 0, resident = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (f != nullptr) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long ThreadMinorFaults()
{
    rusage use{};
    getrusage(RUSAGE_THREAD, &use);
    return use.ru_minflt;
}

ProcessResult RunInThisProcess(const CallCase& call, Setting setting)
{
    ProcessResult result{};
    if (setting == kHeapKept)
        KeepPageBlocksOnHeap();
    LFAllowKeptBlocks(setting == kKeptBlocks);
    const PageCall run = call.make();
    const long startKiB = ResidentKiB();
    for (int i = 0; i < kCallsAProcess; ++i) {
        const long f0 = ThreadMinorFaults();
        const double t0 = ThreadCpuSeconds();
        result.digest = run();
        if (i > 0) {
            result.seconds[i - 1] = ThreadCpuSeconds() - t0;
            result.faults[i - 1] = ThreadMinorFaults() - f0;
        }
    }
    rusage use{};
    getrusage(RUSAGE_SELF, &use);
    result.peakGrowthKiB = use.ru_maxrss - startKiB;
    result.ok = 1;
    return result;
}

ProcessResult RunInChild(const CallCase& call, Setting setting)
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe");
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error("fork");
    if (pid == 0) {
        close(fds[0]);
        ProcessResult result{};
        try {
            result = RunInThisProcess(call, setting);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s: %s\n", call.name, e.what());
        }
        const ssize_t written = write(fds[1], &result, sizeof result);
        _exit(written == sizeof result ? 0 : 1);
    }
    close(fds[1]);
    ProcessResult result{};
    const ssize_t got = read(fds[0], &result, sizeof result);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got != sizeof result || !result.ok)
        throw std::runtime_error(std::string(call.name) + ": the measuring process failed");
    return result;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    constexpr size_t kCallCount = sizeof kCalls / sizeof kCalls[0];
    // [call][setting]: each call's times and faults, the per-round medians
    // of a process's calls, the peak growths and the digests.
    std::vector<double> seconds[kCallCount][kSettings], faults[kCallCount][kSettings],
        growth[kCallCount][kSettings];
    uint64_t digests[kCallCount][kSettings] = {};
    try {
        for (int r = 0; r < rounds; ++r)
            for (size_t c = 0; c < kCallCount; ++c)
                for (int s = 0; s < kSettings; ++s) {
                    if (argc > 2 && std::strstr(kCalls[c].name, argv[2]) == nullptr)
                        continue;
                    const ProcessResult p = RunInChild(kCalls[c], Setting(s));
                    for (int i = 0; i < kMeasured; ++i) {
                        seconds[c][s].push_back(p.seconds[i]);
                        faults[c][s].push_back(double(p.faults[i]));
                    }
                    growth[c][s].push_back(double(p.peakGrowthKiB) / 1024);
                    digests[c][s] = p.digest;
                }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kept_blocks_bench: %s\n", e.what());
        return 1;
    }
    std::printf("%-26s %-12s %9s %19s %8s %9s %9s %s\n", "call (2nd-4th of a process)", "setting",
                "median_ms", "range_ms", "faults", "peak_MiB", "x kept", "output");
    int differ = 0;
    for (size_t c = 0; c < kCallCount; ++c) {
        if (seconds[c][kHeapKept].empty())
            continue;
        const double kept = Median(seconds[c][kHeapKept]);
        for (int s = 0; s < kSettings; ++s) {
            const auto [lo, hi] = std::minmax_element(seconds[c][s].begin(), seconds[c][s].end());
            const bool same = digests[c][s] == digests[c][kPlainHeap];
            differ += !same;
            std::printf("%-26s %-12s %9.1f %8.1f..%-9.1f %8.0f %9.1f %9.2f %s %016llx\n",
                        kCalls[c].name, kSettingNames[s], Median(seconds[c][s]) * 1e3, *lo * 1e3,
                        *hi * 1e3, Median(faults[c][s]), Median(growth[c][s]),
                        Median(seconds[c][s]) / kept, same ? "same" : "DIFFERS",
                        static_cast<unsigned long long>(digests[c][s]));
        }
    }
    return differ == 0 ? 0 : 1;
}
