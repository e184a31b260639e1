// PhrMain - see PhrMain.h and PunchHole.h.
#include "punchhole/PhrMain.h"

#include "frame/Public.h"
#include "frame/debug.h"
#include "punchhole/PhrCircleTemplate.h"
#include "punchhole/PhrHoleDetection.h"
#include "punchhole/PhrHoleRepair.h"
#include "punchhole/PhrTools.h"
#include "punchhole/PunchHole.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Detection runs on copies of the page at 200 dpi. Its results are mapped back to the page with
// the fixed-point factor res * 1024 / 200.
constexpr int32_t kWorkingDpi = 200;
constexpr int32_t kGrayScanMode = 2;
constexpr int32_t kColourScanMode = 4;
// A shift of 10 divides by 1024, which matches the factor in PhrScaleFactor.
constexpr int32_t kFixedShift = 10;
constexpr double kMmPerInch = 25.4;
// This is the margin added around holes on a light backing; a dark backing uses 1 mm.
constexpr double kLightMarginMm = 1.8;

// Sensitivity: the default level, the lowest and the highest.
constexpr int32_t kDefaultK = 50, kDefaultJ = 70;
constexpr int32_t kLowestK = 1, kLowestJ = 41;
constexpr int32_t kHighestK = 100;

// Outlines worth tracing: point count, box sizes, and the band along the
// edges they must reach into.
constexpr int32_t kContourCapacity = 1000;
// These limits on point count, box size and edge band are passed to SCSketchContourWithFilter.
constexpr int32_t kMinPoints = 70, kMaxPoints = 600;
constexpr int32_t kMinBox = 20, kMaxBox = 120;
constexpr int32_t kEdgeBand = 150;

// kScoreThreshold is passed for every threshold except the circle-candidate one, which comes from
// the sensitivity's j.
constexpr int32_t kScoreThreshold = 100;  // squares, single circles, rows, slots, double punches

void Log(uint32_t level, int line, const char* text)
{
    MDBG(level, "", nullptr, "[%s:%d] %s", kPhrMainUnit, line, text);
}

void LogValue(int line, const char* name, int32_t value)
{
    MDBG(LF_LV_INTERFACE, "", nullptr, "[%s:%d] %s=%d\n", kPhrMainUnit, line, name, value);
}

void LogAllocationFailure(int line)
{
    Log(LF_LV_INTERFACE, line, "Error! Allocate memory fail.\n");
}

// Each list has room for kPhrListCapacity records and is zero-filled.
template <typename T>
T* AllocateList()
{
    return static_cast<T*>(
        LFAllocateSize(nullptr, kPhrListCapacity * sizeof(T), LF_ALLOC_ZEROFILL));
}

// Everything the pipeline holds during a call; Release frees what is left.
struct Pipeline {
    PhrWorkingImages images;
    uint8_t* tag = nullptr;
    CONTOURGROUP group{};
    PHRCircleTemplate templates[kPhrTemplateCount] = {};
    PHRCircleHole* circles = nullptr;
    PHRSquareHole* squares = nullptr;
    PHREllipseHole* doublePunches = nullptr;
    PHREllipseHole* ellipses = nullptr;
    PHRSquareHole* amoebas = nullptr;
    int32_t circleCount = 0, squareCount = 0, doublePunchCount = 0, ellipseCount = 0,
            amoebaCount = 0;

    // ReleaseSearchImages runs at the end of FindHoles and again from Release. The tag pointer is
    // reset to null after it is freed, so a second call never frees the same tag block twice.
    void ReleaseSearchImages()
    {
        PhrReleaseWorkingImages(&images);
        FreeMemory(tag);
        tag = nullptr;
        PhrReleaseCircleTemplates(templates);
    }
    // Release also frees the five lists, which stay alive after the search for mapping, hand-back
    // and repair.
    void Release()
    {
        ReleaseSearchImages();
        for (void* list : {static_cast<void*>(circles), static_cast<void*>(squares),
                           static_cast<void*>(doublePunches), static_cast<void*>(ellipses),
                           static_cast<void*>(amoebas)})
            FreeMemory(list);
        SCReleaseContourGroup(&group);
    }
};

