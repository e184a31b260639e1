// AutoOrientation against the detection alone on A4 Latin prose pages
// (Liberation Sans 12 pt) at 150, 300 and 600 dpi, grey and colour, each
// turned a quarter clockwise so that the call must turn it back. Beside
// them RotateImage alone, and the turn as it was before the tiles (one
// pixel at a time, along source rows) as its anchor. The roads of a page
// run in interleaved rounds, one page size after the other; each line gives the median thread CPU
// time per page with its range over the rounds, AutoOrientation over the detection, each road over
// a plain copy of the page, and nanoseconds a pixel (equal from 150 to 600 dpi when the call grows
// as its pages do). A closing table sets the call's goal figure (AutoOrientation over the
// detection) beside what bounds it: the turn over a plain copy of the same bytes, and the least the
// call can cost, the detection plus one plain copy, over the detection. Run it pinned to one core
// (taskset -c N).
//
//   auto_orientation_bench [rounds]
#include "GlyphRaster.h"
#include "ProsePage.h"
#include "ProseSources.h"
#include "QuarterTurns.h"
#include "ThreadCpu.h"
#include "lumenforge.h"
#include "orientation/AOMain.h"

#include <sys/resource.h>

#include <algorithm>
#include <iterator>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int32_t kQuarterUnits = 90 * 128;
constexpr int kDpis[] = {150, 300, 600};
constexpr int kDepths[] = {8, 24};

qtxtest::RawImage TurnedProse(int dpi, int bits)
{
    static const qtxtest::ProseSource latin = qtxtest::LoadProse(qtxtest::ProseScript::Latin);
    static const qtxtest::GlyphFace sans(qtxtest::font_files::kLiberationSans);
    qtxtest::ProsePageSpec spec;
    spec.dpi = dpi;
    spec.bodyPt = 12.0;
    spec.bitsPerPixel = bits;
    spec.paperTint = {245, 238, 215};
    spec.inkColour = {20, 30, 110};
    return qtxtest::TurnClockwise(qtxtest::LayOutProsePage(sans, latin.text, spec).image, 90);
}

// The turn before the tiles: each source row read in order, each pixel
// written a whole output row from the last.
template <size_t Bytes>
void TurnPixelByPixel(const uint8_t* src, uint8_t* dst, size_t w, size_t h)
{
    for (size_t y = 0; y < h; ++y) {
        const uint8_t* s = src + y * w * Bytes;
        for (size_t x = 0; x < w; ++x, s += Bytes)
            std::memcpy(dst + ((w - 1 - x) * h + y) * Bytes, s, Bytes);
    }
}

struct Road {
    std::string name;
    std::function<void()> run;
    std::vector<double> seconds;
    std::vector<double> faults;
};

