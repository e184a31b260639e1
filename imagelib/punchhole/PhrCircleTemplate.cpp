// PhrCircleTemplate - see the header for the index and the method.
#include "punchhole/PhrCircleTemplate.h"

#include "lumenforge.h"

#include <cmath>

namespace {

// Converts the whole-degree index k into radians for std::cos and std::sin.
constexpr double kRadiansPerDegree = 0.017453292519943295;

// Its counts are 0 and its pointers null. PhrTemplateOf hands it out for radii without a template,
// so both sums return 0 for them.
const PHRCircleTemplate kEmptyTemplate{};

// Returns an uninitialised array of count elements from the library allocator. The caller checks
// it for null.
template <typename T>
T* TemplateArray(int32_t count)
{
    return static_cast<T*>(AllocateMemory(nullptr, static_cast<uint32_t>(count) * sizeof(T), 0));
}

// Counts with the same strict test and the same bounds as FillCircleTemplate, so the disc arrays
// it sizes are filled exactly. Radius 2 gives 9: the centre, four neighbours and four diagonals (1
// + 1 = 2 < 4), but not (±2, 0), since 4 is not below 4. Radius 0 or below gives 0.
int32_t DiscCount(int32_t radius)
{
    int32_t count = 0;
    for (int32_t dy = -radius; dy <= radius; ++dy)
        for (int32_t dx = -radius; dx <= radius; ++dx)
            count += dx * dx + dy * dy < radius * radius ? 1 : 0;
    return count;
}

// Sums map values at the given points around (x, y): by offsets when the
// points' radius keeps them inside the image, else point by point.
int32_t SumPoints(const int32_t* offsets, const PHRPoint* points, int32_t first, int32_t last,
                  int32_t step, int32_t radius, const uint8_t* map, int32_t w, int32_t h, int32_t x,
                  int32_t y)
{
    int32_t sum = 0;
    // The ring check also bounds the disc, since every disc point has |dx| and |dy| below radius.
    // The offsets only land on the right pixels when w equals the rowLength the template was built
    // with.
    if (PhrRingInside(radius, x, y, w, h)) {
        const uint8_t* centre = map + static_cast<int64_t>(y) * w + x;
        for (int32_t m = first; m <= last; m += step)
            sum += centre[offsets[m]];
        return sum;
    }
    // Each point is bounds-checked on its own, so a centre near an edge still sums the part of the
    // ring or disc that lies inside the image.
    for (int32_t m = first; m <= last; m += step) {
        const int32_t px = x + points[m].x, py = y + points[m].y;
        if (px >= 0 && px < w && py >= 0 && py < h)
            sum += map[static_cast<int64_t>(py) * w + px];
    }
    return sum;
}

// Writes the ring and the disc of a radius into the template's arrays
// (the disc's sized by DiscCount) and sets the counts.
void FillCircleTemplate(PHRCircleTemplate* tpl, int32_t radius, int32_t rowLength,
                        const PhrAngleTable& angles)
{
    // Example with radius 10 and row length 1000: m = 45 has cosine and sine 724, so x = y = 7240
    // >> 10 = 7. m = 135 has cosine -724, so x = -7240 >> 10 = -8, and the offset is 7 x 1000 - 8
    // = 6992.
    for (int32_t m = 0; m < kPhrRingPoints; ++m) {
        // Arithmetic shifts: negative coordinates round down.
        const int32_t x = (radius * angles.cosine[m]) >> 10;
        const int32_t y = (radius * angles.sine[m]) >> 10;
        tpl->ringPoints[m] = PHRPoint{x, y};
        tpl->ringOffsets[m] = y * rowLength + x;
    }
    tpl->ringCount = kPhrRingPoints;
    // n walks the same rows, in the same order, with the same test as DiscCount. It therefore ends
    // equal to the length of the disc arrays.
    int32_t n = 0;
    for (int32_t dy = -radius; dy <= radius; ++dy) {
        for (int32_t dx = -radius; dx <= radius; ++dx) {
            if (dx * dx + dy * dy < radius * radius) {
                tpl->discPoints[n] = PHRPoint{dx, dy};
                tpl->discOffsets[n] = dy * rowLength + dx;
                ++n;
            }
        }
    }
    tpl->discCount = n;
}

}  // namespace

PhrAngleTable PhrMakeAngleTable()
{
    PhrAngleTable table{};
    for (int32_t k = 0; k < kPhrRingPoints; ++k) {
        // static_cast truncates toward zero: k = 45 gives 0.7071... x 1024 = 724.07, which is
        // stored as 724.
        const double angle = k * kRadiansPerDegree;
        table.cosine[k] = static_cast<int32_t>(std::cos(angle) * 1024.0);
        table.sine[k] = static_cast<int32_t>(std::sin(angle) * 1024.0);
    }
    return table;
}

int PhrBuildCircleTemplate(PHRCircleTemplate* tpl, int32_t radius, int32_t rowLength,
                           const PhrAngleTable& angles)
{
    *tpl = PHRCircleTemplate{};
    // *tpl was emptied first and is overwritten with built only once every array exists, so a
    // failure leaves it empty. Radius 0 has no disc points, so its disc arrays are never requested
    // and stay null.
    const int32_t discCount = DiscCount(radius);
    PHRCircleTemplate built{};
    built.ringOffsets = TemplateArray<int32_t>(kPhrRingPoints);
    built.ringPoints = TemplateArray<PHRPoint>(kPhrRingPoints);
    if (discCount > 0) {
        built.discOffsets = TemplateArray<int32_t>(discCount);
        built.discPoints = TemplateArray<PHRPoint>(discCount);
    }
    if (built.ringOffsets == nullptr || built.ringPoints == nullptr ||
        (discCount > 0 && (built.discOffsets == nullptr || built.discPoints == nullptr))) {
        // Frees whichever arrays were obtained before the failure.
        PhrReleaseCircleTemplate(&built);
        return ERR_LOWMEMORY;
    }
    FillCircleTemplate(&built, radius, rowLength, angles);
    *tpl = built;
    return 0;
}

