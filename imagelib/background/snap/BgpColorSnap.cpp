// BgpColorSnap - bgpColorSnap (contract and method in BgpColorSnap.h).
//
// Each output row starts as the source row. A row that maps to the same
// 150-dpi row as the one above repeats that row's snapped pixels (those
// that are background here; BgpSnapRows, with an AVX2 path); any other row
// is decided afresh, one decision for each run of pixels in one 150-dpi
// column, which its pixels repeat up to the first foreground pixel. A
// decision depends only on the sample's bytes, the label and the border,
// so each distinct one is made once per call and remembered.
#include "background/snap/BgpColorSnap.h"

#include "background/common/BgpColorSpace.h"
#include "background/common/BgpCommon.h"
#include "background/snap/BgpSnapRows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kUnit = "BGPColorSnap";

constexpr int32_t kLastRecord = kBgpRecordArraySize - 1;
constexpr int32_t kFullRatio = 100;
// The hue ratio's distance from 100 when C2 is 0.
constexpr int32_t kNoRatioDistance = kBgpNoRatio - kFullRatio;
// A labelled pixel starts from its colour with 80 % of the distance
// limit (x 52429 / 65536) and a ratio gap of 0.8 R + 3.2.
constexpr int64_t kLabelledShare = 52429;
constexpr int64_t kLabelledRatioOffset = 209716;
constexpr int32_t kShareShift = 16;
// An unlabelled pixel's ratio gap starts this far above R.
constexpr int32_t kUnlabelledRatioReach = 4;
// How far a chromatic record's LCC distance may exceed the best so far.
constexpr int32_t kChromaticReach = 4;
// The background tolerance at which the hue-ratio tolerance is ratioBase.
constexpr int32_t kRatioPivot = 17;
constexpr BgpTolerance kNoTolerance = {0, 0, 0};

// The classes of pixels and records: kBgpUnclassified (weak),
// kBgpChromatic, kBgpNeutral.
struct Sample {
    int32_t l, c1, c2, hue, cls;
};

bool Within(int32_t v, int32_t low, int32_t high, int32_t reach)
{
    return low - reach <= v && v <= high + reach;
}

struct Rules {
    int32_t count;
    const BGPCOIRecord* records;
    int32_t ratioTolerance;  // R
    int32_t middle, chromaHigh, chromaLow;
    int32_t distanceBase;
    BgpTolerance inner, border;
};

Sample ColourSample(const uint8_t* p, const Rules& rules)
{
    Sample s;
    bgpConvertRGBToLCC_INT(p[0], p[1], p[2], &s.l, &s.c1, &s.c2);
    s.hue = s.c2 != 0 ? kFullRatio * s.c1 / s.c2 : kBgpNoRatio;
    const int32_t d = s.c2 != 0 ? std::abs(s.hue - kFullRatio) : kNoRatioDistance;
    const int32_t e1 = bgpChromaDeviation(s.c1), e2 = bgpChromaDeviation(s.c2);
    if (((e1 >= rules.middle || e2 >= rules.middle) && d >= rules.middle) ||
        (e1 >= rules.chromaHigh && e2 >= rules.chromaHigh))
        s.cls = kBgpChromatic;
    else if (e1 <= rules.chromaLow && e2 <= rules.chromaLow && d <= rules.chromaLow)
        s.cls = kBgpNeutral;
    else
        s.cls = kBgpUnclassified;
    return s;
}

// The record a grey level takes, or 0.
int32_t GreyChoice(int32_t g, int32_t label, const BgpTolerance& t, const Rules& rules)
{
    int32_t candidate = label;
    int32_t limit = label > 0
                        ? static_cast<int32_t>(rules.distanceBase * kLabelledShare >> kShareShift)
                        : rules.distanceBase;
    for (int32_t i = 1; i <= rules.count; ++i) {
        const int32_t d = std::abs(g - rules.records[i].lL);
        if (d < limit) {
            limit = d;
            candidate = i;
        }
    }
    if (candidate > 0 &&
        Within(g, rules.records[candidate].lLMin, rules.records[candidate].lLMax, t.l))
        return candidate;
    return 0;
}