long ThreadMinorFaults()
{
    rusage use{};
    getrusage(RUSAGE_THREAD, &use);
    return use.ru_minflt;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The roads of a case, in the order AddRoads makes them.
enum RoadIndex : size_t { kDetection, kAutoOrientation, kRotateImage, kTurnAsItWas, kPlainCopy };

const char* DepthName(int bits)
{
    return bits == 8 ? "grey" : "colour";
}

struct Case {
    int dpi, bits;
    qtxtest::RawImage page;
    std::vector<Road> roads;  // detection, AutoOrientation, RotateImage, anchor
};

NIDATA PageRecord(const qtxtest::RawImage& page, int dpi, int bits)
{
    NIDATA ni{};
    ni.Size = sizeof ni;
    ni.InImage.ScanMode = bits == 8 ? 2 : 4;
    ni.InImage.BitsPerPixel = static_cast<uint8_t>(bits);
    ni.InImage.SamplePerPixel = static_cast<uint8_t>(bits / 8);
    ni.InImage.Pixel = static_cast<uint32_t>(page.width);
    ni.InImage.Line = static_cast<uint32_t>(page.height);
    ni.InImage.XRes = ni.InImage.YRes = static_cast<uint16_t>(dpi);
    ni.InImage.BytesPerLine = static_cast<uint32_t>(page.width * page.components);
    ni.InImage.CurPages = 2;
    return ni;
}

void AddRoads(Case& c)
{
    const qtxtest::RawImage* image = &c.page;
    auto* data = const_cast<uint8_t*>(image->pixels.data());
    const int bits = c.bits, dpi = c.dpi;
    const int32_t width = image->width, height = image->height;
    const int32_t bpl = width * image->components;
    const size_t bytes = image->pixels.size();
    c.roads.push_back({"detection",
                       [=] {
                           int32_t angle = -1;
                           if (KWDetectAngle(data, &angle, bits, width, height, bpl, dpi, nullptr,
                                             nullptr, 0, 0, 0, 0, 0, 0) != ERR_SUCCESS)
                               throw std::runtime_error("KWDetectAngle failed");
                       },
                       {},
                       {}});
    c.roads.push_back({"AutoOrientation",
                       [=] {
                           NIDATA ni = PageRecord(*image, dpi, bits);
                           void* out = nullptr;
                           LF_STATUS status = 0;
                           if (AutoOrientation(data, &out, &ni, nullptr, &status) != ERR_SUCCESS ||
                               status == SS_ROTATE0)
                               throw std::runtime_error("AutoOrientation did not turn the page");
                           FreeMemory(out);
                       },
                       {},
                       {}});
    c.roads.push_back({"RotateImage",
                       [=] {
                           void* out = nullptr;
                           int32_t obpl = 0, ow = 0, oh = 0;
                           if (RotateImage(data, &out, bits, width, height, bpl, &obpl, &ow, &oh,
                                           kQuarterUnits) != 0)
                               throw std::runtime_error("RotateImage failed");
                           FreeMemory(out);
                       },
                       {},
                       {}});
    c.roads.push_back({"turn as it was",
                       [=] {
                           void* out = AllocateMemory(nullptr, static_cast<uint32_t>(bytes),
                                                      LF_ALLOC_ZEROFILL);
                           if (bits == 8)
                               TurnPixelByPixel<1>(data, static_cast<uint8_t*>(out), width, height);
                           else
                               TurnPixelByPixel<3>(data, static_cast<uint8_t*>(out), width, height);
                           FreeMemory(out);
                       },
                       {},
                       {}});
    // The floor of any turn: the page read and written once, in order.
    c.roads.push_back({"plain copy",
                       [=] {
                           void* out = AllocateMemory(nullptr, static_cast<uint32_t>(bytes), 0);
                           std::memcpy(out, data, bytes);
                           FreeMemory(out);
                       },
                       {},
                       {}});
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    InitializeLib(nullptr);
    try {
        std::vector<Case> cases;
        cases.reserve(std::size(kDpis) * std::size(kDepths));  // roads keep pointers to the pages
        for (int dpi : kDpis)
            for (int bits : kDepths) {
                cases.push_back({dpi, bits, TurnedProse(dpi, bits), {}});
                AddRoads(cases.back());
            }
        // One page size at a time, as a scan runs: its blocks are the ones
        // the allocator keeps.
        for (Case& c : cases) {
            for (Road& road : c.roads)
                road.run();  // tables built, blocks kept: no first-call costs
            for (int r = 0; r < rounds; ++r)
                for (Road& road : c.roads) {
                    const long f0 = ThreadMinorFaults();
                    const double t0 = ThreadCpuSeconds();
                    road.run();
                    road.seconds.push_back(ThreadCpuSeconds() - t0);
                    road.faults.push_back(double(ThreadMinorFaults() - f0));
                }
        }
        std::printf("%-5s %-6s %-16s %10s %21s %8s %8s %8s %7s\n", "dpi", "depth", "road",
                    "median_ms", "range_ms", "ns/px", "x detect", "x copy", "faults");
        for (const Case& c : cases) {
            const double pixels = double(c.page.width) * c.page.height;
            const double detect = Median(c.roads[kDetection].seconds);
            const double copy = Median(c.roads[kPlainCopy].seconds);
            for (const Road& road : c.roads) {
                const auto [lo, hi] = std::minmax_element(road.seconds.begin(), road.seconds.end());
                const double median = Median(road.seconds);
                std::printf("%-5d %-6s %-16s %10.2f %10.2f..%-10.2f %8.3f %8.2f %8.2f %7.0f\n",
                            c.dpi, DepthName(c.bits), road.name.c_str(), median * 1e3, *lo * 1e3,
                            *hi * 1e3, median / pixels * 1e9, median / detect, median / copy,
                            Median(road.faults));
            }
        }
        // The goal figure beside its bounds: a call that turns the page
        // costs at least the detection and one pass over the page's bytes.
        std::printf("\n%-5s %-6s %22s %18s %22s\n", "dpi", "depth", "AutoOrientation/detect",
                    "RotateImage/copy", "(detect+copy)/detect");
        for (const Case& c : cases) {
            const double detect = Median(c.roads[kDetection].seconds);
            const double copy = Median(c.roads[kPlainCopy].seconds);
            std::printf("%-5d %-6s %22.2f %18.2f %22.2f\n", c.dpi, DepthName(c.bits),
                        Median(c.roads[kAutoOrientation].seconds) / detect,
                        Median(c.roads[kRotateImage].seconds) / copy, (detect + copy) / detect);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "auto_orientation_bench: %s\n", e.what());
        return 1;
    }
    TerminateLib();
    return 0;
}
