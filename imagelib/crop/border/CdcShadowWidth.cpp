// Method: the mean grey value of each position across the border is taken
// over the middle hits; d(p) is the step from position p - 1 to p (the
// mean before the first sampled position counts as 0). Near the border
// (p below max(window, end - window)) a drop marks a darkening shadow; a
// rise of `step` or more, or a run of small rises adding up to the sum
// limit, is the shadow's end. The column walk counts flat steps (and zero
// steps among them) to tell a plain shadow from a gradient.
#include "crop/border/CdcShadowWidth.h"

#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcLog.h"
#include "crop/records/CdcResult.h"

#include <algorithm>

namespace {

constexpr uint32_t kLogLevel = kCdcLogStage;

enum class Mode { None, Darkening, Strong };

// The sample positions across a border: each hit of the list (a row for a
// column border, a column for a row border) moved by its skew offset, and
// p pixels from the border toward the document.
struct Crossing {
    const uint8_t* sample;
    int32_t width, height, step;
    int32_t border, direction;
    const int32_t* list;
    const int32_t* offsets;
    bool columnBorder;

    bool At(int32_t hit, int32_t p, int32_t& value) const
    {
        const int64_t along = list[hit];
        if (along < 0 || along >= (columnBorder ? height : width))
            return false;
        const int64_t shift = columnBorder ? -int64_t{offsets[along]} : offsets[along];
        const int64_t across = int64_t{border} + shift + int64_t{p} * direction;
        const int64_t x = columnBorder ? across : along;
        const int64_t y = columnBorder ? along : across;
        if (x < 0 || x >= width || y < 0 || y >= height)
            return false;
        value = sample[y * step + x];
        return true;
    }
};

// The means of the positions -back .. end - 1 and their steps.
class MeanSteps {
public:
    MeanSteps(int32_t back, int32_t end)
        : back_(back), end_(end), block_(2 * static_cast<uint64_t>(std::max(end + back, 0)))
    {}
    bool Empty() const { return end_ + back_ < 1; }
    bool Allocated() const { return block_.get() != nullptr; }
    uint64_t Bytes() const { return 2 * static_cast<uint64_t>(end_ + back_) * sizeof(int32_t); }

    // Adds the samples of the chosen hits that lie in the image. False
    // when no position from -back to 0 (or none at all) got a sample.
    bool Gather(int32_t firstHit, int32_t hitCount, const Crossing& crossing)
    {
        const int32_t n = end_ + back_;
        int32_t* sum = block_.get();
        int32_t* count = sum + n;
        std::fill(sum, sum + 2 * n, 0);
        for (int32_t h = firstHit; h < firstHit + hitCount; ++h)
            for (int32_t p = -back_; p < end_; ++p) {
                int32_t value = 0;
                if (crossing.At(h, p, value)) {
                    sum[p + back_] += value;
                    ++count[p + back_];
                }
            }
        first_ = end_;
        for (int32_t p = -back_; p < end_; ++p) {
            sum[p + back_] = count[p + back_] > 0 ? sum[p + back_] / count[p + back_] : 0;
            if (count[p + back_] > 0 && first_ == end_)
                first_ = p;
        }
        return first_ <= 0;
    }
    int32_t First() const { return first_; }
    int32_t Step(int32_t p) const { return Mean(p) - Mean(p - 1); }

private:
    int32_t Mean(int32_t p) const { return p < -back_ ? 0 : block_.get()[p + back_]; }

