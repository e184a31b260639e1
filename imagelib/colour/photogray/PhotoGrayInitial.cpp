// PhotoGrayInitial - the measuring step of the photo grey conversion and
// its small histogram helpers.
//
//   Initial(state, option)      prepare (option 0) and measure the work image
//   ScaleSum(nr, &dark, &total) counts of levels 0..128 and of all levels
//   FindMax(nr, &top, &top_highlight)
//   FinalColor(dst, src, ...)   maps a picture through the tone table
//
// Option 0 first makes the scanner's traces white so they do not count:
// uniform rows at the bottom (inserted by the scanner) and the border bands
// that CheckEdge finds, cleaned of pixels near their marked colour. The
// histogram then counts the levels 1..254 only and is smoothed in place.
#include "colour/photogray/PhotoGray.h"

#include "frame/debug.h"

#include <algorithm>
#include <cstring>

namespace photogray {

namespace {

constexpr uint8_t kWhite = 255;
constexpr int32_t kBandFactor = 3;       // a band is three pixels a counted step
constexpr int32_t kBandLimit = 20;       // counts from here on give no band
constexpr uint8_t kDarkMark = 150;       // below: a dark band, cleaned upwards
constexpr int32_t kDarkReach = 30;       // a dark band's limit above its colour
constexpr int32_t kLightReach = 40;      // a light band's limit below its colour
constexpr uint8_t kDarkLevelsEnd = 128;  // ScaleSum's dark levels 0..128
constexpr uint8_t kHighlightFrom = 129;  // top_highlight lies above 128

// Counts the uniform rows at the bottom when the pixels at N'-15, N'-14,
// N'-13, N'-12 and N'-10 agree; otherwise keeps the count.
void CountInsertedRows(const uint8_t* work, uint32_t w, uint32_t h, int32_t* insert_h)
{
    const uint64_t n = static_cast<uint64_t>(w) * h;
    const uint8_t c = work[n - 15];
    if (work[n - 14] != c || work[n - 13] != c || work[n - 12] != c || work[n - 10] != c)
        return;
    int32_t rows = 0;
    for (uint32_t y = h; y-- > 0;) {
        const uint8_t* row = work + static_cast<uint64_t>(y) * w;
        if (std::any_of(row, row + w, [c](uint8_t v) { return v != c; }))
            break;
        ++rows;
    }
    *insert_h = rows;
}

// Whitens the four border bands (bounds inclusive, so a band of width 0
// still covers one row or column) where pixels lie beyond the limit.
void CleanBands(uint8_t* work, uint32_t w, uint32_t h, const EdgeBands& bands)
{
    auto shift = [](int32_t count) { return count < kBandLimit ? kBandFactor * count : 0; };
    const uint32_t top = std::min<uint32_t>(static_cast<uint32_t>(shift(bands.top)), h - 1);
    const uint32_t down = std::min<uint32_t>(static_cast<uint32_t>(shift(bands.down)), h - 1);
    const uint32_t left = std::min<uint32_t>(static_cast<uint32_t>(shift(bands.left)), w - 1);
    const uint32_t right = std::min<uint32_t>(static_cast<uint32_t>(shift(bands.right)), w - 1);
    MDBG(kLvValues, "", kLogPrefix,
         "[%s:%d] ShiftPixelTop=%d,ShiftPixelDown=%d,ShiftPixelLeft=%d,\n%20s\tShiftPixelRight=%d,"
         "MainColor=%d,MarkedColor=%d\n",
         kUnitInitial, __LINE__, static_cast<int>(top), static_cast<int>(down),
         static_cast<int>(left), "", static_cast<int>(right), bands.MainColor, bands.MarkedColor);

    const bool dark = bands.MarkedColor < kDarkMark;
    const int32_t e = dark ? bands.MarkedColor + kDarkReach : bands.MarkedColor - kLightReach;
    auto clean = [&](uint8_t& p) {
        if (dark ? p <= e : p >= e)
            p = kWhite;
    };
    auto cleanRow = [&](uint32_t y) {
        uint8_t* row = work + static_cast<uint64_t>(y) * w;
        for (uint32_t x = 0; x < w; ++x)
            clean(row[x]);
    };
    for (uint32_t y = 0; y <= top; ++y)
        cleanRow(y);
    for (uint32_t y = h - 1 - down; y <= h - 1; ++y)
        cleanRow(y);
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* row = work + static_cast<uint64_t>(y) * w;
        for (uint32_t x = 0; x <= left; ++x)
            clean(row[x]);
        for (uint32_t x = w - 1 - right; x <= w - 1; ++x)
            clean(row[x]);
    }
}

// The level values, scanning j = 0..255 with running maxima; LevelBeg and
// LevelEnd compare with the top_highlight of before each j.
void MeasureLevels(const uint32_t nr[kLevels], Levels& lv)
{
    uint32_t b = 0;
    uint32_t e = 0;
    for (int j = 0; j < kLevels; ++j) {
        if (nr[j] > 0) {
            if (lv.LevelBeg >= j && lv.top_highlight >= j)
                lv.LevelBeg = static_cast<uint8_t>(j);
            if (lv.LevelEnd <= j && lv.top_highlight <= j)
                lv.LevelEnd = static_cast<uint8_t>(j);
        }
        if (nr[j] > b) {
            lv.top = lv.OriTop = static_cast<uint8_t>(j);
            b = nr[j];
        }
        if (j >= kHighlightFrom && nr[j] > e) {
            lv.top_highlight = lv.OriTopHigh = static_cast<uint8_t>(j);
            e = nr[j];
        }
    }
    if (lv.LevelBeg == 255)
        lv.LevelBeg = 0;
    if (lv.LevelEnd == 0)
        lv.LevelEnd = 255;
    MDBG(kLvValues, "", kLogPrefix, "[%s:%d] LevelBeg=%d,LevelEnd=%d\n", kUnitInitial, __LINE__,
         lv.LevelBeg, lv.LevelEnd);
}

// In place: each level averaged with the next (still unsmoothed) one, an
// empty level first filled from its neighbours.
void Smooth(uint32_t nr[kLevels])
{
    if (nr[0] == 0)
        nr[0] = nr[1] / 2;
    nr[0] = (nr[0] + nr[1]) / 2;
    for (int k = 1; k < kLevels - 1; ++k) {
        if (nr[k] == 0)
            nr[k] = (nr[k - 1] + nr[k + 1]) / 2;
        nr[k] = (nr[k] + nr[k + 1]) / 2;
    }
    if (nr[kLevels - 1] == 0)
        nr[kLevels - 1] = nr[kLevels - 2] / 2;
}

}  // namespace

