// BgpColorDetect - bgpColorDetect: the dominant colours found one after
// another (method and contract in BgpDetection.h).
//
// One ColourSearch holds a call's state. Each colour runs its steps in
// order; a step answers kStepOk to go on, kStepFinish when the search ends
// with the colours found so far, or a failure. The pair histograms are
// counted once, from the candidates on entry; every other histogram is
// taken afresh from the label mask.
#include "background/detection/BgpDetection.h"

#include "background/common/BgpColorSpace.h"
#include "background/common/BgpCommon.h"
#include "background/detection/BgpDetectSteps.h"
#include "background/detection/BgpLabels.h"
#include "background/histograms/BgpHistogram.h"
#include "background/histograms/BgpPeaks.h"

#include "frame/debug.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>

namespace {

constexpr const char* kUnit = "BGPDetection";

// Run reads a negative answer as a failure and exactly 0 as the end of the search, while
// FindColour passes on kStepOk to the next step and returns any other answer at once.
constexpr int32_t kStepOk = kBgpOk;
constexpr int32_t kStepFinish = 0;

// Unassigned candidates carry kCandidate in the label mask; a found colour replaces it with its
// label 1 .. colourLimit + 1, and an undone colour gets it back.
constexpr uint8_t kCandidate = kBgpMaskSet;
// Provisional marks go only into copy_, so a colour that ends before MarkFinally leaves the label
// mask as it was.
constexpr uint8_t kProvisional = 254;
constexpr int32_t kL = 0, kC1 = 1, kC2 = 2;

// Shares of D^2: a large unassigned area smooths less; the stop area, and
// its growth once two colours are found.
constexpr double kLargeAreaShare = 5.0;
// Example at resolution 100: the stop area starts at 15000 samples and, once two colours are
// found, grows by 20000 to 35000.
constexpr double kStopAreaShare = 1.5;
constexpr double kStopAreaGrowth = 2.0;
// Smoothing rows: the level plus these.
constexpr int32_t kWideRowBase = 4;    // R, G, B and L
constexpr int32_t kChromaRowBase = 3;  // C1 and C2
// The merge test: rows of the joined histograms, and shares of the new
// colour's count for the smoothed bins, the peak height and least height.
constexpr int32_t kMergeRows[3] = {3, 2, 2};
constexpr double kMergePeakShare = 0.05;
constexpr double kMergeLeastShare = 0.02;
// The contact test: contacts / border and border / count, in percent.
constexpr int64_t kContactPercent = 35;
constexpr int64_t kBorderPercent = 8;
// Unassigned share that ends the search, and its additions.
constexpr int64_t kStopPercent = 5;
constexpr int64_t kWideStopPercent = 5;
constexpr int64_t kShallowStopPercent = 10;
constexpr int32_t kRgbMax = 255;

// The two-dimensional confirmation of each LCC channel.
struct Confirmation {
    int32_t partner;
    int32_t row;
    bool pairLC1;  // the (L, C1) histogram, else (C1, C2)
    int32_t orientation;
};
// L is confirmed against C1 in the (L, C1) histogram; C1 against C2, and C2 against C1 as its
// second axis, in the (C1, C2) histogram. A grey page confirms L alone, its C1 centre being
// kBgpNeutralChroma, the column CountPairs fills.
constexpr Confirmation kConfirm[3] = {
    {kC1, 5, true, kBgpPairTargetFirst},
    {kC2, 2, false, kBgpPairTargetFirst},
    {kC1, 2, false, kBgpPairTargetSecond},
};
// Confirm tries half width 1 first and widens to 2 only when nothing is found.
constexpr int32_t kFirstHalfWidth = 1;
constexpr int32_t kLastHalfWidth = 2;

// trunc(share x count), held within int32_t.
int32_t ShareOf(double share, int64_t count)
{
    // Example: 0.05 of 4000 samples gives 200; larger products are held at INT32_MAX before the
    // conversion.
    return static_cast<int32_t>(std::min<double>(share * double(count), INT32_MAX));
}

// trunc(share x D^2 + 0.5) as a sample count.
int64_t AreaOf(double share, int32_t resolution)
{
    // Example: 1.5 at resolution 100 gives 15000.5, truncated to 15000; products at or above 9e18
    // are clamped before the conversion.
    const double area = share * double(resolution) * double(resolution) + 0.5;
    return area >= 9.0e18 ? int64_t{9000000000000000000} : static_cast<int64_t>(area);
}

// One run of the peak analysis, its outputs preset for when it writes none.
struct Analysis {
    // first = -1 and last = kBgpHistogramBins lie outside the bins, so outer peaks the analysis
    // does not write widen no centre that lies inside them.
    int32_t found = 0, peaks = 0, shallow = 0, pos = 0, left = 0, right = 0, valleySum = 0,
            shallowAround = 0, hasSecond = 0, secondPos = 0, secondPercent = 0, first = -1,
            last = kBgpHistogramBins;
};

int32_t Analyse(const int32_t* h, int32_t peakHeight, int32_t minHeight, int32_t minArea,
                int32_t targetMode, int32_t targetPos, int32_t wantOuter, Analysis& a)
{
    // Every output is reset first, so nothing from an earlier run is read back when the analysis
    // leaves a field unwritten.
    a = Analysis();
    return bgpGetCOIInfo(h, kBgpHistogramBins, peakHeight, minHeight, minArea, kBgpValleyPercent,
                         targetMode, targetPos, wantOuter, &a.first, &a.last, &a.found, &a.peaks,
                         &a.shallow, &a.pos, &a.left, &a.right, &a.valleySum, &a.shallowAround,
                         &a.hasSecond, &a.secondPos, &a.secondPercent);
}

struct Range {
    // The centre with the extents below and above it: distances, not bounds; Record turns them
    // into bounds.
    int32_t centre, lower, upper;
};

// The entry's parameters gathered once; mask and records are written through, and candidates stays
// the entry count while unassigned_ falls.
struct Arguments {
    const uint8_t* const* rgb;
    const uint8_t* const* lcc;
    uint8_t* mask;
    int32_t channels, width, height, planeStride, maskStride, resolution, stopAreaPercent;
    double heightRatio, minHeightRatio;
    int32_t minArea, widthScalePercent, groupLimit, colourLimit, shallowStart, shallowLimit, rgbCap;
    const int32_t* lccCaps;
    int32_t lccCap, ratioTolerance, chromaHigh, chromaLow;
    BGPCOIRecord* records;
    int64_t candidates;
};

// Run allocates and counts the pairs, then for k = 1, 2, ... finds colour k, tests whether it
// merges, undoes it when past the limit, and stops when ShouldStop says so; Finish then drops
// small groups.
class ColourSearch {
public:
    // Sizes the blocks and derives the heights and areas; allocation is checked only in Allocate,
    // so Run must come first.
    ColourSearch(const Arguments& args, const BgpLog& log);