    int32_t back_;
    int32_t end_;
    int32_t first_ = 0;
    CdcScopedBlock<int32_t> block_;
};

// The first hit of the k averaged from the middle of the list.
int32_t MiddleHits(int32_t hits, int32_t k)
{
    return k < hits / 2 ? hits / 2 - k / 2 : (hits - k) / 2;
}

// After a darkening near the border: the first rise ends the shadow
// before it, the first drop at it; none gives p.
int32_t LookAhead(const MeanSteps& steps, int32_t p, int32_t end, int32_t step)
{
    for (int32_t q = p + 1; q < end; ++q) {
        if (steps.Step(q) >= step)
            return q - 1;
        if (steps.Step(q) <= -step)
            return q;
    }
    return p;
}

struct ColumnLimits {
    int32_t window, end, run, steps, sum, step, drop;
    bool stopAtFirst;
};

int32_t WalkColumns(const MeanSteps& s, const ColumnLimits& l)
{
    const int32_t zoneEnd = std::max(l.window, l.end - l.window);
    int32_t runLength = 0, runSum = 0, flat = 0, zero = 0;
    Mode mode = Mode::None;
    int32_t p = s.First() + 1;
    // keepsFirst: a flat stop, kept with stopAtFirst; anyRun: the flat stop
    // on a rise, which may end at p whatever run is open.
    const auto stop = [&](int32_t result, bool keepsFirst, bool anyRun) {
        int32_t r = l.stopAtFirst && !keepsFirst ? 0 : result;
        if (flat > 0 && flat > zero && zero < l.window && (anyRun || runLength == 0))
            r = p;
        return r;
    };
    const auto clearRun = [&] { runLength = runSum = 0; };
    for (; p < l.end; ++p) {
        const int32_t d = s.Step(p);
        if (p < zoneEnd) {
            if (d <= -l.drop) {
                mode = Mode::Strong;
                clearRun();
                continue;
            }
            if (d <= -l.step && mode != Mode::Strong) {
                mode = Mode::Darkening;
                clearRun();
                continue;
            }
            if (d >= l.step)
                return stop(p, false, false);
        }
        if (d <= -l.step) {
            ++flat;
            clearRun();
        } else if (d < 0) {
            ++runLength;
            if (d + runSum >= l.sum && runLength >= l.run)
                return stop(std::max(p - runLength, 0), false, false);
            ++flat;
            clearRun();
        } else if (d >= l.step) {
            if (flat >= l.steps)
                return stop(p < 2 ? 0 : p - 1, true, true);
            clearRun();
            flat = zero = 0;
        } else {
            ++runLength;
            runSum += d;
            if (d == 0) {
                if (runLength < l.run) {
                    ++flat;
                    ++zero;
                } else {
                    flat = zero = 0;
                }
            } else if (flat < l.steps) {
                flat = zero = 0;
            } else {
                return stop(p < 2 ? 0 : p - 1, true, false);
            }
        }
        if (mode == Mode::Strong)
            return stop(p, false, false);
        if (mode == Mode::Darkening)
            return stop(LookAhead(s, p, l.end, l.step), false, false);
        if (runSum >= l.sum && runLength >= l.run)
            return stop(std::max(p - runLength, 0), false, false);
    }
    return l.stopAtFirst && flat > 0 && runLength == 0 ? l.end : 0;
}

struct RowLimits {
    int32_t window, end, flatMin, runMin, runMax, sumLow, sumHigh, step, drop, prevLimit;
};

int32_t WalkRows(const MeanSteps& s, const RowLimits& l)
{
    const int32_t zoneEnd = std::max(l.window, l.end - l.window);
    int32_t runLength = 0, runSum = 0, flat = 0;
    bool seen = false;
    Mode mode = Mode::None;
    const auto clearRun = [&] { runLength = runSum = 0; };
    for (int32_t p = s.First() + 1; p < l.end; ++p) {
        const int32_t d = s.Step(p);
        if (p < zoneEnd) {
            const bool strong = d <= -l.drop;
            if (strong || (d <= -l.step && mode != Mode::Strong)) {
                if (s.Step(p - 1) > l.prevLimit)
                    return p;
                mode = strong ? Mode::Strong : Mode::Darkening;
                clearRun();
                continue;
            }
            if (d >= l.step)
                return p;
        }
        if (d < l.prevLimit || d >= l.step) {
            if ((runSum > l.sumLow && runLength >= l.runMin) ||
                (runSum > l.sumHigh && runLength > 0))
                return std::max(p, 0);
            clearRun();
            if (!seen) {
                if (d < 1)
                    ++flat;
                else if (flat >= l.flatMin)
                    return std::max(p, 0);
                else
                    flat = 0;
            }
        } else {
            runSum += d;
            ++runLength;
            if (p < 1) {
                seen = true;
            } else if (!seen) {
                if (flat >= l.flatMin)
                    return p;
                flat = 0;
            }
        }
        if (mode == Mode::Strong)
            return p;
        if (mode == Mode::Darkening)
            return LookAhead(s, p, l.end, l.step);
        if (runSum >= l.sumHigh && runLength >= l.runMin)
            return std::max(p - std::max(runLength - l.runMin, 0), 0);
        if (runLength >= l.runMax && p > 0)
            return 0;
    }
    return 0;
}

// Checks, allocation and sampling shared by both variants; CDC_SUCCESS
// leaves the means in `steps`.
int32_t Prepare(const CdcLogSite& site, int32_t* width, const Crossing& crossing, int hits,
                int average, MeanSteps& steps)
{
    if (crossing.sample == nullptr || width == nullptr || crossing.width < 1 ||
        crossing.height < 1) {
        cdcLogLine(site, kCdcLogError, "Error!! - Wrong parameters\n");
        if (width != nullptr)
            *width = 0;
        return CDC_BAD_PARAMETER;
    }
    *width = 0;
    if (hits < average || crossing.list == nullptr || crossing.offsets == nullptr || average < 1 ||
        steps.Empty()) {
        cdcLogLine(site, kCdcLogError, "Warning!! No shadow.\n");
        return CDC_NO_SHADOW;
    }
    if (!steps.Allocated()) {
        cdcLogLine(site, kCdcLogError, "Error!! - Memory allocated. AllocatedSize=%u\n",
                   static_cast<unsigned>(steps.Bytes()));
        return CDC_NO_MEMORY;
    }
    if (!steps.Gather(MiddleHits(hits, average), average, crossing)) {
        cdcLogLine(site, kCdcLogError, "Warning!! No shadow.\n");
        return CDC_NO_SHADOW;
    }
    return CDC_SUCCESS;
}

}  // namespace