// Drops the outlines that wind on the spot; a deleted slot takes the last
// record of its list and is tested again.
void DropNoiseOutlines(CONTOURGROUP* group)
{
    const struct {
        uint8_t kind;
        CONTOURINFO* const* list;
        int32_t* count;
    } lists[] = {{SC_KIND_OUTER, &group->Outer, &group->OuterCount},
                 {SC_KIND_INNER, &group->Inner, &group->InnerCount}};
    for (const auto& l : lists) {
        int32_t i = 0;
        // The count is re-read on every iteration because SCDeleteContour changes it. The index is
        // not advanced after a delete, because the deleted slot now holds a different record that
        // must be tested too.
        while (i < *l.count) {
            CONTOURINFO* record = *l.list + i;
            if (PHRIsNoiseContour(*record) != 0)
                SCDeleteContour(l.kind, 0, record, group);
            else
                ++i;
        }
    }
}

void LogCount(int line, const char* kind, int32_t count)
{
    if (count > 0)
        MDBG(LF_LV_DETAIL, "", nullptr, "[%s:%d] Detected %d %s.\n", kPhrMainUnit, line, count,
             kind);
}

// The hole search: outlines, lists, templates and detection. 0 or
// ERR_LOWMEMORY.
int32_t FindHoles(Pipeline& p, uint8_t bgColor, const PhrSensitivity& sensitivity)
{
    PhrWorkingImages& im = p.images;
    const int32_t sw = im.sw, sh = im.sh;
    // The point count is capped at the int32_t maximum because SCInitContourGroup takes a 32-bit
    // count.
    const int64_t points = std::min<int64_t>(int64_t{sw} * sh, std::numeric_limits<int32_t>::max());
    if (SCInitContourGroup(&p.group, static_cast<int32_t>(points), kContourCapacity,
                           kContourCapacity) != 0)
        return ERR_LOWMEMORY;
    // The four last arguments mark the near-edge band: 150 pixels in from each side of the working
    // image.
    SCSketchContourWithFilter(im.edges, sw, sh, 0, &p.group, kMinPoints, kMaxPoints, kMinBox,
                              kMaxBox, kMinBox, kMaxBox, kMinBox, kMaxBox, kMinBox, kMaxBox, 0, sh,
                              0, sw, kEdgeBand, sh - kEdgeBand, kEdgeBand, sw - kEdgeBand);
    DropNoiseOutlines(&p.group);
    Log(LF_LV_MODULE, __LINE__, "Preprocessing end.\n");
    Log(LF_LV_MODULE, __LINE__, "Create buffer start.\n");

    // Each list is allocated only if the one before it succeeded, so the single null test on
    // amoebas covers all five. Lists already allocated are freed later by Release.
    p.circles = AllocateList<PHRCircleHole>();
    p.squares = p.circles ? AllocateList<PHRSquareHole>() : nullptr;
    p.doublePunches = p.squares ? AllocateList<PHREllipseHole>() : nullptr;
    p.ellipses = p.doublePunches ? AllocateList<PHREllipseHole>() : nullptr;
    p.amoebas = p.ellipses ? AllocateList<PHRSquareHole>() : nullptr;
    if (p.amoebas == nullptr || PhrBuildCircleTemplates(p.templates, sw) != 0) {
        LogAllocationFailure(__LINE__);
        return ERR_LOWMEMORY;
    }
    Log(LF_LV_MODULE, __LINE__, "Create buffer end.\n");

    Log(LF_LV_MODULE, __LINE__, "Hole detection start.\n");
    // The tag map must start zero-filled, as PHRHoleDetection requires.
    p.tag = static_cast<uint8_t*>(LFAllocateSize(
        nullptr, static_cast<uint64_t>(sw) * static_cast<uint64_t>(sh), LF_ALLOC_ZEROFILL));
    if (p.tag == nullptr) {
        LogAllocationFailure(__LINE__);
        return ERR_LOWMEMORY;
    }
    // Whatever detection found is used, even when it ran out of memory.
    PHRHoleDetection(im.gray, im.mask, im.edges, p.tag, sw, sh, bgColor, sensitivity.k, kEdgeBand,
                     sh - kEdgeBand, kEdgeBand, sw - kEdgeBand, &p.group, p.templates,
                     kScoreThreshold, sensitivity.j, kScoreThreshold, kScoreThreshold,
                     kScoreThreshold, kScoreThreshold, p.circles, &p.circleCount, p.squares,
                     &p.squareCount, p.doublePunches, &p.doublePunchCount, p.ellipses,
                     &p.ellipseCount, p.amoebas, &p.amoebaCount);
    // LogCount writes nothing for a count of zero.
    LogCount(__LINE__, "SquareHole", p.squareCount);
    LogCount(__LINE__, "CircleHole", p.circleCount);
    LogCount(__LINE__, "EllipseHole", p.ellipseCount);
    LogCount(__LINE__, "DoublePunchHole", p.doublePunchCount);
    LogCount(__LINE__, "AmoebaHole", p.amoebaCount);
    Log(LF_LV_MODULE, __LINE__, "Hole detection end.\n");
    // The search images are freed here, so they are not held while the full-resolution output is
    // allocated and repaired.
    p.ReleaseSearchImages();
    return 0;
}

