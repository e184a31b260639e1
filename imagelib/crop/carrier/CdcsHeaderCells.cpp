// Method: each row is read cell by cell along the tilted header; a cell's
// value is the brighter of two two-pixel means four lines apart, so a cell
// printed slightly off its row still shows. Long light stretches are
// margins or blank paper rather than pattern and count as 8 cells at most.
// The match slides both templates over the rows in both directions; the
// key cells weigh the light marks, forgiving a mark read one cell off.
#include "crop/carrier/CdcsHeaderCells.h"

#include "crop/records/CdcFixedPoint.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr CdcsTemplateRow MakeTemplate(std::initializer_list<int> light,
                                       std::initializer_list<int> either)
{
    CdcsTemplateRow row{};
    for (int k = 0; k < kCdcsHeaderCells; ++k)
        row[k] = -1;
    for (int k : light)
        row[k] = 1;
    for (int k : either)
        row[k] = 0;
    return row;
}

constexpr CdcsTemplateRow kTemplatesTypes12[2] = {
    MakeTemplate({6, 29, 52, 63, 64, 65, 66, 67}, {61, 62}),
    MakeTemplate({61}, {60, 62, 63}),
};
constexpr CdcsTemplateRow kTemplatesType5[2] = {
    MakeTemplate({6, 28, 50}, {0, 2, 10, 15, 65, 67}),
    MakeTemplate({13, 14, 17, 18, 19}, {0, 6, 12, 16, 61, 67}),
};

constexpr CdcsKeyCell kKeysTypes12[] = {{6, 0, 2},  {29, 0, 2}, {52, 0, 2}, {63, 0, 2},
                                        {64, 0, 2}, {65, 0, 1}, {66, 0, 1}, {67, 0, 1}};
constexpr CdcsKeyCell kKeysType5[] = {{6, 0, 2},  {28, 0, 2}, {50, 0, 2}, {14, 1, 2},
                                      {17, 1, 1}, {18, 1, 1}, {19, 1, 1}};

// Cells in a light stretch beyond this many are not pattern.
constexpr int32_t kLongRunCells = 8;
constexpr int32_t kShortestLongRun = 5;
// A dark cell this much darker than the last one marks an edge.
constexpr int32_t kDarkStep = 20;
constexpr int32_t kSecondLine = 4;  // the second line read below the first

}  // namespace

const CdcsCellFamily kCdcsFamilyTypes12 = {
    0.61, 28, {0.345, 0.69}, false, 8, 106, kTemplatesTypes12, kKeysTypes12, 8};
const CdcsCellFamily kCdcsFamilyType5 = {
    0.392, 24, {0.236, 0.472}, true, 10, 100, kTemplatesType5, kKeysType5, 7};

CdcsCellRows::CdcsCellRows(int32_t* block, int32_t count)
    : a_(block + kCdcsCellsBefore), b_(block + count + kCdcsCellsSpare + kCdcsCellsBefore),
      count_(count)
{
    std::memset(block, 0, Entries(count) * sizeof(int32_t));
}

namespace {

struct RowReader {
    const CDCInfo& info;
    const int32_t* offsets;
    bool aroundColumn;

    // The integer mean of the two pixels of a cell at column col, line y.
    int32_t Mean(int32_t col, int32_t y) const
    {
        const uint8_t* line = info.pSmpImage + int64_t{y} * info.nSmpWidthStep;
        const int32_t first = aroundColumn ? col - 1 : col;
        return (line[first] + line[col + 1]) / 2;
    }
    bool Readable(int32_t col) const
    {
        return col >= (aroundColumn ? 1 : 0) && col < info.SampleWidth - 1;
    }
};

}  // namespace