void PhrReleaseCircleTemplate(PHRCircleTemplate* tpl)
{
    // Each array is freed on its own, so this suits templates from PhrBuildCircleTemplate. Entries
    // from PhrBuildCircleTemplates share one block.
    FreeMemory(tpl->ringOffsets);
    FreeMemory(tpl->ringPoints);
    FreeMemory(tpl->discOffsets);
    FreeMemory(tpl->discPoints);
    *tpl = PHRCircleTemplate{};
}

int PhrBuildCircleTemplates(PHRCircleTemplate templates[kPhrTemplateCount], int32_t rowLength)
{
    // Everything is reset before allocating, so an early ERR_LOWMEMORY leaves every entry empty,
    // and entries 0..9 keep these zeroed values.
    for (int32_t r = 0; r < kPhrTemplateCount; ++r)
        templates[r] = PHRCircleTemplate{};
    // All the arrays in one block: a page-sized block that the allocator
    // can keep for the next page, where seventy small ones would be mapped
    // afresh on every page. The first radius's ring offsets open the block.
    int32_t discCounts[kPhrTemplateCount] = {};
    // Every ring or disc point needs one int32_t offset and one PHRPoint, so the block holds
    // points times both sizes. Radius r contributes 360 + DiscCount(r) points.
    uint64_t points = 0;
    for (int32_t r = kPhrFirstTemplateRadius; r < kPhrTemplateCount; ++r) {
        discCounts[r] = DiscCount(r);
        points += uint64_t{kPhrRingPoints} + uint64_t(discCounts[r]);
    }
    // Each offset array is a whole number of int32_t. The PHRPoint array that follows therefore
    // stays aligned, provided PHRPoint needs no more alignment than int32_t.
    static_assert(alignof(PHRPoint) <= alignof(int32_t), "points follow offsets in the block");
    auto* block = static_cast<uint8_t*>(AllocateMemory(
        nullptr, static_cast<uint32_t>(points * (sizeof(int32_t) + sizeof(PHRPoint))), 0));
    if (block == nullptr)
        return ERR_LOWMEMORY;
    const PhrAngleTable angles = PhrMakeAngleTable();
    // Each radius's four arrays are cut from the block in order. The advances for a radius equal
    // its share of the total, so the last radius ends exactly at the block's end.
    for (int32_t r = kPhrFirstTemplateRadius; r < kPhrTemplateCount; ++r) {
        PHRCircleTemplate& tpl = templates[r];
        tpl.ringOffsets = reinterpret_cast<int32_t*>(block);
        block += kPhrRingPoints * sizeof(int32_t);
        tpl.ringPoints = reinterpret_cast<PHRPoint*>(block);
        block += kPhrRingPoints * sizeof(PHRPoint);
        tpl.discOffsets = reinterpret_cast<int32_t*>(block);
        block += size_t(discCounts[r]) * sizeof(int32_t);
        tpl.discPoints = reinterpret_cast<PHRPoint*>(block);
        block += size_t(discCounts[r]) * sizeof(PHRPoint);
        FillCircleTemplate(&tpl, r, rowLength, angles);
    }
    return 0;
}

void PhrReleaseCircleTemplates(PHRCircleTemplate templates[kPhrTemplateCount])
{
    // Entry kPhrFirstTemplateRadius's ring offsets are the block's start, so this single call
    // frees every built entry's arrays.
    FreeMemory(templates[kPhrFirstTemplateRadius].ringOffsets);
    for (int32_t r = 0; r < kPhrTemplateCount; ++r)
        templates[r] = PHRCircleTemplate{};
}

const PHRCircleTemplate& PhrTemplateOf(const PHRCircleTemplate* templates, int32_t radius)
{
    if (templates == nullptr || radius < kPhrFirstTemplateRadius || radius >= kPhrTemplateCount)
        return kEmptyTemplate;
    return templates[radius];
}

int32_t PhrRingSum(const PHRCircleTemplate* templates, int32_t r, int32_t first, int32_t last,
                   int32_t step, const uint8_t* map, int32_t w, int32_t h, int32_t x, int32_t y)
{
    const PHRCircleTemplate& tpl = PhrTemplateOf(templates, r);
    // Empty templates read as 0 without touching their null arrays.
    if (tpl.ringCount == 0)
        return 0;
    // first, last and step index the ring directly: for example, 0, 359, 2 sums the 180
    // even-degree points. The indices must stay within 0..359.
    return SumPoints(tpl.ringOffsets, tpl.ringPoints, first, last, step, r, map, w, h, x, y);
}

int32_t PhrDiscSum(const PHRCircleTemplate* templates, int32_t r, const uint8_t* map, int32_t w,
                   int32_t h, int32_t x, int32_t y)
{
    const PHRCircleTemplate& tpl = PhrTemplateOf(templates, r);
    if (tpl.discCount == 0)
        return 0;
    // Sums the whole disc, from index 0 up to discCount - 1 inclusive.
    return SumPoints(tpl.discOffsets, tpl.discPoints, 0, tpl.discCount - 1, 1, r, map, w, h, x, y);
}
