// BgpPeaks - the peak analysis of a histogram (method in the header).
#include "background/histograms/BgpPeaks.h"

#include "background/common/BgpCommon.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {

constexpr const char* kUnit = "BGPDetection";

struct Extremum {
    int32_t pos;
    bool peak;
};

struct Peak {
    int32_t pos;
    int32_t vL, vR;  // the valleys around it
    int64_t t1, t2;  // its tails
    int64_t area;
    int32_t shallow;
};

// t x h / 4, held within int64_t: a tail can be long where a valley is
// nearly as high as its peak.
int64_t TailArea(int64_t tail, int64_t height)
{
    const __int128 area = static_cast<__int128>(tail) * height / 4;
    return static_cast<int64_t>(std::min<__int128>(area, std::numeric_limits<int64_t>::max() / 4));
}

int32_t Saturated(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The alternating list of valleys and peaks, built by one scan.
class Extrema {
public:
    Extrema(Extremum* entries, const int32_t* h, const int64_t* d, int32_t bins, int32_t minHeight)
        : e_(entries), h_(h), d_(d), n_(bins), minHeight_(minHeight)
    {}

    int32_t size() const { return count_; }
    const Extremum& operator[](int32_t i) const { return e_[i]; }
    bool EndsWithPeak() const { return count_ > 0 && e_[count_ - 1].peak; }

    void AddValley(int32_t pos) { e_[count_++] = {pos, false}; }

    // A peak with the valley it needs before it: at the first bin of
    // minHeight when it comes first; after a peak, where the histogram
    // between them stops falling and rises, or else the earlier peak
    // moves halfway and this one is dropped.
    void AddPeak(int32_t pos)
    {
        if (count_ == 0) {
            const int32_t v = FirstAtLeastMinHeight(0);
            AddValley(v < 0 ? 0 : v);
        } else if (e_[count_ - 1].peak) {
            const int32_t before = e_[count_ - 1].pos;
            int32_t valley = -1;
            for (int32_t l = before + 1; l < pos && valley < 0; ++l)
                if (d_[l] <= 0 && d_[l + 1] > 0)
                    valley = l;
            if (valley < 0) {
                e_[count_ - 1].pos = (before + pos) / 2;
                return;
            }
            AddValley(valley);
        }
        e_[count_++] = {pos, true};
    }

    // The peak of a histogram still rising at its end: after a valley its
    // own valley is the first bin of minHeight from there.
    void AddEndPeak()
    {
        if (count_ > 0 && !e_[count_ - 1].peak) {
            const int32_t from = e_[count_ - 1].pos;
            const int32_t v = FirstAtLeastMinHeight(from);
            if (v > from)
                AddValley(v);
        }
        AddPeak(n_ - 1);
    }

    // The last peak's right valley: the first later bin below minHeight.
    void CloseLastPeak()
    {
        int32_t v = n_ - 1;
        for (int32_t l = e_[count_ - 1].pos + 1; l < n_; ++l)
            if (h_[l] < minHeight_) {
                v = l;
                break;
            }
        AddValley(v);
    }

private:
    int32_t FirstAtLeastMinHeight(int32_t from) const
    {
        for (int32_t b = from; b < n_; ++b)
            if (h_[b] >= minHeight_)
                return b;
        return -1;
    }

    Extremum* e_;
    const int32_t* h_;
    const int64_t* d_;
    int32_t n_;
    int32_t minHeight_;
    int32_t count_ = 0;
};

void ScanExtrema(Extrema& list, const int32_t* h, const int64_t* d, int32_t n, int32_t peakHeight,
                 int32_t minHeight)
{
    for (int32_t k = 1; k <= n - 2; ++k) {
        if (h[k] < minHeight || (d[k] == 0 && d[k + 1] == 0))
            continue;
        const bool fallsNext = d[k + 1] < 0 || (d[k + 1] == 0 && d[k + 2] < 0);
        const bool risesNext = d[k + 1] > 0 || (d[k + 1] == 0 && d[k + 2] > 0);
        if (h[k] >= peakHeight && d[k] >= 0 && fallsNext)
            list.AddPeak(std::llabs(d[k]) >= std::llabs(d[k + 1]) ? k + 1 : k);
        else if (d[k] <= 0 && risesNext)
            list.AddValley(k);
    }
    if (h[n - 1] >= peakHeight && d[n - 2] > 0 && d[n - 1] > 0)
        list.AddEndPeak();
    if (list.EndsWithPeak())
        list.CloseLastPeak();
}

// Each peak's valleys, tails, area and shallowness; returns the count.
int32_t MeasurePeaks(const Extrema& list, const int32_t* h, int32_t peakHeight, int32_t minHeight,
                     int32_t valleyPercent, Peak* peaks)
{
    int32_t np = 0;
    for (int32_t i = 0; i < list.size(); ++i)
        if (list[i].peak)
            peaks[np++] = {list[i].pos, list[i - 1].pos, list[i + 1].pos, 0, 0, 0, 0};

    const int64_t least = std::max(minHeight, 1);
    for (int32_t j = 0; j < np; ++j) {
        Peak& q = peaks[j];
        const int64_t hp = h[q.pos], hl = h[q.vL], hr = h[q.vR];
        if (std::llabs(hp - hl) >= least)
            q.t1 = (q.pos - q.vL) * hl / std::llabs(hp - hl);
        if (j > 0)
            q.t1 = std::min<int64_t>(q.t1, (q.vL - peaks[j - 1].pos) / 2);
        if (std::llabs(hp - hr) >= least)
            q.t2 = (q.vR - q.pos) * hr / std::llabs(hp - hr);
        if (j + 1 < np)
            q.t2 = std::min<int64_t>(q.t2, (peaks[j + 1].pos - q.vR) / 2);
        int64_t area = 0;
        for (int32_t b = q.vL; b <= q.vR; ++b)
            area += h[b];
        q.area = area + TailArea(q.t1, hl) + TailArea(q.t2, hr);
        const int64_t share = hp == 0 ? kBgpNoRatio : hr * 100 / hp;
        q.shallow = j + 1 < np && (hr >= peakHeight || share >= valleyPercent) ? 1 : 0;
    }
    return np;
}

}  // namespace

