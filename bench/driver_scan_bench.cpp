// Whole pages through the driver's exports from the virtual scanner: A4 at
// 300 dpi, colour JPEG, the scanner without pacing. Reports pages per
// second and processor time per page. The virtual scanner runs in the same
// process, on the threads that call it: the libusb calls are wrapped here
// and the thread time spent inside them is the scanner's share (drawing
// and JPEG-encoding the page), which is taken out of the driver's time.
// Built once per driver line (driver_scan_bench, driver_scan_bench_line2);
// the scanner answers with the product id of the line's build.
#include "kwdriver.h"
#include "support/BuildIdentity.h"
#include "vscan.h"

#include <usb.h>

#include <benchmark/benchmark.h>

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

namespace {

std::atomic<uint64_t> g_scannerNanoseconds{0};

uint64_t ThreadNanoseconds()
{
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
}

// Calls the stand-in libusb's own function and adds the thread time spent
// in it to the scanner's share.
template <class Fn, class... Args>
int Timed(const char *name, Args... args)
{
    static Fn next = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
    if (!next)
        return -1;
    const uint64_t before = ThreadNanoseconds();
    const int r = next(args...);
    g_scannerNanoseconds += ThreadNanoseconds() - before;
    return r;
}

}  // namespace

// The driver's libusb calls, bound here instead of in the stand-in library.
extern "C" int usb_control_msg(usb_dev_handle *dev, int requesttype, int request, int value, int index,
                               char *bytes, int size, int timeout)
{
    return Timed<int (*)(usb_dev_handle *, int, int, int, int, char *, int, int)>(
        "usb_control_msg", dev, requesttype, request, value, index, bytes, size, timeout);
}

extern "C" int usb_bulk_read(usb_dev_handle *dev, int ep, char *bytes, int size, int timeout)
{
    return Timed<int (*)(usb_dev_handle *, int, char *, int, int)>("usb_bulk_read", dev, ep, bytes, size,
                                                                    timeout);
}

extern "C" int usb_bulk_write(usb_dev_handle *dev, int ep, const char *bytes, int size, int timeout)
{
    return Timed<int (*)(usb_dev_handle *, int, const char *, int, int)>("usb_bulk_write", dev, ep, bytes,
                                                                         size, timeout);
}

namespace {

constexpr DWORD kAppId = 0x00001234;
constexpr uint32_t kPixels = 2480, kLines = 3508;  // A4 at 300 dpi
constexpr int kSheetsPerJob = 4;

std::atomic<bool> g_done{false};
std::atomic<int32_t> g_status{0};
std::atomic<uint64_t> g_bytes{0};

KWLONG Deliver(DWORD, DWORD *, BYTE *, DWORD size, KWLONG, KWLONG, STATUSLIST_VER200 *list)
{
    int32_t last = 0;
    for (int i = 0; i < 6; ++i) {
        const int32_t code = list->Status[i];
        if (code == 0)
            break;
        last = code;
    }
    if (size != 0xFFFFFFFF)
        g_bytes += size;
    g_status = last;
    g_done.store(true, std::memory_order_release);
    return last;
}

bool WaitPage()
{
    while (!g_done.load(std::memory_order_acquire))
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    return g_status == -QUIB_END_OF_PAGE;
}

SCANPARAMETER_VER200 A4Colour()
{
    SCANPARAMETER_VER200 p = {};
    p.Version = 200;
    p.Size = sizeof p;
    p.BaseRes = 300;
    p.XRes = p.YRes = 300;
    p.Width = kPixels;
    p.Length = kLines;
    p.PixelNum = kPixels;
    p.LineNum = kLines;
    p.BytesPerLine = 3 * kPixels;
    p.ScanMode = 0x05000004;
    p.ScanMethod = 1;
    p.Compression = 0x84;
    p.BitsPerPixel = 24;
    p.Highlight = 255;
    p.Threshold = 128;
    p.CtrlMode = 2;
    return p;
}

// A fresh driver on a bus that holds one scanner with a full feeder (the
// scanners of the last profile searched away first).
bool OpenScanner(DWORD *handle)
{
    KWTerminateDriver(kAppId);
    usb_init();
    if (vscan_load_profile_text("scanners = 0") != 0)
        return false;
    usb_find_busses();
    usb_find_devices();
    char product[32];
    std::snprintf(product, sizeof product, "product = 0x%04X\n", kBuildUsbProductId);
    const std::string profile =
        product + std::string("rate = 0\n[scanner]\nsheets = ") + std::to_string(kSheetsPerJob) + "\n";
    if (vscan_load_profile_text(profile.c_str()) != 0)
        return false;
    usb_find_busses();
    usb_find_devices();
    return KWInitializeDriver(kAppId) == 0 && KWInitializeDevice(kAppId, nullptr, handle) == 0;
}

// One job of kSheetsPerJob pages; the number of pages delivered.
int ScanJob(DWORD *handle)
{
    const SCANPARAMETER_VER200 request = A4Colour();
    BYTE identity[256];
    for (int i = 0; i < 256; ++i)
        identity[i] = static_cast<BYTE>(i);
    KWLONG sensor = 0;
    BYTE paper = 0;
    if (KWStartJob(kAppId, handle) != 0 || KWSensorStatus(kAppId, handle, &sensor, &paper, 0) != 0 ||
        KWSetParameter(kAppId, handle, &request) != 0)
        return 0;
    for (DWORD filter = 1; filter <= 3; ++filter)
        KWSetGamma(kAppId, handle, identity, 256, 8, filter, 0);
    int pages = 0;
    while (paper != 0) {
        g_done = false;
        if (KWStartScan(kAppId, handle, Deliver, 0) != 0 || !WaitPage())
            break;
        ++pages;
        KWStopScan(kAppId, handle, 0);
        if (KWSensorStatus(kAppId, handle, &sensor, &paper, 0) != 0)
            break;
    }
    KWStopJob(kAppId, handle);
    return pages;
}

double ProcessSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

void BM_DriverPagesA4Colour(benchmark::State &state)
{
    DWORD handle = 0;
    int pages = 0;
    double cpu = 0;
    uint64_t scanner = 0;
    g_bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool open = OpenScanner(&handle);
        state.ResumeTiming();
        if (!open) {
            state.SkipWithError("the virtual scanner did not open");
            break;
        }
        const double before = ProcessSeconds();
        const uint64_t scannerBefore = g_scannerNanoseconds;
        const int n = ScanJob(&handle);
        cpu += ProcessSeconds() - before;
        scanner += g_scannerNanoseconds - scannerBefore;
        if (n != kSheetsPerJob) {
            state.SkipWithError("a job delivered fewer pages than sheets");
            break;
        }
        pages += n;
    }
    KWTerminateDriver(kAppId);
    vscan_reset();
    if (pages == 0)
        return;
    const double scannerSeconds = scanner * 1e-9;
    state.counters["pages/s"] = benchmark::Counter(pages, benchmark::Counter::kIsRate);
    state.counters["cpu_ms/page"] = 1000.0 * cpu / pages;
    state.counters["scanner_cpu_ms/page"] = 1000.0 * scannerSeconds / pages;
    state.counters["driver_cpu_ms/page"] = 1000.0 * (cpu - scannerSeconds) / pages;
    state.counters["MB/page"] = g_bytes / 1e6 / pages;
}
BENCHMARK(BM_DriverPagesA4Colour)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