    // The whole search; on success the records and the counts.
    int32_t Run();
    int32_t Count() const { return colours_; }
    int64_t Unassigned() const { return unassigned_; }

private:
    int32_t Allocate();
    void CountPairs();
    int32_t FindColour(int32_t k);
    int32_t ChooseChannel(int32_t k);
    int32_t MarkProvisionally();
    int32_t Refine();
    int32_t RefineAlternatives();
    int32_t Confirm();
    int32_t MarkFinally(int32_t k);
    void Record(int32_t k);
    int32_t MergeTest(int32_t k, bool& merged);
    bool ShouldStop() const;
    void Finish();

    Range Widened(int32_t channel, const Analysis& a) const;
    void CountLabelHistograms(int32_t k);
    int32_t* PairLC1() const { return pairs_.get(); }
    int32_t* PairC1C2() const { return pairs_.get() + kBgpPairBins * kBgpPairBins; }
    int32_t* LabelHistogram(int32_t label, int32_t channel) const
    {
        return labelHists_.get() + (int64_t{label} * 3 + channel) * kBgpHistogramBins;
    }
    void LogRange(int nLine, const char* pWhat, int32_t channel, int32_t count,
                  const Range& r) const;

    const Arguments& a_;
    const BgpLog& log_;
    // channels is checked at entry to be 1 or 3, so every loop over wideChannels_ covers L alone
    // or all three channels.
    const int32_t wideChannels_;  // the channels detected: 3, or L alone on a grey page

    // Heights and areas from the resolution.
    int32_t peakHeight_, minHeight_;
    // Example at resolution 100: largeArea_ is 50000 samples.
    int64_t largeArea_, stopArea_;
    // Keeps the stop area from growing more than once.
    bool stopAreaGrown_ = false;

    // The pair histograms (L, C1), and (C1, C2) on a colour page; the
    // merge test's unsmoothed LCC histograms of each label; the mask copy
    // that holds the provisional marks.
    BgpBlock<int32_t> pairs_, labelHists_;
    // copy_ has stride a_.width, not maskStride; the provisional steps pass a_.width for it.
    BgpBlock<uint8_t> copy_;

    // Starts at the entry's candidate count, falls by each recorded colour's marked_, rises again
    // when a colour is undone, and is returned through pCandidates.
    int64_t unassigned_;
    int32_t colours_ = 0, merged_ = 0;
    // Cleared when a colour past the limit is undone; MergeTest is then skipped and ShouldStop
    // ends the search.
    bool mergingAllowed_ = true;
    // Set only by colour 1's LCC analyses (wantOuter 1); every later colour is widened against
    // these page-wide first and last peaks.
    int32_t firstPeak_[3] = {-1, -1, -1};
    int32_t lastPeak_[3] = {kBgpHistogramBins, kBgpHistogramBins, kBgpHistogramBins};

