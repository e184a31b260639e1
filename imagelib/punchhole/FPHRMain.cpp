// FPHRMain - the second punch-hole method's entry.
//
// The page is sampled down to a 100-dpi dark map (map pixel (m, l) reads
// page pixel ((m x uy) >> 10, (l x ux) >> 10), with ux = XRes x 1024 / 100
// and uy likewise). Candidates are the dark, not yet claimed map pixels
// within kBand map pixels of an edge; each record found claims its box so
// that its other pixels are not tried again. Every record is then mapped
// back to the page, widened by one map pixel, and painted over on the copy.
#include "punchhole/PunchHole.h"

#include "frame/Public.h"
#include "frame/debug.h"
#include "punchhole/FphrHoles.h"
#include "punchhole/FphrRemoval.h"
#include "punchhole/FphrRepair.h"

#include <cstring>

namespace {

constexpr int32_t kMapDpi = 100;
// Candidates lie within this many map pixels of an edge, and at least
// kMargin from it so the cross and the square stay inside the map.
constexpr int64_t kBand = 70;
constexpr int64_t kMargin = 6;
constexpr int32_t kDarkGray = 129;
// 10 R + 19 G + 3 B below this is dark.
constexpr int32_t kDarkColour = 4160;

// The call's working blocks, released on every way out.
struct Work {
    uint8_t* dark = nullptr;
    uint8_t* claimed = nullptr;
    int64_t* largeOffsets = nullptr;
    int64_t* smallOffsets = nullptr;
    uint64_t* columnOffset = nullptr;  // map column -> byte offset in a page row
    uint64_t* rowOffset = nullptr;     // map row -> byte offset of the page row
    FphrDiscTemplate large{}, small{};
    FphrFound found;