// The record a colour sample takes, or 0.
int32_t ColourChoice(const Sample& s, int32_t label, const BgpTolerance& t, const Rules& rules)
{
    const int32_t start = rules.distanceBase + rules.border.c1 + rules.border.c2;
    const int32_t ratio = rules.ratioTolerance;
    int32_t candidate = 0, best = start, gap = ratio + kUnlabelledRatioReach;
    BgpTolerance tolerance = kNoTolerance;
    if (label > 0) {
        candidate = label;
        best = static_cast<int32_t>(start * kLabelledShare >> kShareShift);
        gap = static_cast<int32_t>((ratio * kLabelledShare + kLabelledRatioOffset) >> kShareShift);
        tolerance = t;
    }
    bool typed = false;
    for (int32_t i = 1; i <= rules.count; ++i) {
        const BGPCOIRecord& r = rules.records[i];
        const int32_t a = std::abs(s.l - r.lL) + std::abs(s.c1 - r.lC1) + std::abs(s.c2 - r.lC2);
        const int32_t gapHere = std::abs(s.hue - r.lHueRatio);
        if (r.lType == kBgpChromatic && s.cls == kBgpChromatic) {
            if (gapHere <= ratio && Within(s.c1, r.lC1Min, r.lC1Max, 0) &&
                Within(s.c2, r.lC2Min, r.lC2Max, 0) && a < best + kChromaticReach) {
                best = std::min(a, best);
                gap = std::min(gap, gapHere);
                candidate = i;
                tolerance = t;
                typed = true;
            }
            continue;
        }
        if (r.lType == kBgpNeutral && s.cls == kBgpNeutral) {
            if (a < best + t.l && Within(s.l, r.lLMin, r.lLMax, t.l)) {
                best = std::min(a, best);
                gap = std::min(gap, gapHere);
                candidate = i;
                tolerance = rules.border;
                typed = true;
            }
            continue;
        }
        if (typed)
            continue;
        if (r.lType == kBgpUnclassified && s.cls == kBgpUnclassified && a < best &&
            gapHere <= ratio) {
            candidate = i;
            tolerance = t;
            best = a;
            gap = std::min(gap, gapHere);
        } else if (a < best + rules.inner.l &&
                   (label == 0 || s.cls == kBgpUnclassified || r.lType == kBgpUnclassified)) {
            const int32_t nearer = std::min(a, best);
            if (r.lType + s.cls == kBgpNeutral && gapHere <= rules.chromaLow) {
                candidate = i;
                tolerance = kNoTolerance;
                best = nearer;
                gap = std::min(gap, gapHere);
            } else if ((s.cls == kBgpChromatic || r.lType == s.cls) && gapHere <= gap) {
                candidate = i;
                best = nearer;
                gap = gapHere;
                tolerance = r.lType == s.cls ? t : kNoTolerance;
            }
        }
    }
    if (candidate == 0)
        return 0;
    const BGPCOIRecord& r = rules.records[candidate];
    if (Within(s.l, r.lLMin, r.lLMax, tolerance.l) &&
        Within(s.c1, r.lC1Min, r.lC1Max, tolerance.c1) &&
        Within(s.c2, r.lC2Min, r.lC2Max, tolerance.c2) && std::abs(s.hue - r.lHueRatio) <= ratio)
        return candidate;
    return 0;
}