    // The colour in hand.
    int32_t level_ = 0;
    BgpHistogram rgbHist_[3] = {}, lccHist_[3] = {};
    int32_t winnerChannel_ = 0;
    bool winnerRgb_ = true;
    Range winner_ = {};
    // The winner's peak count and least shallow count; ShouldStop ends the search once the first
    // is no larger than the second.
    int32_t maxCount_ = 0, leastShallow_ = 0;
    Range lcc_[3] = {};
    BgpAlternatives alternatives_;
    // Chroma channels whose 2D confirmation reported something around the peak; above 1 it is
    // passed to bgpColourType.
    int32_t mixed_ = 0;
    // Samples labelled by MarkFinally for the colour in hand; Record, MergeTest and the undo in
    // Run all read it.
    int64_t marked_ = 0;
};

// Example: heightRatio 0.01 at resolution 200 gives a peak height of 400 samples. The pair block
// holds a second plane only on a colour page.
ColourSearch::ColourSearch(const Arguments& args, const BgpLog& log)
    : a_(args), log_(log), wideChannels_(args.channels),
      peakHeight_(bgpRounded(args.heightRatio * args.resolution * args.resolution)),
      minHeight_(bgpRounded(args.minHeightRatio * args.resolution * args.resolution)),
      largeArea_(AreaOf(kLargeAreaShare, args.resolution)),
      stopArea_(AreaOf(kStopAreaShare, args.resolution)),
      pairs_(uint64_t(args.channels == 3 ? 2 : 1) * kBgpPairBins * kBgpPairBins),
      labelHists_(uint64_t(kBgpRecordArraySize) * 3 * kBgpHistogramBins),
      copy_(uint64_t(args.width) * uint64_t(args.height)), unassigned_(args.candidates)
{}

// Checks the constructor's allocations; the first that failed is reported with its size.
int32_t ColourSearch::Allocate()
{
    for (const BgpBlock<int32_t>* block : {&pairs_, &labelHists_})
        if (!*block)
            return log_.NoMemory(__LINE__, block->bytes());
    if (!copy_)
        return log_.NoMemory(__LINE__, copy_.bytes());
    return kBgpOk;
}

void ColourSearch::CountPairs()
{
    // bytes() / sizeof(int32_t) is the element count, so both planes are cleared on a colour page.
    std::fill(pairs_.get(), pairs_.get() + pairs_.bytes() / sizeof(int32_t), 0);
    int32_t* pairLC1 = PairLC1();
    int32_t* pairC1C2 = PairC1C2();
    for (int32_t y = 0; y < a_.height; ++y) {
        const uint8_t* mask = a_.mask + int64_t{y} * a_.maskStride;
        const int64_t row = int64_t{y} * a_.planeStride;
        for (int32_t x = 0; x < a_.width; ++x) {
            // CountPairs runs before colour 1, so every candidate still carries kCandidate here.
            if (mask[x] != kCandidate)
                continue;
            const int32_t l = a_.lcc[kL][row + x];
            if (wideChannels_ == 3) {
                const int32_t c1 = a_.lcc[kC1][row + x];
                const int32_t c2 = a_.lcc[kC2][row + x];
                ++pairLC1[l * kBgpPairBins + c1];
                ++pairC1C2[c1 * kBgpPairBins + c2];
            } else {
                // A grey page puts every sample in the kBgpNeutralChroma column, where Confirm
                // looks for L with its C1 centre at that value.
                ++pairLC1[l * kBgpPairBins + kBgpNeutralChroma];
            }
        }
    }
}

int32_t ColourSearch::Run()
{
    int32_t result = Allocate();
    if (result != kBgpOk)
        return result;
    CountPairs();
    // No bound on k here: ShouldStop ends the search once colours_ passes colourLimit or a colour
    // is undone, so k reaches at most colourLimit + 1.
    for (int32_t k = 1;; ++k) {
        result = FindColour(k);
        if (result < 0)
            return log_.Return(__LINE__, result);
        if (result == kStepFinish)
            break;
        bool merged = false;
        result = MergeTest(k, merged);
        if (result < 0)
            return log_.Return(__LINE__, result);
        // Record k was written by FindColour; MergeTest may have given it an earlier group.
        colours_ = k;
        // Example with colourLimit 3: colour 4 stays only if it joined a group (colours_ 4 > 3
        // then stops); otherwise label 4 returns to kCandidate, colours_ drops back to 3 and the
        // search stops.
        if (merged) {
            ++merged_;
        } else if (k > 1 && k > a_.colourLimit) {
            // Past the limit and a colour of its own: undone.
            bgpMaskFillValue(a_.mask, a_.mask, a_.width, a_.height, a_.maskStride, a_.maskStride, k,
                             kCandidate);
            // The undone samples count as unassigned again, reversing Record's subtraction.
            unassigned_ += marked_;
            colours_ = k - 1;
            mergingAllowed_ = false;
        }
        if (ShouldStop())
            break;
    }
    Finish();
    return kBgpOk;
}

// The search for colour k: kStepOk when record k is written.
int32_t ColourSearch::FindColour(int32_t k)
{
    // Example at resolution 100: with 30000 samples unassigned (below 50000) and three colours
    // found, level_ is 2, so the next histograms use 6 rows for R, G, B and L and 5 for C1 and C2.
    level_ = (unassigned_ < largeArea_ ? 1 : 0) + (colours_ > 2 ? 1 : 0);
    // Grows during the search for colour 3, the first call with two colours found.
    if (colours_ == 2 && !stopAreaGrown_) {
        stopArea_ += AreaOf(kStopAreaGrowth, a_.resolution);
        stopAreaGrown_ = true;
    }
    using Step = int32_t (ColourSearch::*)();
    // Each step runs only after the previous one answered kStepOk; the first other answer is
    // returned and nothing is recorded.
    int32_t result = ChooseChannel(k);
    for (const Step step : {&ColourSearch::MarkProvisionally, &ColourSearch::Refine,
                            &ColourSearch::RefineAlternatives, &ColourSearch::Confirm}) {
        if (result != kStepOk)
            return result;
        result = (this->*step)();
    }
    if (result == kStepOk)
        result = MarkFinally(k);
    if (result == kStepOk)
        Record(k);
    return result;
}

int32_t ColourSearch::ChooseChannel(int32_t k)
{
    const int32_t wide = level_ + kWideRowBase, chroma = level_ + kChromaRowBase;
    const int32_t rgbRows[3] = {wide, wide, wide};
    const int32_t lccRows[3] = {wide, chroma, chroma};
    int32_t* rgbHists[3] = {rgbHist_[0].bins(), rgbHist_[1].bins(), rgbHist_[2].bins()};
    int32_t* lccHists[3] = {lccHist_[0].bins(), lccHist_[1].bins(), lccHist_[2].bins()};
    // Histograms of the unassigned candidates only (mask == kCandidate) in both colour spaces,
    // with rows raised by level_.
    int32_t result = bgpGetImageHistogram(1, a_.rgb, a_.lcc, a_.mask, kCandidate, rgbHists,
                                          lccHists, wideChannels_, a_.width, a_.height,
                                          a_.planeStride, a_.maskStride, rgbRows, lccRows, 1, 0);
    if (result != kBgpOk)
        return result;

    // A candidate with more peaks wins when they are clearer or its
    // valleys lower. The first always wins (a last peak is never shallow);
    // without a winner the last RGB channel would serve.
    int32_t bestPeaks = 0, bestClear = 0, bestValley = 0;
    int32_t leastShallow[2] = {a_.shallowStart, a_.shallowStart};  // RGB, LCC
    Range boxes[2][3] = {};
    winnerChannel_ = wideChannels_ - 1;
    winnerRgb_ = true;
    maxCount_ = 0;
    for (int32_t i = 0; i < wideChannels_; ++i)
        for (const bool rgb : {true, false}) {
            Analysis an;
            // Colour 1's LCC analyses also report the page's outer peaks; any channel without a
            // peak ends the search even when others have one.
            result = Analyse(rgb ? rgbHists[i] : lccHists[i], peakHeight_, minHeight_, a_.minArea,
                             0, 0, k == 1 && !rgb ? 1 : 0, an);
            if (result != kBgpOk)
                return result;
            if (an.found == 0)
                return kStepFinish;
            if (k == 1 && !rgb) {
                firstPeak_[i] = an.first;
                lastPeak_[i] = an.last;
            }
            // Extents are capped per space: rgbCap for RGB, lccCaps[i] for each LCC channel.
            const int32_t cap = rgb ? a_.rgbCap : a_.lccCaps[i];
            boxes[rgb ? 0 : 1][i] = {an.pos, std::min(an.left, cap), std::min(an.right, cap)};
            const int32_t clear = an.peaks - an.shallow;
            // Candidates come as R, L, G, C1, B, C2; with peaks no fewer than the best, one that
            // is no clearer still wins when its valley sum is no larger, so ties go to the later
            // candidate.
            if (an.peaks >= bestPeaks && (clear > bestClear || an.valleySum <= bestValley)) {
                bestPeaks = an.peaks;
                bestClear = clear;
                bestValley = an.valleySum;
                // Each space's least shallow count starts at shallowStart and falls only through
                // that space's winners.
                int32_t& least = leastShallow[rgb ? 0 : 1];
                least = std::min(least, an.shallow);
                winnerChannel_ = i;
                winnerRgb_ = rgb;
                maxCount_ = an.peaks;
            }
        }
    winner_ = boxes[winnerRgb_ ? 0 : 1][winnerChannel_];
    // A negative least shallow count is raised to 0.
    leastShallow_ = std::max(leastShallow[winnerRgb_ ? 0 : 1], 0);

    const char* kind = winnerRgb_ ? "RGB" : "LCC";
    MDBG(kBgpHistogramLevel, "", "", "[%s:%d] %s C-2.Get COI Info: IsRGB=%d, MaxCount=%d\n", kUnit,
         __LINE__, log_.pFunction, winnerRgb_ ? 1 : 0, maxCount_);
    MDBG(kBgpHistogramLevel, "", "", "[%s:%d] %s C-2.Get COI Info: %s - SelectChannel=%d\n", kUnit,
         __LINE__, log_.pFunction, kind, winnerChannel_);
    MDBG(kBgpHistogramLevel, "", "",
         "[%s:%d] %s C-2.Get COI Info: %s - Val=%d, RangeL=%d, RangeH=%d\n", kUnit, __LINE__,
         log_.pFunction, kind, winner_.centre, winner_.lower, winner_.upper);
    return kStepOk;
}

int32_t ColourSearch::MarkProvisionally()
{
    // Only the winner channel's slots are filled, so the provisional mark tests that one channel.
    int32_t box[kBgpBoxWords] = {};
    box[kBgpBoxChannel] = winnerChannel_;
    box[kBgpBoxCentre + winnerChannel_] = winner_.centre;
    box[kBgpBoxLower + winnerChannel_] = winner_.lower;
    box[kBgpBoxUpper + winnerChannel_] = winner_.upper;
    int64_t count = 0;
    // Candidates inside the winner's box are written as kProvisional into copy_; the label mask is
    // only read.
    const int32_t result = bgpMarkTargetColor(
        1, winnerRgb_ ? a_.rgb : a_.lcc, a_.mask, copy_.get(), kCandidate, box, kProvisional,
        a_.width, a_.height, a_.planeStride, a_.maskStride, a_.width, a_.minArea, &count);
    if (result != kBgpOk)
        return result;
    // Fewer than minArea samples ends the search with the colours found so far.
    return count < a_.minArea ? kStepFinish : kStepOk;
}

// A channel's range from its analysis: the extents capped at lccCap and
// scaled, widened by lccCap on a side with no further peak of the page.
Range ColourSearch::Widened(int32_t channel, const Analysis& an) const
{
    // Example with lccCap 20 and widthScalePercent 150: extents 30 and 10 give 20 x 1.5 = 30 and
    // 10 x 1.5 = 15; when colour 1's first page peak is at or above this centre, the lower extent
    // becomes 50.
    Range r = {an.pos, 0, 0};
    r.lower =
        static_cast<int32_t>(int64_t{std::min(an.left, a_.lccCap)} * a_.widthScalePercent / 100);
    r.upper =
        static_cast<int32_t>(int64_t{std::min(an.right, a_.lccCap)} * a_.widthScalePercent / 100);
    if (firstPeak_[channel] >= r.centre)
        r.lower += a_.lccCap;
    if (r.centre >= lastPeak_[channel])
        r.upper += a_.lccCap;
    return r;
}

void ColourSearch::LogRange(int nLine, const char* pWhat, int32_t channel, int32_t count,
                            const Range& r) const
{
    MDBG(kBgpHistogramLevel, "", "", "[%s:%d] %s C-5.Get COI %s: LCC - ChNo=%d, MaxCount=%d\n",
         kUnit, nLine, log_.pFunction, pWhat, channel, count);
    MDBG(kBgpHistogramLevel, "", "",
         "[%s:%d] %s C-5.Get COI %s: LCC - Value=%d, RangeL=%d, RangeH=%d\n", kUnit, nLine,
         log_.pFunction, pWhat, r.centre, r.lower, r.upper);
}

int32_t ColourSearch::Refine()
{
    const int32_t wide = level_ + kWideRowBase, chroma = level_ + kChromaRowBase;
    const int32_t lccRows[3] = {wide, chroma, chroma};
    // The unassigned candidates' histograms are done with: these take
    // their place.
    int32_t* hists[3] = {lccHist_[0].bins(), lccHist_[1].bins(), lccHist_[2].bins()};
    // Histograms of the provisional samples in copy_, LCC only, with the same rows as
    // ChooseChannel; the RGB histograms are left alone.
    const int32_t result = bgpGetImageHistogram(1, nullptr, a_.lcc, copy_.get(), kProvisional,
                                                nullptr, hists, wideChannels_, a_.width, a_.height,
                                                a_.planeStride, a_.width, nullptr, lccRows, 1, 0);
    if (result != kBgpOk)
        return result;

    alternatives_.Clear();
    // Preset so a grey page, which analyses L alone, keeps C1 and C2 at the neutral centre with
    // zero extents.
    lcc_[kC1] = lcc_[kC2] = {kBgpNeutralChroma, 0, 0};
    for (int32_t c = 0; c < wideChannels_; ++c) {
        Analysis an;
        const int32_t analysed =
            Analyse(hists[c], peakHeight_, minHeight_, a_.minArea, 0, 0, 0, an);
        if (analysed != kBgpOk)
            return analysed;
        if (an.found == 0)
            return kStepFinish;
        lcc_[c] = Widened(c, an);
        LogRange(__LINE__, "Info", c, an.peaks, lcc_[c]);
        // A channel's second peak is kept as an alternative Confirm may fall back on.
        if (an.hasSecond != 0)
            alternatives_.Offer(c, an.secondPos, an.secondPercent);
    }
    return kStepOk;
}

// On a colour page each alternative is placed at the peak its position
// falls in; on a grey page it stays a bare position.
int32_t ColourSearch::RefineAlternatives()
{
    if (wideChannels_ != 3)
        return kStepOk;
    for (int32_t s = 0; s < BgpAlternatives::kSlots; ++s) {
        if (!alternatives_.Used(s))
            continue;
        BgpAlternative& alt = alternatives_[s];
        Analysis an;
        // targetMode 1 at the alternative's position analyses the peak around that position; an
        // alternative whose analysis finds none is dropped.
        const int32_t result = Analyse(lccHist_[alt.channel].bins(), peakHeight_, minHeight_,
                                       a_.minArea, 1, alt.position, 0, an);
        if (result != kBgpOk)
            return result;
        if (an.found == 0) {
            alternatives_.Drop(s);
            continue;
        }
        const Range r = Widened(alt.channel, an);
        alt.centre = r.centre;
        alt.lower = r.lower;
        alt.upper = r.upper;
        LogRange(__LINE__, "Second Info", alt.channel, an.peaks, r);
    }
    return kStepOk;
}

int32_t ColourSearch::Confirm()
{
    mixed_ = 0;
    const int32_t targets = wideChannels_ == 3 ? 3 : 1;
    // t advances on success or when no alternative is left; taking one restarts at t = 0 with
    // mixed_ cleared, so every channel is confirmed again against the new centre.
    for (int32_t t = 0; t < targets;) {
        const Confirmation& how = kConfirm[t];
        const int32_t* pair = how.pairLC1 ? PairLC1() : PairC1C2();
        int32_t found = 0, left = 0, right = 0, around = 0;
        // The half width grows only while nothing is found.
        for (int32_t half = kFirstHalfWidth; half <= kLastHalfWidth && found == 0; ++half) {
            const int32_t result = bgpGetCOIInfo2D(
                pair, how.orientation, lcc_[t].centre, lcc_[how.partner].centre, half, how.row,
                a_.lccCaps[t], peakHeight_, minHeight_, a_.minArea, &found, &left, &right, &around);
            if (result != kBgpOk)
                return result;
        }
        if (found != 0) {
            // Only the extents change; the centre stays from Refine or the alternative. Example:
            // left 12 with widthScalePercent 150 gives a lower extent of 18.
            lcc_[t].lower = static_cast<int32_t>(int64_t{left} * a_.widthScalePercent / 100);
            lcc_[t].upper = static_cast<int32_t>(int64_t{right} * a_.widthScalePercent / 100);
            // L never counts toward mixed_.
            if (t != kL && around > 0)
                ++mixed_;
            ++t;
            continue;
        }
        // A failed channel looks for an alternative of itself or its partner; the alternative
        // replaces the range of the channel it belongs to, and without one the failed channel
        // keeps its Widened range.
        const BgpAlternative* alt = alternatives_.Take(t, how.partner);
        if (alt == nullptr) {
            ++t;
            continue;
        }
        lcc_[alt->channel] = {alt->centre, alt->lower, alt->upper};
        mixed_ = 0;
        t = 0;
    }
    return kStepOk;
}

int32_t ColourSearch::MarkFinally(int32_t k)
{
    int32_t box[kBgpBoxWords] = {};
    box[kBgpBoxChannel] = wideChannels_ == 3 ? kBgpBoxAllChannels : kL;
    for (int32_t c = 0; c < 3; ++c) {
        box[kBgpBoxCentre + c] = lcc_[c].centre;
        box[kBgpBoxLower + c] = lcc_[c].lower;
        box[kBgpBoxUpper + c] = lcc_[c].upper;
    }
    // Candidates inside the box get label k in the label mask itself, which is both input and
    // output; marked_ receives their count.
    const int32_t result =
        bgpMarkTargetColor(0, a_.lcc, a_.mask, a_.mask, kCandidate, box, k, a_.width, a_.height,
                           a_.planeStride, a_.maskStride, a_.maskStride, a_.minArea, &marked_);
    if (result != kBgpOk)
        return result;
    // Fewer than minArea samples ends the search without a record for colour k.
    return marked_ < a_.minArea ? kStepFinish : kStepOk;
}

void ColourSearch::Record(int32_t k)
{
    // Record k is written in full here; MergeTest may then change its group and RGB.
    BGPCOIRecord& r = a_.records[k];
    r = BGPCOIRecord();
    r.lValid = 1;
    r.lLabel = k;
    r.lGroup = k;
    // Example: 3000 marked of 20000 candidates on entry gives 15; the divisor is the entry count,
    // not the current unassigned count.
    r.lAreaPercent =
        a_.candidates > 0 ? static_cast<int32_t>(marked_ * 100 / a_.candidates) : kBgpNoRatio;
    r.lL = lcc_[kL].centre;
    r.lC1 = lcc_[kC1].centre;
    r.lC2 = lcc_[kC2].centre;
    // Example: C1 40 and C2 80 give 50.
    r.lHueRatio = r.lC2 != 0 ? 100 * r.lC1 / r.lC2 : kBgpNoRatio;
    int32_t rgb[3];
    bgpConvertLCCToRGB_INT(r.lL, r.lC1, r.lC2, &rgb[0], &rgb[1], &rgb[2]);
    // The converted centre can leave 0..255, so each channel is clamped.
    r.lR = std::clamp(rgb[0], 0, kRgbMax);
    r.lG = std::clamp(rgb[1], 0, kRgbMax);
    r.lB = std::clamp(rgb[2], 0, kRgbMax);
    int32_t* mins[3] = {&r.lLMin, &r.lC1Min, &r.lC2Min};
    int32_t* maxs[3] = {&r.lLMax, &r.lC1Max, &r.lC2Max};
    for (int32_t c = 0; c < 3; ++c) {
        *mins[c] = std::max(lcc_[c].centre - lcc_[c].lower, 0);
        *maxs[c] = std::min(lcc_[c].centre + lcc_[c].upper + 1, kBgpHistogramBins);
    }
    // Subtracted before MergeTest, so the undo in Run adds marked_ back.
    unassigned_ -= marked_;
    // mixed_ > 1 means both chroma channels reported something around their peak.
    r.lType = bgpColourType(r, mixed_ > 1, a_.chromaHigh, a_.chromaLow);
}

void ColourSearch::CountLabelHistograms(int32_t k)
{
    // Clears the histograms of labels 0 .. k (label k + 1's start is label k's end); mask values
    // outside 1..k, kCandidate among them, are skipped. On a grey page only L is counted and the
    // chroma histograms stay zero.
    std::fill(labelHists_.get(), LabelHistogram(k + 1, 0), 0);
    for (int32_t y = 0; y < a_.height; ++y) {
        const uint8_t* mask = a_.mask + int64_t{y} * a_.maskStride;
        const int64_t row = int64_t{y} * a_.planeStride;
        for (int32_t x = 0; x < a_.width; ++x) {
            const int32_t label = mask[x];
            if (label < 1 || label > k)
                continue;
            for (int32_t c = 0; c < wideChannels_; ++c)
                ++LabelHistogram(label, c)[a_.lcc[c][row + x]];
        }
    }
}

// Whether colour k joins an earlier colour's group; record k takes the
// group and its colour when it does.
int32_t ColourSearch::MergeTest(int32_t k, bool& merged)
{
    merged = false;
    // Colour 1 has nothing to join, and after an undo merging is off.
    if (k <= 1 || !mergingAllowed_)
        return kBgpOk;
    CountLabelHistograms(k);
    const int64_t n = marked_;
    // Example: a new colour of 4000 samples gives smoothAbove 80, peak height 200 and least height
    // 80.
    const int32_t smoothAbove = ShareOf(kMergeLeastShare, n);
    const int32_t peakHeight = ShareOf(kMergePeakShare, n);
    const int32_t leastHeight = ShareOf(kMergeLeastShare, n);
    const BgpMergeRules rules = {wideChannels_, a_.lccCap, a_.ratioTolerance};
    BGPCOIRecord* records = a_.records;

    BgpMergeChoice choice;
    // Each earlier colour is tried in turn; it is scored only when every channel of its joined,
    // smoothed histograms shows a peak.
    for (int32_t m = 1; m < k; ++m) {
        BgpMergePeaks peaks = {};
        bool analysed = true;
        for (int32_t c = 0; c < wideChannels_ && analysed; ++c) {
            BgpHistogram joined = {};
            int32_t* h = joined.bins();
            const int32_t* added = LabelHistogram(k, c);
            // During the search records[m].lLabel is m; Finish has not compacted the records yet.
            const int32_t* earlier = LabelHistogram(records[m].lLabel, c);
            for (int32_t v = 0; v < kBgpHistogramBins; ++v)
                h[v] = added[v] + earlier[v];
            int32_t result = bgpGaussianBlur(h, h, kBgpHistogramBins, kBgpHistogramSpare,
                                             kMergeRows[c], 0, smoothAbove);
            Analysis an;
            if (result == kBgpOk)
                result = Analyse(h, peakHeight, leastHeight, a_.minArea, 0, 0, 0, an);
            if (result != kBgpOk)
                return result;
            analysed = an.found != 0;
            peaks.peaks[c] = an.peaks;
            peaks.shallow[c] = an.shallow;
            if (c == kL)
                peaks.lShallowAround = an.shallowAround;
        }
        if (analysed)
            bgpScoreMergePartner(peaks, records[m], m, records[k], rules, choice);
    }
    if (choice.candidate == 0)
        return kBgpOk;

    // A choice that does not join at once falls to the contact test over all labels of the
    // candidate's group.
    merged = choice.JoinsAtOnce();
    if (!merged) {
        // At most k - 1 <= colourLimit labels, within the array.
        const int32_t group = records[choice.candidate].lGroup;
        int32_t labels[kBgpRecordArraySize];
        int32_t count = 0;
        for (int32_t m = 1; m < k; ++m)
            if (records[m].lGroup == group)
                labels[count++] = records[m].lLabel;
        int64_t contacts = 0, border = 0;
        const int32_t result = bgpColorMergeAreaRatio(k, count, labels, a_.mask, a_.width,
                                                      a_.height, a_.maskStride, &contacts, &border);
        if (result != kBgpOk)
            return result;
        // Example: with n 1000, 40 contacts on a border of 100 merge (4000 >= 3500 and 10000 >=
        // 8000); a zero border or zero count never merges.
        merged = border > 0 && n > 0 && contacts * 100 >= kContactPercent * border &&
                 border * 100 >= kBorderPercent * n;
    }
    if (merged) {
        // The joined colour takes the group and the RGB; its LCC centre and box stay its own, and
        // the mask keeps label k.
        const BGPCOIRecord& into = records[choice.candidate];
        records[k].lGroup = into.lGroup;
        records[k].lR = into.lR;
        records[k].lG = into.lG;
        records[k].lB = into.lB;
    }
    return kBgpOk;
}

bool ColourSearch::ShouldStop() const
{
    int64_t percent = kStopPercent;
    if (a_.stopAreaPercent > kStopPercent)
        percent += kWideStopPercent + (leastShallow_ >= a_.shallowLimit ? kShallowStopPercent : 0);
    // Both conditions must hold. Example: candidates 100000, stop area 35000 and 20 percent: 15000
    // unassigned stops (1500000 < 2000000), 25000 does not.
    const bool littleLeft = unassigned_ < stopArea_ && unassigned_ * 100 < percent * a_.candidates;
    // The search also stops when, after a merge, the colours that joined no group reach
    // groupLimit, when colours_ passes colourLimit, or after an undo.
    return maxCount_ <= leastShallow_ || (merged_ > 0 && colours_ - merged_ >= a_.groupLimit) ||
           colours_ > a_.colourLimit || littleLeft || !mergingAllowed_;
}

// Groups too small are dropped; several neutral groups leave no colour
// neutral.
void ColourSearch::Finish()
{
    BGPCOIRecord* records = a_.records;
    // A lone colour is never dropped.
    if (colours_ > 1) {
        int64_t groupArea[kBgpRecordArraySize] = {};
        for (int32_t r = 1; r <= colours_; ++r)
            groupArea[records[r].lGroup] += records[r].lAreaPercent;
        int32_t kept = 0;
        // Whole groups are kept or dropped together; kept records move down in order keeping
        // lLabel and lGroup, so after a drop a record's position and its mask label may differ.
        for (int32_t r = 1; r <= colours_; ++r)
            if (groupArea[records[r].lGroup] >= a_.stopAreaPercent)
                records[++kept] = records[r];
        // Freed positions are zeroed, so they read as invalid.
        std::fill(records + kept + 1, records + colours_ + 1, BGPCOIRecord());
        colours_ = kept;
    }
    int32_t neutralLeaders = 0;
    // A group's leader is the record whose label equals its group, the group's first colour.
    for (int32_t r = 1; r <= colours_; ++r)
        if (records[r].lType == kBgpNeutral && records[r].lLabel == records[r].lGroup)
            ++neutralLeaders;
    // With several neutral groups every neutral record, joined ones included, becomes
    // unclassified.
    if (neutralLeaders > 1)
        for (int32_t r = 1; r <= colours_; ++r)
            if (records[r].lType == kBgpNeutral)
                records[r].lType = kBgpUnclassified;
}

}  // namespace