int32_t bgpGetCOIInfo(const int32_t* pHistogram, int32_t bins, int32_t peakHeight,
                      int32_t minHeight, int32_t minArea, int32_t valleyPercent, int32_t targetMode,
                      int32_t targetPos, int32_t wantOuter, int32_t* pFirstPeak, int32_t* pLastPeak,
                      int32_t* pFound, int32_t* pPeaks, int32_t* pShallow, int32_t* pPos,
                      int32_t* pLeft, int32_t* pRight, int32_t* pValleySum, int32_t* pShallowAround,
                      int32_t* pHasSecond, int32_t* pSecondPos, int32_t* pSecondPercent)
{
    const BgpLog log(kUnit, __func__, kBgpHistogramLevel, __LINE__);
    if (pHistogram == nullptr || bins < 2 || pFound == nullptr || pPeaks == nullptr ||
        pShallow == nullptr || pPos == nullptr || pLeft == nullptr || pRight == nullptr ||
        pValleySum == nullptr || pShallowAround == nullptr || pHasSecond == nullptr ||
        pSecondPos == nullptr || pSecondPercent == nullptr ||
        (wantOuter != 0 && (pFirstPeak == nullptr || pLastPeak == nullptr)))
        return log.WrongParameters(__LINE__);

    const int32_t n = bins;
    // Steps d[0 .. n]; at most two list entries a bin and four more at the
    // ends; at most one peak a bin.
    BgpBlock<int64_t> steps(uint64_t(n) + 1);
    BgpBlock<Extremum> entries(2 * uint64_t(n) + 4);
    BgpBlock<Peak> measured{uint64_t(n)};
    if (!steps)
        return log.NoMemory(__LINE__, steps.bytes());
    if (!entries)
        return log.NoMemory(__LINE__, entries.bytes());
    if (!measured)
        return log.NoMemory(__LINE__, measured.bytes());

    const int32_t* h = pHistogram;
    int64_t* d = steps.get();
    for (int32_t k = 1; k < n; ++k)
        d[k] = int64_t{h[k]} - h[k - 1];
    d[0] = d[1];
    d[n] = d[n - 1];

    Extrema list(entries.get(), h, d, n, minHeight);
    ScanExtrema(list, h, d, n, peakHeight, minHeight);
    Peak* peaks = measured.get();
    const int32_t np = MeasurePeaks(list, h, peakHeight, minHeight, valleyPercent, peaks);

    if (wantOuter != 0) {
        *pFirstPeak = np > 0 ? peaks[0].pos : -1;
        *pLastPeak = np > 0 ? peaks[np - 1].pos : n;
    }
    if (np == 0)
        return log.Return(__LINE__, kBgpOk);

    // Dominant and second among the peaks of minArea, in order.
    int32_t dominant = -1, second = -1, shallowCount = 0;
    for (int32_t j = 0; j < np; ++j) {
        shallowCount += peaks[j].shallow;
        if (peaks[j].area < minArea)
            continue;
        if (dominant < 0 || peaks[j].area >= peaks[dominant].area) {
            second = dominant;
            dominant = j;
        } else if (second < 0 || peaks[j].area >= peaks[second].area) {
            second = j;
        }
    }
    int32_t reported = dominant;
    if (targetMode != 0) {
        reported = -1;
        for (int32_t j = 0; j < np; ++j)
            if (peaks[j].vL <= targetPos && targetPos <= peaks[j].vR)
                reported = j;
    }

    *pFound = reported >= 0 ? 1 : 0;
    *pPeaks = np;
    *pShallow = shallowCount;
    if (reported >= 0) {
        const Peak& q = peaks[reported];
        *pPos = q.pos;
        *pLeft = Saturated(q.t1 + q.pos - q.vL);
        *pRight = Saturated(q.t2 + q.vR - q.pos);
        *pValleySum = Saturated(int64_t{h[q.vL]} + h[q.vR]);
        *pShallowAround = q.shallow + (reported > 0 ? peaks[reported - 1].shallow : 0);
    }
    *pHasSecond = 0;
    if (targetMode == 0 && second >= 0) {
        const int64_t dominantArea = peaks[dominant].area;
        *pHasSecond = 1;
        *pSecondPos = peaks[second].pos;
        *pSecondPercent = dominantArea > 0
                              ? Saturated(static_cast<int64_t>(
                                    static_cast<__int128>(peaks[second].area) * 100 / dominantArea))
                              : kBgpNoRatio;
    }
    return log.Return(__LINE__, kBgpOk);
}