    Work() = default;
    Work(const Work&) = delete;
    Work& operator=(const Work&) = delete;
    ~Work()
    {
        FreeMemory(rowOffset);
        FreeMemory(columnOffset);
        FreeMemory(smallOffsets);
        FreeMemory(largeOffsets);
        FreeMemory(claimed);
        FreeMemory(dark);
    }
};

template <class T>
bool Allocate(T*& block, uint64_t count)
{
    block = static_cast<T*>(LFAllocateSize(nullptr, count * sizeof(T), LF_ALLOC_ZEROFILL));
    return block != nullptr;
}

int32_t MemoryFailed(int line)
{
    MDBG(LF_LV_INTERFACE, "", nullptr, "[%s:%d] %s Memory allocate failed.\n", kFphrUnit, line,
         "FPHRMain");
    return -1;
}

struct Geometry {
    int64_t width, height, bytesPerPixel;
    int64_t W, H;    // map size
    int64_t ux, uy;  // map to page, 10-bit fixed point
};

void FillDarkMap(const uint8_t* src, const Geometry& g, Work& w)
{
    for (int64_t m = 0; m < g.H; ++m) {
        const uint8_t* row = src + w.rowOffset[m];
        uint8_t* out = w.dark + m * g.W;
        for (int64_t l = 0; l < g.W; ++l) {
            const uint8_t* p = row + w.columnOffset[l];
            const bool dark = g.bytesPerPixel == 1 ? p[0] <= kDarkGray
                                                   : 10 * p[0] + 19 * p[1] + 3 * p[2] < kDarkColour;
            out[l] = dark ? 255 : 0;
        }
    }
    std::memset(w.dark, 0, static_cast<size_t>(g.W));
    std::memset(w.dark + (g.H - 1) * g.W, 0, static_cast<size_t>(g.W));
    for (int64_t m = 0; m < g.H; ++m) {
        w.dark[m * g.W] = 0;
        w.dark[m * g.W + g.W - 1] = 0;
    }
}

void Claim(const FPHRHole& hole, const Geometry& g, uint8_t* claimed)
{
    for (int64_t y = hole.top; y < int64_t{hole.top} + hole.height; ++y)
        for (int64_t x = hole.left; x < int64_t{hole.left} + hole.width; ++x)
            if (x >= 0 && x < g.W && y >= 0 && y < g.H)
                claimed[y * g.W + x] = 255;
}

void ClaimNew(const FphrHoleList& list, int32_t before, const Geometry& g, uint8_t* claimed)
{
    for (int32_t k = before; k < list.count; ++k)
        Claim(list.holes[k], g, claimed);
}

void ScanCandidates(const Geometry& g, Work& w)
{
    const int32_t W = static_cast<int32_t>(g.W), H = static_cast<int32_t>(g.H);
    for (int64_t y = kMargin; y <= g.H - 1 - kMargin; ++y) {
        const bool bandRow = y <= kBand || y >= g.H - kBand;
        for (int64_t x = kMargin; x <= g.W - 1 - kMargin; ++x) {
            if (!bandRow && x > kBand && x < g.W - kBand) {
                x = g.W - kBand - 1;  // skip the middle of the row
                continue;
            }
            const int64_t at = y * g.W + x;
            if (w.dark[at] == 0 || w.claimed[at] != 0)
                continue;
            const int32_t general = w.found.general.count, small = w.found.small.count,
                          large = w.found.large.count;
            FPHRHoleDetect(static_cast<int32_t>(x), static_cast<int32_t>(y), w.dark, W, H, w.large,
                           w.small, w.found.general.holes, &w.found.general.count,
                           w.found.small.holes, &w.found.small.count, w.found.large.holes,
                           &w.found.large.count);
            ClaimNew(w.found.general, general, g, w.claimed);
            ClaimNew(w.found.small, small, g, w.claimed);
            ClaimNew(w.found.large, large, g, w.claimed);
        }
    }
}

// Map coordinate to page coordinate (an arithmetic shift: -1 maps below 0).
int32_t ToPage(int64_t c, int64_t u)
{
    return static_cast<int32_t>((c * u) >> 10);
}

void Repair(const FphrHoleList& list, const Geometry& g, uint8_t* page)
{
    for (int32_t k = 0; k < list.count; ++k) {
        const FPHRHole& h = list.holes[k];
        FPHRHoleRepair(ToPage(int64_t{h.left} - 1, g.ux), ToPage(int64_t{h.top} - 1, g.uy),
                       ToPage(int64_t{h.right} + 1, g.ux), ToPage(int64_t{h.bottom} + 1, g.uy),
                       ToPage(int64_t{h.width} + 2, g.ux), ToPage(int64_t{h.height} + 2, g.uy),
                       page, static_cast<int32_t>(g.width), static_cast<int32_t>(g.height),
                       static_cast<int32_t>(g.bytesPerPixel * 8));
    }
}

// Maps, templates and tables, the search and the repair on the copy.
int32_t FindAndRepair(const uint8_t* src, uint8_t* page, const Geometry& g, Work& w)
{
    const int64_t mapTemplate = FphrDiscOffsets(kFphrLargeRadius);
    const int64_t smallTemplate = FphrDiscOffsets(kFphrSmallRadius);
    if (!Allocate(w.largeOffsets, mapTemplate) || !Allocate(w.smallOffsets, smallTemplate))
        return MemoryFailed(__LINE__);
    const int32_t W = static_cast<int32_t>(g.W), H = static_cast<int32_t>(g.H);
    FphrBuildDiscTemplate(w.large, kFphrLargeRadius, w.largeOffsets, W, H);
    FphrBuildDiscTemplate(w.small, kFphrSmallRadius, w.smallOffsets, W, H);

    if (!Allocate(w.columnOffset, g.W) || !Allocate(w.rowOffset, g.H))
        return MemoryFailed(__LINE__);
    for (int64_t l = 0; l < g.W; ++l)
        w.columnOffset[l] = static_cast<uint64_t>(((l * g.ux) >> 10) * g.bytesPerPixel);
    for (int64_t m = 0; m < g.H; ++m)
        w.rowOffset[m] = static_cast<uint64_t>(((m * g.uy) >> 10) * g.width * g.bytesPerPixel);

    FillDarkMap(src, g, w);
    ScanCandidates(g, w);
    Repair(w.found.general, g, page);
    Repair(w.found.small, g, page);
    Repair(w.found.large, g, page);
    return 0;
}

int32_t DumpMode(int32_t bitsPerPixel)
{
    return bitsPerPixel == 1 ? LF_DUMP_BW : bitsPerPixel == 8 ? LF_DUMP_GRAY : LF_DUMP_COLOR;
}

}  // namespace