uint8_t Byte(int32_t v)
{
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

// The record a 150-dpi sample takes is a function of its bytes, the
// pixel's label and whether it lies near the border: each such decision is
// made once per call and remembered, grey levels in a full table, colours
// in a direct-mapped cache of kColourSlots keys.
constexpr int32_t kColourSlotBits = 12;
constexpr uint32_t kKnown = 0x80000000u;

class Decisions {
public:
    Decisions(const Rules& rules, uint32_t* colourSlots) : rules_(rules), slots_(colourSlots)
    {
        std::memset(grey_, -1, sizeof grey_);
        std::memset(slots_, 0, 2 * sizeof(uint32_t) << kColourSlotBits);
    }

    int32_t Grey(const uint8_t* sample, int32_t label, bool border)
    {
        int8_t& known = grey_[border][label][sample[0]];
        if (known < 0)
            known = static_cast<int8_t>(
                GreyChoice(sample[0], label, border ? rules_.border : rules_.inner, rules_));
        return known;
    }

    int32_t Colour(const uint8_t* sample, int32_t label, bool border)
    {
        const uint32_t key = kKnown | uint32_t(sample[0]) << 16 | uint32_t(sample[1]) << 8 |
                             sample[2] | uint32_t(label) << 24 | uint32_t(border) << 30;
        uint32_t* slot = slots_ + 2 * ((key * 2654435761u) >> (32 - kColourSlotBits));
        if (slot[0] != key) {
            slot[0] = key;
            slot[1] = uint32_t(ColourChoice(ColourSample(sample, rules_), label,
                                            border ? rules_.border : rules_.inner, rules_));
        }
        return int32_t(slot[1]);
    }

private:
    const Rules& rules_;
    int8_t grey_[2][kBgpMaxColours + 1][256];
    uint32_t* slots_;
};

// What a row decided afresh needs besides its pixels.
struct FreshRow {
    const uint8_t* mask;    // the page mask's value for each pixel
    const uint8_t* plane;   // the row's 150-dpi samples
    const uint8_t* labels;  // the row's 50-dpi labels
    const BgpPositionTable& col150;
    const BgpPositionTable& col50;
    const int32_t* runs;  // first columns of the runs of one 150-dpi column, then width
    int32_t runCount;
    bool borderRow;
    int64_t borderX;  // clamped to -1 .. width + 1
};

// Each run of pixels in one 150-dpi column is decided at its first pixel;
// the pixels after it repeat that decision up to the first foreground
// pixel, and the rest of the run keeps its source.
template <int Channels>
void DecideRow(const FreshRow& row, const Rules& rules, Decisions& decisions, uint8_t* marks,
               uint8_t* out, int32_t width)
{
    for (int32_t r = 0; r < row.runCount; ++r) {
        const int32_t first = row.runs[r], end = row.runs[r + 1];
        int32_t x = first;
        if (row.mask[first] != 0) {
            const bool border =
                row.borderRow || first < row.borderX || first >= width - row.borderX;
            // A label names a colour only while it is one of the records.
            int32_t label = row.labels[row.col50[first]];
            if (label > rules.count || label > kBgpMaxColours)
                label = 0;
            const uint8_t* sample = row.plane + int64_t{row.col150[first]} * Channels;
            const int32_t i = Channels == 1 ? decisions.Grey(sample, label, border)
                                            : decisions.Colour(sample, label, border);
            if (i != 0) {
                const BGPCOIRecord& record = rules.records[i];
                const uint8_t colour[3] = {Byte(record.lR), Byte(record.lG), Byte(record.lB)};
                for (; x < end && row.mask[x] != 0; ++x) {
                    std::memcpy(out + int64_t{x} * Channels, colour, Channels);
                    marks[x] = 1;
                }
            }
        }
        for (; x < end; ++x)
            marks[x] = 0;
    }
}

}  // namespace

