// Line-pipeline throughput: the grey and line-art stages over A4 pages at
// 300 dpi, fed in blocks of whole lines, against memcpy of the same bytes.
#include "pipeline/ImageProcess.h"
#include "pipeline/ImageProcessStageTable.h"
#include "pipeline/PixelFormatStages.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kA4Pixels = 2480;  // 210 mm at 300 dpi
constexpr uint32_t kA4Lines = 3508;   // 297 mm at 300 dpi
// A page of 3508 lines splits into 54 full blocks of 64 lines and a last block of 52 lines.
constexpr uint32_t kBlockLines = 64;

std::vector<uint8_t> Page(uint32_t lineBytes)
{
    // The page is filled with a varying byte pattern rather than a constant, so the stages get
    // mixed input.
    std::vector<uint8_t> page(size_t{lineBytes} * kA4Lines);
    for (size_t i = 0; i < page.size(); ++i)
        page[i] = static_cast<uint8_t>((i * 131) >> 3);
    return page;
}

// Runs a whole page through the chain per iteration; counts input bytes.
void RunPages(benchmark::State& state, CImageProcess& chain, uint32_t lineBytes)
{
    const std::vector<uint8_t> page = Page(lineBytes);
    const size_t block = size_t{lineBytes} * kBlockLines;
    for (auto _ : state) {
        // Reset runs once per iteration, so each timed pass feeds the chain from the page's first
        // line.
        chain.Reset();
        for (size_t at = 0; at < page.size(); at += block) {
            const uint8_t* out = nullptr;
            uint32_t outLength = 0;
            // This clamps the final block to what remains, for example 52 lines instead of 64.
            const size_t take = std::min(block, page.size() - at);
            // A failed Process ends the benchmark, and the early return skips the byte count
            // below.
            if (!chain.Process(page.data() + at, static_cast<uint32_t>(take), &out, &outLength)) {
                state.SkipWithError("chain failed");
                return;
            }
            benchmark::DoNotOptimize(out);
        }
    }
    // Only input bytes are counted, so the colour case reports 3 bytes per pixel, against 1 byte
    // per pixel for the grey case.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}

void ColourToGrey(benchmark::State& state)
{
    const CImageProcess_Parameter_ColorToGray p{kA4Pixels, 0.212671, 0.71516, 0.072169, 0};
    const CImageProcess_InitializeParameter request{kStageC24ToG8, &p};
    CImageProcess chain;
    chain.Initialize(1, &request);
    // The 24-bit colour input takes 3 × 2480 = 7440 bytes per line.
    RunPages(state, chain, 3 * kA4Pixels);
}

void GreyToLineArt(benchmark::State& state)
{
    const CImageProcess_Parameter_G8ToLineart p{kA4Pixels, 128};
    const CImageProcess_InitializeParameter request{kStageG8ToLineart, &p};
    CImageProcess chain;
    chain.Initialize(1, &request);
    RunPages(state, chain, kA4Pixels);
}

// The floor: copying the page's bytes in the same blocks.
void MemcpyBaseline(benchmark::State& state)
{
    // The line width comes from the Arg values, which match the two chains' input widths, so each
    // baseline copies exactly the bytes of one chain's page.
    const uint32_t lineBytes = static_cast<uint32_t>(state.range(0));
    const std::vector<uint8_t> page = Page(lineBytes);
    std::vector<uint8_t> out(size_t{lineBytes} * kBlockLines);
    for (auto _ : state) {
        for (size_t at = 0; at < page.size(); at += out.size()) {
            std::memcpy(out.data(), page.data() + at, std::min(out.size(), page.size() - at));
            // ClobberMemory keeps the compiler from dropping copies whose results are never read.
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(page.size()));
}

}  // namespace

BENCHMARK(ColourToGrey)->Unit(benchmark::kMillisecond);
BENCHMARK(GreyToLineArt)->Unit(benchmark::kMillisecond);
BENCHMARK(MemcpyBaseline)->Arg(3 * kA4Pixels)->Arg(kA4Pixels)->Unit(benchmark::kMillisecond);
