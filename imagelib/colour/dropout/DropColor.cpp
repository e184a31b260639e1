// DropColor - the plane-distance drop engine (DoDropColor) and the merge
// of two drop results (CompareDropImage).
//
// Every drop colour and the paper colour span a line; with the keep colour
// each line gives a plane through the paper colour whose normal points
// toward the keep colour. A pixel's drop distance is its distance from the
// nearest plane; a ramp read off the distance histogram maps it to grey.
#include "colour/dropout/DropColor.h"
#include "colour/dropout/DropDistances.h"
#include "colour/Colour.h"
#include "colour/graydocument/GrayPageDescription.h"

#include "threshold/Threshold.h"

#include "frame/Public.h"
#include "frame/debug.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace {

// Log lines name the dropout unit the engine belongs to.
constexpr char kUnit[] = "AutoColorDropout";
constexpr char kFunction[] = "DoDropColor";
constexpr uint32_t kLogLevel = 1;

constexpr int32_t kNormalScale = 1024;  // normals are unit vectors x 1024
constexpr int kNormalShift = 10;
constexpr int32_t kDistanceBins = 500;
constexpr int32_t kLargestCap = kDistanceBins - 1;
constexpr int32_t kByteBins = 256;
constexpr int32_t kByteValleyLimit = 252;
constexpr int32_t kCapMargin = 4;  // hiCut at the cap moves this far below it
constexpr double kBottomShare = 0.6;
constexpr double kTopShare = 0.001;
constexpr int32_t kValleyMaxStep = 999;
constexpr int32_t kDefaultLowCut = 11;
constexpr int32_t kStrictRampLimit = 55;  // lMode 5: a ramp value above this is ink
constexpr int32_t kStrictMode = 5;
constexpr int32_t kUndarkenedThreshold = 10;
constexpr uint8_t kGrayPageMode = 2;
constexpr uint8_t kWhite = 255;
constexpr uint8_t kBlack = 0;

struct Vec3 {
    int32_t r, g, b;
};

int32_t Dot(const Vec3& a, const Vec3& b)
{
    return a.r * b.r + a.g * b.g + a.b * b.b;
}

struct Plane {
    Vec3 normal;
    int32_t offset;
};

// The plane through the paper colour containing the line to the drop
// colour, its normal toward the keep colour. A keep colour on that line
// leaves a zero normal: every pixel then lies on the plane.
Plane PlaneOf(const Vec3& slot, const Vec3& paper, const Vec3& keep)
{
    const double k[3] = {double(keep.r - paper.r), double(keep.g - paper.g),
                         double(keep.b - paper.b)};
    const double d[3] = {double(slot.r - paper.r), double(slot.g - paper.g),
                         double(slot.b - paper.b)};
    const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const double kd = k[0] * d[0] + k[1] * d[1] + k[2] * d[2];
    // A slot at the paper colour spans no line: nothing to project away.
    const double along = dd > 0 ? kd / dd : 0.0;
    double v[3];
    for (int c = 0; c < 3; ++c)
        v[c] = k[c] - along * d[c];
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // Parallel vectors are found exactly: rounding must not turn a zero
    // normal into a noisy one.
    const Vec3 kv{keep.r - paper.r, keep.g - paper.g, keep.b - paper.b};
    const Vec3 dv{slot.r - paper.r, slot.g - paper.g, slot.b - paper.b};
    const bool parallel = dd > 0 && kv.g * dv.b == kv.b * dv.g && kv.b * dv.r == kv.r * dv.b &&
                          kv.r * dv.g == kv.g * dv.r;
    Plane plane{{0, 0, 0}, 0};
    if (length > 0 && !parallel) {
        plane.normal = {static_cast<int32_t>(std::trunc(kNormalScale * v[0] / length)),
                        static_cast<int32_t>(std::trunc(kNormalScale * v[1] / length)),
                        static_cast<int32_t>(std::trunc(kNormalScale * v[2] / length))};
    }
    plane.offset = Dot(plane.normal, paper);
    return plane;
}

// Removes the entries equal to the paper colour; the kept count.
int32_t CompactColours(ACDColor* colours, int32_t count, const Vec3& paper)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        const ACDColor& c = colours[i];
        if (c.byR == paper.r && c.byG == paper.g && c.byB == paper.b)
            continue;
        colours[kept++] = c;
    }
    return kept;
}