int cdcDetectShadowLR(int direction, int stopAtFirst, int32_t* width, const uint8_t* pSample,
                      int sampleWidth, int sampleHeight, int sampleStep, int hits, int border,
                      const int32_t* hitRows, const int32_t* offsets, int window, int rowsToAverage,
                      int end, int back, int run, int steps, int sum, int step, int drop)
{
    const CdcLogSite site = CDC_LOG_SITE(kLogLevel, kCdcUnitCropping, "Out");
    cdcLogLine(site, kLogLevel, "In\n");
    MeanSteps means(back, end);
    const Crossing crossing{pSample,   sampleWidth, sampleHeight, sampleStep, border,
                            direction, hitRows,     offsets,      true};
    const int32_t result = Prepare(site, width, crossing, hits, rowsToAverage, means);
    if (result == CDC_SUCCESS)
        *width = -WalkColumns(
            means, ColumnLimits{window, end, run, steps, sum, step, drop, stopAtFirst != 0});
    return cdcLogResult(site, result);
}

int cdcDetectShadowTB(int direction, int32_t* width, const uint8_t* pSample, int sampleWidth,
                      int sampleHeight, int sampleStep, int hits, int border,
                      const int32_t* hitColumns, const int32_t* offsets, int positionsToAverage,
                      int window, int end, int back, int flatMin, int runMin, int runMax,
                      int sumLow, int sumHigh, int step, int drop, int prevLimit)
{
    const CdcLogSite site = CDC_LOG_SITE(kLogLevel, kCdcUnitCropping, "Out");
    cdcLogLine(site, kLogLevel, "In\n");
    MeanSteps means(back, end);
    const Crossing crossing{pSample,   sampleWidth, sampleHeight, sampleStep, border,
                            direction, hitColumns,  offsets,      false};
    const int32_t result = Prepare(site, width, crossing, hits, positionsToAverage, means);
    if (result == CDC_SUCCESS)
        *width = -std::max(WalkRows(means, RowLimits{window, end, flatMin, runMin, runMax, sumLow,
                                                     sumHigh, step, drop, prevLimit}),
                           0);
    return cdcLogResult(site, result);
}