// Worked example: res 300 gives s = 300 * 1024 / 200 = 1536, and v = 100 maps to 153600 >> 10 =
// 150.
int32_t Scale(int32_t s, int32_t v)
{
    return static_cast<int32_t>((int64_t{s} * v) >> kFixedShift);
}

void MapBoxes(PHRSquareHole* list, int32_t count, int32_t s, int32_t m)
{
    for (int32_t i = 0; i < count; ++i) {
        PHRSquareHole& e = list[i];
        // After scaling, each box grows by the margin m on every side. Example: at res 300 on a
        // dark backing m = 11, so a box 0..10 maps to -11..26.
        e.x0 = Scale(s, e.x0) - m;
        e.y0 = Scale(s, e.y0) - m;
        e.x1 = Scale(s, e.x1) + m;
        e.y1 = Scale(s, e.y1) + m;
    }
}

void MapCircles(PHRCircleHole* list, int32_t count, int32_t s, int32_t m)
{
    for (int32_t i = 0; i < count; ++i) {
        PHRCircleHole& e = list[i];
        e.x = Scale(s, e.x);
        e.y = Scale(s, e.y);
        // Only the radius takes the margin; the centre is just scaled.
        e.radius = Scale(s, e.radius) + m;
    }
}

void MapTwoEnded(PHREllipseHole* list, int32_t count, int32_t s, int32_t m)
{
    for (int32_t i = 0; i < count; ++i) {
        PHREllipseHole& e = list[i];
        e.x1 = Scale(s, e.x1);
        e.y1 = Scale(s, e.y1);
        e.x2 = Scale(s, e.x2);
        e.y2 = Scale(s, e.y2);
        e.radius = Scale(s, e.radius) + m;
    }
}

template <typename T>
void CopyList(T* to, int32_t* toCount, const T* from, int32_t count)
{
    *toCount = from != nullptr ? count : 0;
    // Copying assumes the caller's arrays each have room for count records; with a null source the
    // count is set to 0 and nothing is copied.
    if (*toCount > 0)
        std::memcpy(to, from, sizeof(T) * static_cast<size_t>(count));
}

void HandBack(const Pipeline& p, PhrHoleLists* mapped)
{
    CopyList(mapped->circles, &mapped->circleCount, p.circles, p.circleCount);
    CopyList(mapped->squares, &mapped->squareCount, p.squares, p.squareCount);
    CopyList(mapped->doublePunches, &mapped->doublePunchCount, p.doublePunches, p.doublePunchCount);
    CopyList(mapped->ellipses, &mapped->ellipseCount, p.ellipses, p.ellipseCount);
    CopyList(mapped->amoebas, &mapped->amoebaCount, p.amoebas, p.amoebaCount);
}

}  // namespace

PhrSensitivity PhrSensitivityOf(int32_t level)
{
    // Worked values: level 0 gives the default 50/70, and any negative level gives 1/41. Level 50
    // gives j = 0 / 50 + 70 = 70. Level 100 and above give 1500 / 50 + 70 = 100. Level 1 gives
    // -1470 / 50 = -29 (truncated toward zero), plus 70, which is 41.
    if (level == 0)
        return {kDefaultK, kDefaultJ};
    if (level < 0)
        return {kLowestK, kLowestJ};
    const int32_t k = std::min(level, kHighestK);
    return {k, (30 * k - 1500) / 50 + 70};
}

int32_t PhrScaleFactor(int32_t res)
{
    // Example: res 300 gives 1536, and res 200 gives exactly 1024.
    return res * 1024 / kWorkingDpi;
}