// Planes from the six slots: absent slots (black) after the last present
// one are left out unless a gap makes them stand for black.
int32_t PlaneCount(const std::array<Vec3, kDropColourSlots>& slots)
{
    int32_t last = 0;  // index of the last present slot from 2 on
    for (int32_t i = 1; i < kDropColourSlots; ++i) {
        const bool present = slots[i].r != 0 || slots[i].g != 0 || slots[i].b != 0;
        if (present) {
            if (last != i - 1)
                return kDropColourSlots;
            last = i;
        }
    }
    return last + 1;
}

struct Cuts {
    int32_t low;
    int32_t high;
};

// The ramp's ends read off the distance histogram.
Cuts CutsOf(const std::array<int32_t, kDistanceBins>& hist, int64_t pixels, int32_t cap)
{
    const int64_t bottomLimit =
        pixels > 0 ? static_cast<int64_t>(std::trunc(kBottomShare * double(pixels))) : 0;
    const int64_t topLimit =
        pixels > 0 ? static_cast<int64_t>(std::trunc(kTopShare * double(pixels))) : 0;
    const int32_t bins = cap <= kByteBins - 1 ? kByteBins : cap;
    const int32_t valleyLimit = cap <= kByteBins - 1 ? kByteValleyLimit : cap - kCapMargin;
    const int32_t top = bins - 1;

    int64_t topSum = 0, bottomSum = 0;
    bool highFound = false, bottomPassed = false, valleyFound = false;
    int32_t high = 0, valley = 0;
    for (int32_t j = 0; j < bins; ++j) {
        if (!highFound) {
            topSum += hist[top - j];
            if (topSum > topLimit) {
                high = top - j;
                highFound = true;
            }
        }
        if (!bottomPassed) {
            bottomSum += hist[j];
            bottomPassed = bottomSum > bottomLimit;
        }
        if (!valleyFound && j >= 3 && j < valleyLimit) {
            const int32_t* h = &hist[j];
            const bool fallingIn = h[-3] > h[-2] && h[-2] > h[-1] && h[-1] > h[0];
            const bool fallingOn = h[0] > h[1] && h[1] > h[2] && h[2] > h[3] &&
                                   h[0] - h[1] <= kValleyMaxStep && h[1] - h[2] <= kValleyMaxStep &&
                                   h[2] - h[3] <= kValleyMaxStep;
            if (fallingIn && ((bottomPassed && h[1] >= h[0]) || fallingOn)) {
                valley = j;
                valleyFound = true;
            }
        }
        if (highFound && bottomPassed && valleyFound)
            break;
    }
    Cuts cuts{valley <= (high >> 1) ? valley : kDefaultLowCut, high};
    if (cuts.high == cap)
        cuts.high = cap - kCapMargin;
    return cuts;
}

// Grey of one distance; hiCut at or below lowCut maps by a step.
struct Ramp {
    Cuts cuts;
    int32_t slope;  // 255 / (hiCut - lowCut) x 1024

    explicit Ramp(const Cuts& c) : cuts(c), slope(0)
    {
        if (c.high > c.low)
            slope = static_cast<int32_t>(std::trunc(255.0 / (c.high - c.low) * kNormalScale));
    }
    // The ramp value between the cuts.
    int32_t Rise(int32_t d) const { return ((d - cuts.low) * slope) >> kNormalShift; }
    uint8_t Gray(int32_t d) const
    {
        if (d >= cuts.high)
            return kBlack;
        if (d <= cuts.low)
            return kWhite;
        return static_cast<uint8_t>(kWhite - Rise(d));
    }
    // lMode 5 on the binarising road: ink wins close calls.
    uint8_t Strict(int32_t d, uint8_t label, bool labelled) const
    {
        if (labelled || d >= cuts.high)
            return kBlack;
        if (d <= cuts.low)
            return kWhite;
        const int32_t r = Rise(d);
        if (r > kStrictRampLimit)
            return kBlack;
        if (r == 0)
            return kWhite;
        return label != 0 ? kBlack : kWhite;
    }
};