CdcsCellCounts cdcsReadCells(const CDCInfo& info, const CdcsTilt& tilt, const int32_t* offsets,
                             const CdcsCellFamily& family, int32_t headerTop, int32_t threshold,
                             CdcsCellRows& rows)
{
    const int32_t res = info.SampleResolution;
    const int64_t W = info.SampleWidth;
    const int32_t H = info.SampleHeight;
    const int64_t pitch = std::max(1, cdcRound(res * tilt.cosine * kCdcsCellInch * kCdcFixedOne));
    const int64_t cells =
        std::min<int64_t>((W * kCdcFixedOne - pitch - 1) / pitch, rows.Writable());
    const RowReader reader{info, offsets, family.aroundColumn};
    CdcsCellCounts counts{0, 0};
    for (int r = 0; r < 2; ++r) {
        const double d = family.rowInch[r];
        int32_t* row = rows.Row(r);
        int64_t x = pitch / 2 + kCdcFixedHalf - cdcRound(d * tilt.sine * res * kCdcFixedOne);
        const int32_t rowLine = cdcRound(tilt.cosine * d * res) + headerTop;
        int32_t run = 0, longRun = 0, last = 0;
        for (int64_t k = 0; k < cells; ++k, x += pitch) {
            const auto col = static_cast<int32_t>(x >> kCdcFixedShift);
            if (!reader.Readable(col))
                continue;
            const int64_t line = int64_t{rowLine} + offsets[col];
            if (line < 0 || line >= H - kSecondLine)
                continue;
            const auto y = static_cast<int32_t>(line);
            const int32_t v = std::max(reader.Mean(col, y), reader.Mean(col, y + kSecondLine));
            int32_t& previous = row[k - 1];
            if (v > threshold) {
                ++counts.light;
                ++run;
                if (previous != 1)
                    ++counts.transitions;
                row[k] = 1;
            } else {
                if (previous == -1 && std::abs(v - last) > kDarkStep) {
                    ++counts.transitions;
                    previous = 0;
                } else {
                    row[k] = -1;
                }
                if (run >= kShortestLongRun)
                    longRun += run;
                run = 0;
            }
            last = v;
        }
        const int32_t total = longRun + (run >= kShortestLongRun ? run : 0);
        if (total > kLongRunCells)
            counts.light -= total - kLongRunCells;
    }
    return counts;
}

namespace {

struct Candidate {
    int32_t score;
    int32_t keys;
};

Candidate Score(const CdcsCellFamily& family, int skipped, const CdcsCellRows& rows, int32_t j,
                bool reverse)
{
    auto at = [&](int k) { return reverse ? j + kCdcsHeaderCells - k : j + k; };
    Candidate c{0, 0};
    for (int k = skipped; k < kCdcsHeaderCells; ++k)
        for (int r = 0; r < 2; ++r)
            c.score += family.templates[r][k] * rows.Row(r)[at(k)];
    for (int q = 0; q < family.keyCount; ++q) {
        const CdcsKeyCell& key = family.keys[q];
        if (key.cell < skipped)
            continue;
        const int32_t* row = rows.Row(key.row);
        const int32_t i = at(key.cell);
        const int32_t e = row[i];
        const int32_t w = key.weight;
        if (e == 1)
            c.keys += w;
        else if (row[i - 1] == 1 || row[i + 1] == 1)
            c.keys += (e == -1 && w == 2) ? 1 : w;
        else if (e == 0)
            c.keys += w == 2 ? 1 : 0;
        else
            c.keys -= w;
    }
    return c;
}

}  // namespace

CdcsTemplateMatch cdcsMatchTemplates(const CdcsCellFamily& family, int skipped,
                                     const CdcsCellRows& rows)
{
    CdcsTemplateMatch best{0, 0, 0, false};
    const int32_t kMin = family.keyMinimum;
    for (int32_t j = -kCdcsCellsBefore; j < rows.Count(); ++j) {
        for (bool reverse : {false, true}) {
            const Candidate c = Score(family, skipped, rows, j, reverse);
            const bool qualifies = (c.keys >= kMin && c.score > best.best) ||
                                   (c.keys >= kMin + 2 && c.score >= best.best - 6);
            if (qualifies && c.score + 3 * c.keys > best.combined)
                best = CdcsTemplateMatch{c.score, c.score + 3 * c.keys, j, reverse};
        }
    }
    return best;
}