int32_t bgpColorDetect(const uint8_t* const pRgbPlanes[3], const uint8_t* const pLccPlanes[3],
                       uint8_t* pLabelMask, int32_t channels, int32_t width, int32_t height,
                       int32_t planeStride, int32_t maskStride, int32_t resolution,
                       int32_t stopAreaPercent, double heightRatio, double minHeightRatio,
                       int32_t minArea, int32_t widthScalePercent, int32_t groupLimit,
                       int32_t colourLimit, int32_t shallowStart, int32_t shallowLimit,
                       int32_t rgbCap, const int32_t lccCaps[3], int32_t lccCap,
                       int32_t ratioTolerance, int32_t chromaHigh, int32_t chromaLow,
                       int32_t* pCount, BGPCOIRecord* pRecords, int64_t* pCandidates)
{
    const BgpLog log(kUnit, __func__, kBgpStepLevel, __LINE__);
    // With minArea below 1 no colour is sought: pCount gets 0 if given, and records, mask and
    // pCandidates stay untouched.
    if (minArea < 1) {
        MDBG(kBgpStepLevel, "", "", "[%s:%d] %s No detected color!!\n", kUnit, __LINE__, __func__);
        if (pCount != nullptr)
            *pCount = 0;
        return log.Return(__LINE__, kBgpOk);
    }
    // All six plane pointers are required, even when channels is 1.
    bool planes = pRgbPlanes != nullptr && pLccPlanes != nullptr;
    for (int32_t c = 0; c < 3 && planes; ++c)
        planes = pRgbPlanes[c] != nullptr && pLccPlanes[c] != nullptr;
    // colourLimit at most kBgpMaxColours keeps record colourLimit + 1 inside the record array.
    if (!planes || pLabelMask == nullptr || lccCaps == nullptr || pCount == nullptr ||
        pRecords == nullptr || pCandidates == nullptr || (channels != 1 && channels != 3) ||
        width < 1 || height < 1 || planeStride < width || maskStride < width || resolution < 1 ||
        colourLimit < 1 || colourLimit > kBgpMaxColours || *pCandidates < 0)
        return log.WrongParameters(__LINE__);

    const Arguments args = {
        pRgbPlanes,  pLccPlanes,        pLabelMask, channels,        width,        height,
        planeStride, maskStride,        resolution, stopAreaPercent, heightRatio,  minHeightRatio,
        minArea,     widthScalePercent, groupLimit, colourLimit,     shallowStart, shallowLimit,
        rgbCap,      lccCaps,           lccCap,     ratioTolerance,  chromaHigh,   chromaLow,
        pRecords,    *pCandidates};
    // search holds a reference to args, which lives until this call returns.
    ColourSearch search(args, log);
    const int32_t result = search.Run();
    // On failure pCount and pCandidates are not written, though the mask and records may already
    // hold colours.
    if (result != kBgpOk)
        return result;
    *pCount = search.Count();
    *pCandidates = search.Unassigned();
    return log.Return(__LINE__, kBgpOk);
}