// The distance histogram, counted in four tables so that runs of equal
// distances (paper) do not wait on one counter.
std::array<int32_t, kDistanceBins> HistogramOf(const uint16_t* map, int64_t pixels)
{
    std::array<std::array<int32_t, kDistanceBins>, 4> part{};
    int64_t p = 0;
    for (; p + 4 <= pixels; p += 4) {
        ++part[0][map[p]];
        ++part[1][map[p + 1]];
        ++part[2][map[p + 2]];
        ++part[3][map[p + 3]];
    }
    for (; p < pixels; ++p)
        ++part[0][map[p]];
    std::array<int32_t, kDistanceBins> hist{};
    for (int32_t d = 0; d < kDistanceBins; ++d)
        hist[d] = part[0][d] + part[1][d] + part[2][d] + part[3][d];
    return hist;
}

// The ramp read once per distance: a map entry is at most the cap.
struct RampTable {
    std::array<uint8_t, kDistanceBins> gray{};
    // lMode 5 for unlabelled pixels, by whether the mask byte is non-zero.
    std::array<uint8_t, kDistanceBins> strictMarked{}, strictUnmarked{};

    RampTable(const Ramp& ramp, int32_t cap)
    {
        for (int32_t d = 0; d <= cap && d < kDistanceBins; ++d) {
            gray[d] = ramp.Gray(d);
            strictMarked[d] = ramp.Strict(d, 1, false);
            strictUnmarked[d] = ramp.Strict(d, 0, false);
        }
    }
    uint8_t Strict(uint16_t d, uint8_t label, bool labelled) const
    {
        if (labelled)
            return kBlack;
        return label != 0 ? strictMarked[d] : strictUnmarked[d];
    }
};

void Darken(uint8_t* out, int64_t pixels, const NIDATA* pNi, int32_t sensitivity)
{
    if (pNi->OutImage.Gray.DropThreshold == kUndarkenedThreshold)
        return;
    const int32_t step = 2 * sensitivity + 1;
    for (int64_t i = 0; i < pixels; ++i)
        if (out[i] != kWhite && out[i] > step)
            out[i] = static_cast<uint8_t>(out[i] - step);
}

}  // namespace

