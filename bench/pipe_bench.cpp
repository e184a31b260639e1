// Pipe throughput: a producer thread writes 256 KiB packets (header, then
// payload) and a consumer thread reads them, as the I/O thread and the
// read-out do, through a memory ring and through a file-backed pipe.
// Besides bytes per second each case reports
//   vs_memcpy  its throughput as a share of memcpy bandwidth measured here
//              (copying between buffers much larger than the caches), and
//   x_usb2     its throughput in multiples of 40 MB/s, what USB 2.0 carries.
// The scanner never sends faster than USB 2.0, so x_usb2 should stay well
// above 25.
#include "pipeline/ExtPipe.h"
#include "pipeline/PipeMemoryInfo.h"
#include "pipeline/PipePacket.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int64_t kMiB = 1024 * 1024;
constexpr uint32_t kPacket = 256 * 1024;
constexpr int64_t kBytesPerRun = 256 * kMiB;
constexpr int64_t kCopyBuffer = 64 * kMiB;
constexpr double kUsb2BytesPerSecond = 40e6;

// memcpy bandwidth in bytes per second: best of a few passes over buffers
// far larger than the caches, in packet-sized pieces.
double MemcpyBandwidth()
{
    static const double bandwidth = [] {
        std::vector<uint8_t> from(static_cast<size_t>(kCopyBuffer), 1), to(static_cast<size_t>(kCopyBuffer), 0);
        double best = 0.0;
        for (int pass = 0; pass < 5; ++pass) {
            const auto start = std::chrono::steady_clock::now();
            for (int64_t at = 0; at < kCopyBuffer; at += kPacket)
                std::memcpy(to.data() + at, from.data() + at, kPacket);
            benchmark::DoNotOptimize(to.data());
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            best = std::max(best, static_cast<double>(kCopyBuffer) / s);
        }
        return best;
    }();
    return bandwidth;
}

void RunPipe(benchmark::State &state, bool fileMode)
{
    // The file mode is forced by a memory figure the pipe cannot read and
    // a hard limit of 0; the memory mode reads this machine's meminfo.
    SetPipeMemInfoPath(fileMode ? "/nonexistent/meminfo" : nullptr);
    BatchScanSettingsRecord settings;
    settings.PipeDiskModeHardLimit = fileMode ? 0 : 1024 * kMiB;
    const int64_t minimum = 12 * kPacket + 336;  // a read pipe's size range
    const int64_t maximum = 20 * kPacket + 560;
    std::vector<uint8_t> source(kPacket, 0x5A), sink(kPacket);

    int64_t bytes = 0;
    for (auto _ : state) {
        CExtPipe pipe(settings, minimum, maximum);
        std::thread producer([&] {
            PIPE_PACKET_HEADER h{};
            h.type = PIPE_PACKET_IMAGE;
            h.dwSize = h.dwEffectiveSize = kPacket;
            for (int64_t done = 0; done < kBytesPerRun; done += kPacket) {
                pipe.Write(sizeof(h), reinterpret_cast<const uint8_t *>(&h));
                pipe.Write(kPacket, source.data());
            }
        });
        PIPE_PACKET_HEADER h{};
        for (int64_t done = 0; done < kBytesPerRun; done += kPacket) {
            pipe.Read(sizeof(h), reinterpret_cast<uint8_t *>(&h));
            pipe.Read(h.dwSize, sink.data());
        }
        producer.join();
        benchmark::DoNotOptimize(sink.data());
        bytes += kBytesPerRun;
    }
    SetPipeMemInfoPath(nullptr);
    state.SetBytesProcessed(bytes);
    state.counters["vs_memcpy"] =
        benchmark::Counter(static_cast<double>(bytes) / MemcpyBandwidth(), benchmark::Counter::kIsRate);
    state.counters["x_usb2"] =
        benchmark::Counter(static_cast<double>(bytes) / kUsb2BytesPerSecond, benchmark::Counter::kIsRate);
}

void BM_PipeMemoryRing(benchmark::State &state)
{
    RunPipe(state, false);
}

void BM_PipeFileMode(benchmark::State &state)
{
    RunPipe(state, true);
}

void BM_Memcpy(benchmark::State &state)
{
    std::vector<uint8_t> from(static_cast<size_t>(kCopyBuffer), 1), to(static_cast<size_t>(kCopyBuffer), 0);
    for (auto _ : state) {
        for (int64_t at = 0; at < kCopyBuffer; at += kPacket)
            std::memcpy(to.data() + at, from.data() + at, kPacket);
        benchmark::DoNotOptimize(to.data());
    }
    state.SetBytesProcessed(state.iterations() * kCopyBuffer);
}

}  // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PipeMemoryRing)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PipeFileMode)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