int32_t PhrMargin(int32_t res, uint8_t bgColor)
{
    // Example: res 300 on a light backing gives 300 * 1.8 / 25.4 = 21.26, which becomes 21 pixels.
    const double mm = PhrIsDarkBacking(bgColor) ? 1.0 : kLightMarginMm;
    return static_cast<int32_t>(res * mm / kMmPerInch);
}

int PhrMakeWorkingImages(const uint8_t* page, int32_t width, int32_t height, int32_t res,
                         int32_t bytesPerPixel, uint8_t bgColor, PhrWorkingImages* images)
{
    PhrWorkingImages& im = *images;
    if (PHRScaleDown(page, width, height, res, bytesPerPixel, kWorkingDpi, &im.scaled, &im.sw,
                     &im.sh) != 0)
        return ERR_LOWMEMORY;
    // For a one-byte page, gray is the same block as scaled; PhrReleaseWorkingImages checks for
    // this so the block is freed once.
    if (bytesPerPixel == 1)
        im.gray = im.scaled;
    else if (PHRColorToGray(im.scaled, im.sw, im.sh, &im.gray) != 0)
        return ERR_LOWMEMORY;
    const bool dark = PhrIsDarkBacking(bgColor);
    // The range passed to PHRFixThreshold is 0..104 on a dark backing and 104..255 on a light one.
    const int32_t low = dark ? 0 : kPhrDarkBackingLimit;
    const int32_t high = dark ? kPhrDarkBackingLimit : 255;
    if (PHRFixThreshold(im.gray, im.sw, im.sh, low, high, &im.mask) != 0 ||
        PHRGradient(im.gray, im.sw, im.sh, &im.edges) != 0)
        return ERR_LOWMEMORY;
    // On a light backing only the rims against the page count, not the
    // edges inside dark print.
    if (bgColor > kPhrDarkBackingLimit) {
        const uint64_t count = static_cast<uint64_t>(im.sw) * static_cast<uint64_t>(im.sh);
        for (uint64_t i = 0; i < count; ++i)
            if (im.mask[i] != 0)
                im.edges[i] = 0;
    }
    return 0;
}

void PhrReleaseWorkingImages(PhrWorkingImages* images)
{
    if (images->gray != images->scaled)
        FreeMemory(images->gray);
    FreeMemory(images->scaled);
    FreeMemory(images->mask);
    FreeMemory(images->edges);
    // A default-constructed PhrWorkingImages supplies the reset pointer values.
    const PhrWorkingImages empty;
    images->scaled = empty.scaled;
    images->gray = empty.gray;
    images->mask = empty.mask;
    images->edges = empty.edges;
}