int32_t DoDropColor(const uint8_t* pSrc, int32_t lWidth, int32_t lHeight, uint16_t usR,
                    int32_t lMode, const uint8_t* pMask, int32_t lMaskValue, ACDColor* pColor,
                    int32_t lColorCount, int32_t BackGround_R, int32_t BackGround_G,
                    int32_t BackGround_B, int32_t Keep_R, int32_t Keep_G, int32_t Keep_B,
                    int32_t lSensitivity, uint8_t** ppOut, uint32_t* /*pOutWidth*/,
                    uint32_t* /*pOutHeight*/, NIDATA* pNi, LF_STATUS* pStatus)
{
    MDBG(kLogLevel, "", "", "[%s:%d] %s in: \n", kUnit, __LINE__, kFunction);
    MDBG(kLogLevel, "", "", "[%s:%d] %s in: Keep_R=%d , Keep_G=%d, Keep_B=%d \n", kUnit, __LINE__,
         kFunction, Keep_R, Keep_G, Keep_B);
    MDBG(kLogLevel, "", "", "[%s:%d] %s in: BackGround_R=%d , BackGround_G=%d, BackGround_B=%d \n",
         kUnit, __LINE__, kFunction, BackGround_R, BackGround_G, BackGround_B);
    if (lColorCount < 1 || lColorCount > kDropColourSlots)
        return ERR_NOTSUPPORT;

    const int64_t pixels =
        lWidth > 0 && lHeight > 0 ? int64_t{lWidth} * int64_t{lHeight} : int64_t{0};
    // Every entry of the map is written before it is read: no clearing.
    auto* map = static_cast<uint16_t*>(
        LFAllocateSize(nullptr, std::max<uint64_t>(uint64_t(pixels) * sizeof(uint16_t), 1), 0));
    if (map == nullptr)
        return ERR_LOWMEMORY;

    const Vec3 paper{BackGround_R, BackGround_G, BackGround_B};
    const Vec3 keep{Keep_R, Keep_G, Keep_B};
    const int32_t kept = CompactColours(pColor, lColorCount, paper);
    if (kept == 0) {
        FreeMemory(map);
        return 1;
    }

    std::array<Vec3, kDropColourSlots> slots{};
    for (int32_t i = 0; i < kept; ++i)
        slots[i] = {pColor[i].byR, pColor[i].byG, pColor[i].byB};
    const int32_t planeCount = PlaneCount(slots);
    std::array<Plane, kDropColourSlots> planes{};
    int32_t cap = kLargestCap + 1;
    for (int32_t i = 0; i < planeCount; ++i) {
        planes[i] = PlaneOf(slots[i], paper, keep);
        cap = std::min(cap, std::abs(planes[i].offset >> kNormalShift));
    }
    if (cap > kLargestCap)
        cap = kLargestCap;

    dropout::DistancePlanes distancePlanes{};
    distancePlanes.count = planeCount;
    distancePlanes.cap = cap;
    for (int32_t i = 0; i < planeCount; ++i)
        distancePlanes.plane[i] = {planes[i].normal.r, planes[i].normal.g, planes[i].normal.b,
                                   planes[i].offset};
    dropout::acdDistances(pSrc, pixels, distancePlanes, map);
    const std::array<int32_t, kDistanceBins> hist = HistogramOf(map, pixels);

    const Ramp ramp(CutsOf(hist, pixels, cap));
    const RampTable table(ramp, cap);
    pNi->OutImage.Gray.Mode = kGrayPageMode;
    const auto labelled = [&](int64_t p) { return pMask != nullptr && pMask[p] == lMaskValue; };
    const auto common = [&](int64_t p) {
        return labelled(p) ? pSrc[3 * p + 1] : table.gray[map[p]];
    };
    const bool grayOut = pNi->OutImage.OutMode == kOutModeGray;
    const bool strict = lMode == kStrictMode;

    if (grayOut) {
        if (!strict)
            MDBG(kLogLevel, "", "", "[%s:%d] %s in: \n", kUnit, __LINE__, "9");
        uint8_t* out = *ppOut;
        for (int64_t p = 0; p < pixels; ++p)
            out[p] = common(p);
        Darken(out, pixels, pNi, lSensitivity);
        FreeMemory(map);
        return 0;
    }

    if (!strict) {
        MDBG(kLogLevel, "", "", "[%s:%d] %s in: \n", kUnit, __LINE__, "9");
        if (pMask == nullptr)
            MDBG(kLogLevel, "", "", "[%s:%d] %s in: \n", kUnit, __LINE__, "9-1");
    }
    // Written whole below: no clearing.
    auto* work =
        static_cast<uint8_t*>(LFAllocateSize(nullptr, std::max<uint64_t>(uint64_t(pixels), 1), 0));
    if (work == nullptr) {
        FreeMemory(map);
        return ERR_LOWMEMORY;
    }
    for (int64_t p = 0; p < pixels; ++p) {
        // Without a mask no pixel carries a label.
        work[p] =
            strict ? table.Strict(map[p], pMask != nullptr ? pMask[p] : 0, labelled(p)) : common(p);
    }
    if (!strict)
        MDBG_IMG(work, lWidth, lHeight, LF_DUMP_GRAY, usR, "ACD_test.tif");
    DescribeGrayWorkPage(pNi, lWidth);
    const bool stepLogs = !strict && pMask == nullptr;
    if (stepLogs)
        MDBG(kLogLevel, "", "", "[%s:%d] %s in: \n", kUnit, __LINE__, "9-2");
    DoScanEye(*ppOut, work, pNi, static_cast<int32_t>(pNi->InImage.Line), pStatus);
    if (stepLogs)
        MDBG(kLogLevel, "", "", "[%s:%d] %s in: \n", kUnit, __LINE__, "9-3");
    FreeMemory(work);
    FreeMemory(map);
    return 0;
}

int32_t CompareDropImage(const uint8_t* pA, int32_t lWidth, int32_t lHeight, const uint8_t* pB,
                         uint8_t** ppOut, LF_STATUS* /*pStatus*/)
{
    const int64_t pixels =
        lWidth > 0 && lHeight > 0 ? int64_t{lWidth} * int64_t{lHeight} : int64_t{0};
    uint8_t* out = *ppOut;
    for (int64_t p = 0; p < pixels; ++p) {
        const uint8_t a = pA[p], b = pB[p];
        out[p] = a > kDroppedLevel || b > kDroppedLevel ? kWhite : std::max(a, b);
    }
    return 0;
}
