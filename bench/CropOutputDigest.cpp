// One line per drawn page through DeskewCrop: the page's settings, the
// call's answer, the output's size and a 64-bit digest of its bytes. Two
// builds' lists compared line for line show whether a change to the crop
// engine moved any output byte. Pages: sizes from business card to
// Letter, 100 to 300 dpi, grey and colour, black to light and line-pair
// backgrounds, skews across +-12 degrees, from a fixed seed. With
// --plain-heap the allocator keeps no blocks between pages: the two lists
// show whether reused blocks move a byte.
//
//     crop_output_digest [pages] [--plain-heap]   (default 300 pages)
#include "ScannerPage.h"
#include "TestPage.h"

#include "frame/KeptBlocks.h"
#include "frame/Public.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

constexpr double kRadians = 3.14159265358979323846 / 180.0;

uint64_t Digest(const uint8_t* p, size_t n)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

}  // namespace

int main(int argc, char** argv)
{
    int pages = 300;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--plain-heap") == 0)
            LFAllowKeptBlocks(false);
        else
            pages = std::atoi(argv[i]);
    }
    const double sizes[][2] = {{3.5, 2.0}, {5.8, 8.3}, {8.3, 11.7}, {8.5, 11.0}, {4.0, 6.0}};
    const int dpis[] = {100, 150, 200, 300};
    const int backgrounds[] = {qtxtest::background_level::kBlack, qtxtest::background_level::kDark,
                               qtxtest::background_level::kGrey, qtxtest::background_level::kLight,
                               -1};
    std::mt19937 rng(2026);
    for (int i = 0; i < pages; ++i) {
        const auto& size = sizes[rng() % 5];
        const int dpi = dpis[rng() % 4];
        const int components = rng() % 2 == 0 ? 1 : 3;
        const int background = backgrounds[rng() % 5];
        const double angle = std::uniform_real_distribution<double>(-12.0, 12.0)(rng);
        qtxtest::ScannerPageSpec spec;
        spec.xDpi = spec.yDpi = dpi;
        spec.components = components;
        spec.docWidthInch = size[0];
        spec.docHeightInch = size[1];
        // The turned document's bounding box and an inch or so around it.
        const double c = std::fabs(std::cos(angle * kRadians)),
                     s = std::fabs(std::sin(angle * kRadians));
        spec.pageWidthInch = size[0] * c + size[1] * s + 1.6;
        spec.pageHeightInch = size[0] * s + size[1] * c + 1.6;
        spec.docCentreXInch = spec.pageWidthInch / 2;
        spec.docCentreYInch = spec.pageHeightInch / 2;
        spec.angleDeg = angle;
        spec.linePairs = background < 0;
        spec.backgroundLevel = background < 0 ? qtxtest::background_level::kLight : background;
        spec.sensorNoise = 3;
        spec.seed = static_cast<uint32_t>(i + 1);
        const qtxtest::ScannerPage page = qtxtest::MakeScannerPage(spec);
        NIDATA ni = lftest::MakePageRecord(
            static_cast<uint8_t>(8 * components), static_cast<uint32_t>(page.image.width),
            static_cast<uint32_t>(page.image.height), static_cast<uint16_t>(dpi));
        ni.InImage.ScanType = 1;
        ni.InImage.CurPages = 1;
        ni.OutImage.AutoCrop = 0x11;
        ni.OutImage.Rotate = 1;
        lftest::TestPage src(ni);
        std::memcpy(src.data(), page.image.pixels.data(), page.image.pixels.size());
        void* out = nullptr;
        LF_STATUS status = 0;
        float found = 0.0f;
        const LF_MSG msg = DeskewCrop(src.data(), &out, &src.ni, &found, &status);
        const uint32_t w = src.ni.OutImage.ImageWidth, h = src.ni.OutImage.ImageHeight;
        uint64_t digest = 0;
        if (msg == ERR_SUCCESS && out != nullptr)
            digest = Digest(static_cast<const uint8_t*>(out),
                            static_cast<size_t>(w) * h * static_cast<size_t>(components));
        if (out != nullptr)
            FreeMemory(out);
        std::printf("%d %.1fx%.1f %d dpi %d %d %.3f: %d %ux%u %016llx\n", i, size[0], size[1], dpi,
                    components, background, angle, msg, w, h,
                    static_cast<unsigned long long>(digest));
    }
    return 0;
}