bool Initial(State& s, int32_t option)
{
    MDBG(kLvEntry, "", kLogPrefix, "->[%s:%d] %s in\n", kUnitInitial, __LINE__, __func__);
    const uint32_t w = s.new_w;
    const uint32_t h = s.new_h;
    if (option == 0) {
        CountInsertedRows(s.work, w, h, &s.insert_h);
        EdgeBands bands;
        if (!CheckEdge(s.work, h, w, &bands)) {
            MDBG(kLvEntry, "", kLogPrefix, "<-[%s:%d] %s out(low memory)\n", kUnitInitial, __LINE__,
                 __func__);
            return false;
        }
        CleanBands(s.work, w, h, bands);
        const uint32_t inserted = std::min<uint32_t>(static_cast<uint32_t>(s.insert_h), h);
        std::memset(s.work + static_cast<uint64_t>(h - inserted) * w, kWhite,
                    static_cast<uint64_t>(inserted) * w);
    }

    std::memset(s.nr, 0, sizeof s.nr);
    for (int i = 0; i < kLevels; ++i)
        s.table[i] = static_cast<uint8_t>(i);
    const uint64_t n = static_cast<uint64_t>(w) * h;
    for (uint64_t i = 0; i < n; ++i) {
        const uint8_t v = s.work[i];
        if (v != 0 && v != kWhite)
            ++s.nr[v];
    }
    MeasureLevels(s.nr, s.levels);
    Smooth(s.nr);

    const Levels& lv = s.levels;
    MDBG(kLvValues, "", kLogPrefix,
         "[%s:%d] top=%d,top_highlight=%d,LevelBeg=%d,LevelEnd=%d,OriTopHigh=%d,OriTop=%d,"
         "insert_h=%d\n",
         kUnitInitial, __LINE__, lv.top, lv.top_highlight, lv.LevelBeg, lv.LevelEnd, lv.OriTopHigh,
         lv.OriTop, static_cast<int>(s.insert_h));
    MDBG(kLvEntry, "", kLogPrefix, "<-[%s:%d] %s out\n", kUnitInitial, __LINE__, __func__);
    return true;
}

void ScaleSum(const uint32_t nr[kLevels], uint32_t* dark, uint32_t* total)
{
    uint32_t d = 0;
    uint32_t t = 0;
    for (int i = 0; i < kLevels; ++i) {
        t += nr[i];
        if (i <= kDarkLevelsEnd)
            d += nr[i];
    }
    *dark = d;
    *total = t;
}

void FindMax(const uint32_t nr[kLevels], uint8_t* top, uint8_t* top_highlight)
{
    uint32_t best = 0;
    uint32_t bestHigh = 0;
    for (int j = 0; j < kLevels - 1; ++j) {
        if (nr[j] > best) {
            best = nr[j];
            *top = static_cast<uint8_t>(j);
        }
        if (j >= kHighlightFrom && nr[j] > bestHigh) {
            bestHigh = nr[j];
            *top_highlight = static_cast<uint8_t>(j);
        }
    }
}

void FinalColor(uint8_t* dst, const uint8_t* src, const uint8_t* work, const uint8_t table[kLevels],
                uint64_t size, uint32_t new_size, int32_t flag)
{
    MDBG(kLvDetail, "", kLogPrefix, "[%s:%d] %s work=%p,new_size=%d,flag=%d\n", kUnitGrayQuality,
         __LINE__, __func__, static_cast<const void*>(work), static_cast<int>(new_size),
         static_cast<int>(flag));
    for (uint64_t i = 0; i < size; ++i)
        dst[i] = table[src[i]];
}

}  // namespace photogray
