// FphrRepair - see the header. The frame 5 pixels wide around the box is
// clustered greedily: a pixel joins the first cluster whose seed colour it
// matches within kFphrClusterReach in every channel, or starts a new one
// while fewer than kFphrMaxClusters exist. The largest cluster's mean is
// the paper colour the hole is painted with.
#include "punchhole/FphrRepair.h"

#include "frame/debug.h"
#include "punchhole/FphrHoles.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <random>

namespace {

// Set only by FphrSetNoiseSeed; the seed is stored before the flag, so a reader that sees the flag
// set also sees its seed.
std::atomic<bool> gSeedFixed{false};
std::atomic<uint32_t> gFixedSeed{0};
// Counts the unfixed seeds drawn, so two repairs within one clock tick still get different seeds.
std::atomic<uint64_t> gRepairCalls{0};

// Scrambles the 64 bits so that inputs differing slightly, such as neighbouring counter values,
// give unrelated outputs.
uint64_t Mix(uint64_t z)
{
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint32_t NoiseSeed()
{
    if (gSeedFixed.load())
        return gFixedSeed.load();
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const uint64_t ns =
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
    // Clock nanoseconds XOR the mixed call count, mixed again and cut to 32 bits.
    return static_cast<uint32_t>(Mix(ns ^ Mix(gRepairCalls.fetch_add(1))));
}

struct Cluster {
    int64_t sum[3];
    // The cluster's first pixel; later pixels are compared against it, not against the running
    // mean.
    int32_t seed[3];
    int32_t count;
};

struct Clusters {
    Cluster c[kFphrMaxClusters];
    int32_t used = 0;
    int32_t channels;

    // A pixel joins the first matching cluster, not the nearest, so sampling order decides
    // membership: with seed 200 and reach 9, a value of 209 joins but 210 does not. Once
    // kFphrMaxClusters exist, an unmatched pixel is dropped.
    void Add(const uint8_t* pixel)
    {
        for (int32_t k = 0; k < used; ++k) {
            Cluster& cl = c[k];
            bool match = true;
            for (int32_t ch = 0; ch < channels && match; ++ch)
                match = std::abs(pixel[ch] - cl.seed[ch]) <= kFphrClusterReach;
            if (match) {
                for (int32_t ch = 0; ch < channels; ++ch)
                    cl.sum[ch] += pixel[ch];
                ++cl.count;
                return;
            }
        }
        if (used == kFphrMaxClusters)
            return;
        Cluster& cl = c[used++];
        for (int32_t ch = 0; ch < channels; ++ch) {
            cl.sum[ch] = pixel[ch];
            cl.seed[ch] = pixel[ch];
        }
        cl.count = 1;
    }
    // The first of the largest clusters, or null when there is none.
    const Cluster* Dominant() const
    {
        const Cluster* best = nullptr;
        for (int32_t k = 0; k < used; ++k)
            if (best == nullptr || c[k].count > best->count)
                best = &c[k];
        return best;
    }
};

struct PageView {
    uint8_t* data;
    int64_t width, height;
    int32_t channels;

    // No bounds check; callers clip first.
    uint8_t* At(int64_t x, int64_t y) const { return data + (y * width + x) * channels; }
    // The page pixels of rows y0..y1, columns x0..x1, one after the other.
    void Sample(int64_t x0, int64_t y0, int64_t x1, int64_t y1, Clusters& clusters) const
    {
        // Clipping to the page leaves the loop empty when the strip lies wholly outside it.
        for (int64_t y = std::max<int64_t>(y0, 0); y <= std::min(y1, height - 1); ++y)
            for (int64_t x = std::max<int64_t>(x0, 0); x <= std::min(x1, width - 1); ++x)
                clusters.Add(At(x, y));
    }
};

uint8_t Clamp(int64_t v)
{
    return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
}

}  // namespace

void FphrSetNoiseSeed(bool fixed, uint32_t seed)
{
    gFixedSeed.store(seed);
    gSeedFixed.store(fixed);
}

int32_t FPHRHoleRepair(int32_t left, int32_t top, int32_t right, int32_t bottom,
                       int32_t /*boxWidth*/, int32_t /*boxHeight*/, uint8_t* page,
                       int32_t imageWidth, int32_t imageHeight, int32_t bitsPerPixel)
{
    // Seeded before the depth check, so a rejected call still advances the call counter.
    std::minstd_rand noise(NoiseSeed());
    if (bitsPerPixel != 8 && bitsPerPixel != 24)
        return -1;
    const PageView view{page, imageWidth, imageHeight, bitsPerPixel / 8};
    // Widened to 64 bits so l - f, r + f and the offsets cannot overflow.
    const int64_t l = left, t = top, r = right, b = bottom, f = kFphrFrameWidth;

    Clusters clusters;
    clusters.channels = view.channels;
    // The top and bottom strips span the full frame width, so the corners are taken there and the
    // side strips cover only rows t..b.
    view.Sample(l - f, t - f, r + f, t - 1, clusters);
    view.Sample(l - f, b + 1, r + f, b + f, clusters);
    if (b >= t) {
        view.Sample(l - f, t, l - 1, b, clusters);
        view.Sample(r + 1, t, r + f, b, clusters);
    }
    const Cluster* paper = clusters.Dominant();
    // Happens only when every frame strip lies outside the page.
    if (paper == nullptr) {
        MDBG(LF_LV_INTERFACE, "", nullptr, "[%s:%d] %s Divide 0.\n", kFphrUnit, __LINE__,
             "FPHRHoleRepair");
        return -1;
    }
    if (b < t)
        return 0;

    int64_t mean[3] = {};
    // Integer division truncates; count is at least 1 for any created cluster.
    for (int32_t ch = 0; ch < view.channels; ++ch)
        mean[ch] = paper->sum[ch] / paper->count;
    for (int64_t y = std::max<int64_t>(t, 0); y <= std::min(b, view.height - 1); ++y) {
        for (int64_t x = std::max<int64_t>(l, 0); x <= std::min(r, view.width - 1); ++x) {
            // One value in -kFphrNoise..kFphrNoise, shared by all channels of the pixel, so the
            // colour shifts in brightness only.
            const int64_t n = static_cast<int64_t>(noise() % (2 * kFphrNoise + 1)) - kFphrNoise;
            uint8_t* pixel = view.At(x, y);
            for (int32_t ch = 0; ch < view.channels; ++ch)
                pixel[ch] = Clamp(mean[ch] + n);
        }
    }
    return 0;
}

void FPHRPlotHole(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t width,
                  int32_t height, uint8_t r, uint8_t g, uint8_t b, uint8_t* buffer,
                  int32_t rowLength)
{
    const auto plot = [&](int64_t x, int64_t y) {
        // Only left, top and row-length bounds are checked; each pixel is three bytes.
        if (x < 0 || y < 0 || x >= rowLength)
            return;
        uint8_t* p = buffer + (y * rowLength + x) * 3;
        p[0] = r;
        p[1] = g;
        p[2] = b;
    };
    // The horizontal edges run from left over width pixels, so they end at right only when width
    // equals right - left + 1.
    for (int64_t k = 0; k < width; ++k) {
        plot(int64_t{left} + k, top);
        plot(int64_t{left} + k, bottom);
    }
    for (int64_t k = 0; k < height; ++k) {
        plot(left, int64_t{top} + k);
        plot(right, int64_t{top} + k);
    }
}