int32_t PhrRemovePunchHoles(const void* pSrc, int32_t ImageWidth, int32_t ImageHeight, uint16_t Res,
                            uint8_t ScanMode, uint8_t BGColor, int32_t SensitiveLevel, void** ppDes,
                            PhrHoleLists* mapped)
{
    // The counts are cleared first, so every early return leaves the caller's lists empty.
    if (mapped != nullptr)
        mapped->circleCount = mapped->squareCount = mapped->doublePunchCount =
            mapped->ellipseCount = mapped->amoebaCount = 0;
    Log(LF_LV_INTERFACE, __LINE__, "Punch Hole Removel start.\n");
    LogValue(__LINE__, "ImageWidth", ImageWidth);
    LogValue(__LINE__, "ImageHeight", ImageHeight);
    LogValue(__LINE__, "Res", Res);
    LogValue(__LINE__, "ScanMode", ScanMode);
    LogValue(__LINE__, "BGColor", BGColor);
    LogValue(__LINE__, "SensitiveLevel", SensitiveLevel);
    MDBG_IMG(pSrc, ImageWidth, ImageHeight, ScanMode, Res, "PHRInput.tif");

    // Only mode 2 (one byte a pixel) and mode 4 (three bytes a pixel) are accepted.
    if (ScanMode != kGrayScanMode && ScanMode != kColourScanMode) {
        Log(LF_LV_INTERFACE, __LINE__, "Error! Bad value: ScanMode.\n");
        return ERR_BADVALUE;
    }
    // The scale computations divide by the resolution, and the working
    // copy grows with 200 / Res on each axis.
    if (Res < kPhrLeastResolution) {
        Log(LF_LV_INTERFACE, __LINE__, "Error! Bad value: Res.\n");
        return ERR_BADVALUE;
    }
    // Sizes below 1 are rejected before any buffer size is computed from them.
    if (ImageWidth < 1 || ImageHeight < 1) {
        Log(LF_LV_INTERFACE, __LINE__, "Error! Bad value: ImageWidth, ImageHeight.\n");
        return ERR_BADVALUE;
    }
    const int32_t bytesPerPixel = ScanMode == kGrayScanMode ? 1 : 3;
    const PhrSensitivity sensitivity = PhrSensitivityOf(SensitiveLevel);
    const auto* src = static_cast<const uint8_t*>(pSrc);
    // Both working dimensions must be at least 1. Example: a page 1 pixel wide at res 600 gives
    // 200 / 600 = 0, so no search runs and the page is only copied.
    const bool searchable =
        int64_t{ImageWidth} * kWorkingDpi / Res > 0 && int64_t{ImageHeight} * kWorkingDpi / Res > 0;

    Pipeline p;
    int32_t result = 0;
    Log(LF_LV_MODULE, __LINE__, "Preprocessing start.\n");
    if (searchable) {
        if (PhrMakeWorkingImages(src, ImageWidth, ImageHeight, Res, bytesPerPixel, BGColor,
                                 &p.images) != 0)
            result = ERR_LOWMEMORY;
        else
            result = FindHoles(p, BGColor, sensitivity);
    }
    if (result == 0) {
        Log(LF_LV_MODULE, __LINE__, "Hole repair start.\n");
        const uint64_t bytes =
            static_cast<uint64_t>(ImageWidth) * static_cast<uint64_t>(ImageHeight) * bytesPerPixel;
        // A non-null *ppDes is used as given and must hold width * height * bytesPerPixel bytes.
        if (*ppDes == nullptr)
            *ppDes = LFAllocateSize(nullptr, bytes, 0);
        if (*ppDes == nullptr) {
            LogAllocationFailure(__LINE__);
            result = ERR_LOWMEMORY;
        }
    }
    if (result == 0) {
        auto* page = static_cast<uint8_t*>(*ppDes);
        // memmove is used because *ppDes may be the source buffer itself.
        std::memmove(page, src,
                     static_cast<size_t>(static_cast<uint64_t>(ImageWidth) *
                                         static_cast<uint64_t>(ImageHeight) * bytesPerPixel));
        if (searchable) {
            // Mapping happens before HandBack, so the caller receives page coordinates with the
            // margins already added.
            const int32_t s = PhrScaleFactor(Res), m = PhrMargin(Res, BGColor);
            MapBoxes(p.squares, p.squareCount, s, m);
            MapBoxes(p.amoebas, p.amoebaCount, s, m);
            MapCircles(p.circles, p.circleCount, s, m);
            MapTwoEnded(p.ellipses, p.ellipseCount, s, m);
            MapTwoEnded(p.doublePunches, p.doublePunchCount, s, m);
            if (mapped != nullptr)
                HandBack(p, mapped);
            // The page is left as far as repaired when repair fails.
            PHRHoleRepair(page, ImageWidth, ImageHeight, Res, bytesPerPixel, BGColor, p.circles,
                          p.circleCount, p.squares, p.squareCount, p.doublePunches,
                          p.doublePunchCount, p.ellipses, p.ellipseCount, p.amoebas, p.amoebaCount);
        }
        // This is also reached when the page was too small to search, with the copy left
        // unchanged.
        Log(LF_LV_MODULE, __LINE__, "Hole repair end.\n");
        MDBG_IMG(page, ImageWidth, ImageHeight, ScanMode, Res, "PHROutput.tif");
    }
    // Release runs on every path, including after errors, freeing whatever the pipeline still
    // holds.
    p.Release();
    Log(LF_LV_INTERFACE, __LINE__, "Punch Hole Removal End.\n");
    return result;
}

// This is PhrRemovePunchHoles with no lists handed back to the caller.
int32_t PHRMain(const void* pSrc, int32_t ImageWidth, int32_t ImageHeight, uint16_t Res,
                uint8_t ScanMode, uint8_t BGColor, int32_t SensitiveLevel, void** ppDes)
{
    return PhrRemovePunchHoles(pSrc, ImageWidth, ImageHeight, Res, ScanMode, BGColor,
                               SensitiveLevel, ppDes, nullptr);
}