int32_t bgpColorSnap(int32_t count, const BGPCOIRecord* pRecords, int32_t bits, int32_t channels,
                     const uint8_t* pSrc, uint8_t* pDst, int32_t width, int32_t height,
                     int32_t srcStride, int32_t dstStride, int32_t xRes, int32_t yRes,
                     const uint8_t* pPlane150, int32_t width150, int32_t height150,
                     int32_t stride150, int32_t res150, const uint8_t* pPageMask, int32_t maskWidth,
                     int32_t maskHeight, int32_t maskStride, int32_t maskRes,
                     const uint8_t* pLabelMask, int32_t width50, int32_t height50, int32_t stride50,
                     int32_t res50, double borderInches, int32_t chromaHigh, int32_t chromaLow,
                     int32_t backgroundTolerance, BgpTolerance innerTolerance,
                     BgpTolerance borderTolerance, int32_t distanceBase, int32_t ratioBase)
{
    const BgpLog log(kUnit, __func__, kBgpStepLevel, __LINE__);
    if (count <= 0)
        return log.Return(__LINE__, kBgpOk);
    const int64_t rowBytes = int64_t{width} * channels;
    if (pRecords == nullptr || pSrc == nullptr || pDst == nullptr || pPlane150 == nullptr ||
        pPageMask == nullptr || pLabelMask == nullptr || bits != 8 ||
        (channels != 1 && channels != 3) || count > kLastRecord || width < 1 || height < 1 ||
        srcStride < rowBytes || dstStride < rowBytes || xRes < 1 || yRes < 1 || width150 < 1 ||
        height150 < 1 || stride150 < int64_t{width150} * channels || res150 < 1 || maskWidth < 1 ||
        maskHeight < 1 || maskStride < maskWidth || maskRes < 1 || width50 < 1 || height50 < 1 ||
        stride50 < width50 || res50 < 1 || !std::isfinite(borderInches))
        return log.WrongParameters(__LINE__);

    // Page columns and rows into the 150-dpi plane, the mask and the labels.
    BgpPositionTable col150, row150, colMask, rowMask, col50, row50;
    const struct {
        BgpPositionTable& table;
        int32_t dstRes, srcRes, count, srcLength;
    } builds[] = {
        {col150, xRes, res150, width, width150},    {row150, yRes, res150, height, height150},
        {colMask, xRes, maskRes, width, maskWidth}, {rowMask, yRes, maskRes, height, maskHeight},
        {col50, xRes, res50, width, width50},       {row50, yRes, res50, height, height50}};
    for (const auto& b : builds) {
        const int32_t result =
            bgpBuildPositions(log, __LINE__, b.table, b.dstRes, b.srcRes, b.count, b.srcLength);
        if (result != kBgpOk)
            return result;
    }
    // The snapped marks, then the row's page-mask values.
    BgpBlock<uint8_t> snapped{2 * uint64_t(width)};
    if (!snapped)
        return log.NoMemory(__LINE__, snapped.bytes());
    BgpBlock<int32_t> runs{uint64_t(width) + 1};
    if (!runs)
        return log.NoMemory(__LINE__, runs.bytes());
    BgpBlock<uint32_t> colourSlots{uint64_t{2} << kColourSlotBits};
    if (!colourSlots)
        return log.NoMemory(__LINE__, colourSlots.bytes());

    Rules rules;
    rules.count = count;
    rules.records = pRecords;
    rules.ratioTolerance = std::max(ratioBase + (kRatioPivot - backgroundTolerance) / 3, 0);
    rules.middle = (chromaHigh + chromaLow) / 2;
    rules.chromaHigh = chromaHigh;
    rules.chromaLow = chromaLow;
    rules.distanceBase = distanceBase;
    rules.inner = innerTolerance;
    rules.border = borderTolerance;
    const double borderX = std::trunc(xRes * borderInches + 0.5);
    const double borderY = std::trunc(yRes * borderInches + 0.5);
    Decisions decisions(rules, colourSlots.get());
    int32_t runCount = 0;
    for (int32_t x = 0; x < width; ++x)
        if (x == 0 || col150[x] != col150[x - 1])
            runs.get()[runCount++] = x;
    runs.get()[runCount] = width;

    uint8_t* marks = snapped.get();
    uint8_t* pixelMask = marks + width;
    std::memset(marks, 0, size_t(width));
    bool maskByPixel = true;  // the mask has the page's columns
    for (int32_t x = 0; x < width && maskByPixel; ++x)
        maskByPixel = colMask[x] == x;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = pSrc + int64_t{y} * srcStride;
        uint8_t* out = pDst + int64_t{y} * dstStride;
        const uint8_t* mask = pPageMask + int64_t{rowMask[y]} * maskStride;
        if (out != src)
            std::memmove(out, src, size_t(rowBytes));
        if (!maskByPixel) {
            for (int32_t x = 0; x < width; ++x)
                pixelMask[x] = mask[colMask[x]];
            mask = pixelMask;
        }

        if (y > 0 && row150[y] == row150[y - 1]) {
            bgpSnapRepeatRow(mask, marks, out, out - dstStride, width, channels);
            continue;
        }

        const FreshRow row = {mask,
                              pPlane150 + int64_t{row150[y]} * stride150,
                              pLabelMask + int64_t{row50[y]} * stride50,
                              col150,
                              col50,
                              runs.get(),
                              runCount,
                              y < borderY || y >= height - borderY,
                              static_cast<int64_t>(std::clamp(borderX, -1.0, width + 1.0))};
        if (channels == 1)
            DecideRow<1>(row, rules, decisions, marks, out, width);
        else
            DecideRow<3>(row, rules, decisions, marks, out, width);
    }
    return log.Return(__LINE__, kBgpOk);
}