int32_t FphrRemoveHoles(const uint8_t* src, int32_t ImageWidth, int32_t ImageHeight, int32_t XRes,
                        int32_t YRes, int32_t ScanMode, int32_t BGColor, uint8_t** ppDst,
                        FphrFound* found)
{
    static const char* const kFn = "FPHRMain";
    MDBG(LF_LV_DETAIL, "", nullptr, "[%s:%d] %s FPHR Start.\n", kFphrUnit, __LINE__, kFn);
    MDBG(LF_LV_DETAIL, "", nullptr, "[%s:%d] %s ImageWidth=%d\n", kFphrUnit, __LINE__, kFn,
         ImageWidth);
    MDBG(LF_LV_DETAIL, "", nullptr, "[%s:%d] %s ImageHeight=%d\n", kFphrUnit, __LINE__, kFn,
         ImageHeight);
    MDBG(LF_LV_DETAIL, "", nullptr, "[%s:%d] %s XRes=%d, YRes=%d\n", kFphrUnit, __LINE__, kFn, XRes,
         YRes);
    MDBG(LF_LV_DETAIL, "", nullptr, "[%s:%d] %s ScanMode=%d\n", kFphrUnit, __LINE__, kFn, ScanMode);
    MDBG(LF_LV_DETAIL, "", nullptr, "[%s:%d] %s BGColor=%d\n", kFphrUnit, __LINE__, kFn, BGColor);
    // The map size divides by the resolutions.
    if (src == nullptr || ppDst == nullptr || XRes < 1 || YRes < 1 || ImageWidth < 0 ||
        ImageHeight < 0) {
        MDBG(LF_LV_INTERFACE, "", nullptr, "[%s:%d] %s Invalid argument.\n", kFphrUnit, __LINE__,
             kFn);
        return -1;
    }
    const int32_t bitsPerPixel = ScanMode == 1 ? 1 : ScanMode == 2 ? 8 : 24;
    MDBG_IMG(src, ImageWidth, ImageHeight, DumpMode(bitsPerPixel), XRes, "FPHRInputImg.tif");

    Geometry g{};
    g.width = ImageWidth;
    g.height = ImageHeight;
    g.bytesPerPixel = bitsPerPixel / 8;
    g.W = g.width * kMapDpi / XRes;
    g.H = g.height * kMapDpi / YRes;
    g.ux = int64_t{XRes} * 1024 / kMapDpi;
    g.uy = int64_t{YRes} * 1024 / kMapDpi;
    const uint64_t outSize = bitsPerPixel == 1
                                 ? static_cast<uint64_t>((g.width + 7) / 8 * g.height)
                                 : static_cast<uint64_t>(g.width * g.height * g.bytesPerPixel);
    // A 1-bit page, or one narrower or shorter than a map pixel, is only copied.
    const bool search = bitsPerPixel != 1 && g.W > 0 && g.H > 0;

    Work w;
    if (search) {
        // The map's offsets and sizes are 32-bit: a larger map is out of reach as memory is.
        const uint64_t mapSize = static_cast<uint64_t>(g.W) * static_cast<uint64_t>(g.H);
        if (g.W > INT32_MAX || g.H > INT32_MAX || !Allocate(w.dark, mapSize) ||
            !Allocate(w.claimed, mapSize))
            return MemoryFailed(__LINE__);
    }
    if (*ppDst == nullptr) {
        // An empty page still hands back a block the caller can free.
        *ppDst = static_cast<uint8_t*>(
            LFAllocateSize(nullptr, outSize > 0 ? outSize : 1, LF_ALLOC_ZEROFILL));
        if (*ppDst == nullptr)
            return MemoryFailed(__LINE__);
    }
    if (*ppDst != src)
        std::memcpy(*ppDst, src, static_cast<size_t>(outSize));
    if (search) {
        const int32_t result = FindAndRepair(src, *ppDst, g, w);
        if (found != nullptr)
            *found = w.found;
        if (result != 0)
            return result;
    }
    MDBG_IMG(*ppDst, ImageWidth, ImageHeight, DumpMode(bitsPerPixel), XRes, "FPHROutputImg.tif");
    MDBG(LF_LV_DETAIL, "", nullptr, "[%s:%d] %s FPHR End.\n", kFphrUnit, __LINE__, kFn);
    return 0;
}

extern "C" int32_t FPHRMain(const uint8_t* src, int32_t ImageWidth, int32_t ImageHeight,
                            int32_t XRes, int32_t YRes, int32_t ScanMode, int32_t BGColor,
                            uint8_t** ppDst)
{
    return FphrRemoveHoles(src, ImageWidth, ImageHeight, XRes, YRes, ScanMode, BGColor, ppDst,
                           nullptr);
}
