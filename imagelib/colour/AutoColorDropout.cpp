// AutoColorDropout - automatic colour dropout: coloured printing removed
// from a colour page, the dark ink kept, as grey or black and white.
//
//   AutoColorDropout          the call (the colour detection not yet there)
//   AutoColorDropoutDetected  the same on detection results handed in
//
// The paper colour comes from a 50-dpi copy. Filters 1 to 3 drop their
// hue's fixed palette (fast) or the hue's detected colours and then the
// palette, merged (quality); filter 4 drops the caller's colours in hue
// groups, merged; filter 5 drops the page's dominant hue. A page with
// nothing to drop takes the grey-stretch road: its grey levels up to a
// point read off the histogram stretched over the whole range.
#include "colour/AutoColorDropout.h"
#include "colour/Colour.h"
#include "colour/ColourShading.h"
#include "colour/DropColor.h"
#include "colour/GrayPageDescription.h"

#include "threshold/Threshold.h"

#include "frame/ChannelBackground.h"
#include "frame/Public.h"
#include "frame/Scaling.h"
#include "frame/debug.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr char kUnit[] = "AutoColorDropout";
constexpr uint32_t kLogLevel = 1;

// The paper colour is found on a copy resampled to 50 dpi, not on the full page.
constexpr int32_t kPaperDpi = 50;
constexpr uint8_t kBinaryThreshold = 128;  // BW.BWThreshold
constexpr int32_t kForcedStrength = 10;    // lFastMode 1
constexpr int32_t kUndarkenedStrength = 10;
// A stronger value in the record is written back as 20.
constexpr int32_t kStrongestDrop = 20;
constexpr int32_t kForcingFastMode = 1;
constexpr int32_t kFilterRed = 1;
constexpr int32_t kFilterList = 4;
constexpr int32_t kFilterDominant = 5;
constexpr int32_t kDetectionLimit = 16;  // records the detection may fill
constexpr int32_t kCallerListLimit = 5;  // colours filter 4 accepts
constexpr uint8_t kListEnd = 255;        // the triple 255, 255, 255 ends the list

// The grey-stretch road's histogram scan.
constexpr int32_t kStretchScanTop = 253;
constexpr int32_t kStepDropLow = 101;  // a bin this far below the next lighter one
constexpr int32_t kStepDropHigh = 219;
// A step counts only when its own bin holds at most 999 pixels.
constexpr int32_t kStepBinLimit = 999;
// A peak must be a local maximum holding at least 1001 pixels.
constexpr int32_t kPeakBinLeast = 1001;
constexpr int32_t kPointFromPeak = 101;  // a point this far from the peak moves
constexpr int32_t kPeakMargin = 20;      // to this far below it
// Used when no step is found; the peak rule then usually moves it.
constexpr int32_t kNoStretchPoint = 255;
// The stretch factor is kept in fixed point with 1024 as one.
constexpr int32_t kStretchShift = 10;
constexpr uint8_t kWhite = 255;

// The ink colour the engine keeps, passed as its three keep values.
struct Keep {
    int32_t r, g, b;
};

// One hue's fixed drop colours, used in fast mode and as the second pass of quality mode.
struct Palette {
    ACDColor shades[kSelectedColourLimit];
    Keep keep;
    ACDColorClass hue;
};

// The five typical shades of each hue and the ink kept with them.
constexpr Palette kPalettes[] = {
    {{{255, 29, 19, 0, 0, 0, kClassRed},
      {226, 158, 143, 0, 0, 0, kClassRed},
      {162, 44, 31, 0, 0, 0, kClassRed},
      {192, 59, 40, 0, 0, 0, kClassRed},
      {120, 20, 15, 0, 0, 0, kClassRed}},
     {0, 0, 0},
     kClassRed},
    {{{10, 80, 10, 0, 0, 0, kClassGreen},
      {47, 120, 30, 0, 0, 0, kClassGreen},
      {30, 160, 40, 0, 0, 0, kClassGreen},
      {30, 100, 35, 0, 0, 0, kClassGreen},
      {190, 200, 25, 0, 0, 0, kClassGreen}},
     {10, 0, 30},
     kClassGreen},
    {{{100, 170, 180, 0, 0, 0, kClassBlue},
      {10, 41, 110, 0, 0, 0, kClassBlue},
      {34, 106, 168, 0, 0, 0, kClassBlue},
      {8, 30, 80, 0, 0, 0, kClassBlue},
      {19, 70, 140, 0, 0, 0, kClassBlue}},
     {10, 30, 0},
     kClassBlue},
};
// The ink kept when dropping the caller's colours or a single colour of another hue.
constexpr Keep kBlackInk{0, 0, 0};

// Indexes kPalettes by the hue's offset from kClassRed, so the hue must lie within the three
// entries' range; callers test this before calling.
const Palette& PaletteOf(ACDColorClass hue)
{
    return kPalettes[hue - kClassRed];
}

// Ticks: start, paper colour, colour list, the two on entering the drop
// stage, start of dropping, end.
enum Tick { kStart, kPaper, kList, kStage, kStage2, kDropping, kEnd, kTicks };

// One call's state. Work blocks are released with it; the output only
// when the call fails and allocated it.
struct Dropout {
    const uint8_t* src;
    int32_t width, height;
    uint16_t dpi;
    int32_t filter;  // the output record's ColorFilter
    bool fast;
    bool grayOut;
    int32_t sensitivity;
    // The caller's output pointer; an empty one is filled with a block of this call.
    uint8_t** ppDes;
    // Set only when this call allocated *ppDes; it tells Fail whether to free the block.
    bool ownsOutput;
    uint32_t* pOutWidth;
    uint32_t* pOutHeight;
    NIDATA* ni;
    LF_STATUS* status;
    PaperColour paper;
    // The 24-bit 50-dpi copy, a work block that GreyStretch releases early.
    uint8_t* copy50;
    int32_t w50, h50;
    std::array<int32_t, kTicks> ticks;
    // Every block from Work, freed when the call's state goes out of scope, on success and on
    // failure alike; the output is never in this list.
    std::vector<void*> work;

    ~Dropout()
    {
        for (void* block : work)
            FreeMemory(block);
    }
    int64_t Pixels() const { return int64_t{width} * height; }
    // The size is raised to at least 1 so a zero request still gets a block. A failed allocation
    // returns null and is not recorded.
    uint8_t* Work(uint64_t size)
    {
        void* block = LFAllocateSize(nullptr, std::max<uint64_t>(size, 1), LF_ALLOC_ZEROFILL);
        if (block != nullptr)
            work.push_back(block);
        return static_cast<uint8_t*>(block);
    }
    void Release(void* block)
    {
        // The block leaves the list before it is freed, so the destructor does not free it a
        // second time.
        work.erase(std::remove(work.begin(), work.end(), block), work.end());
        FreeMemory(block);
    }
    void Mark(Tick t) { MGetTickCount(&ticks[t]); }
    // A failure after the output exists: a block of this call goes.
    int32_t Fail(int32_t code)
    {
        // A caller's own block is left in place; only a block this call allocated is freed and
        // *ppDes cleared.
        if (ownsOutput) {
            FreeMemory(*ppDes);
            *ppDes = nullptr;
            ownsOutput = false;
        }
        return code;
    }
};

void LogStep(int line, const char* step)
{
    MDBG(kLogLevel, "", "", "[%s:%d] %s in: \n", kUnit, line, step);
}

int32_t Done(Dropout& d)
{
    d.Mark(kEnd);
    // Each span is the difference of two ticks in Tick order. Ticks marked one after another with
    // nothing between them give spans of about zero.
    const auto span = [&d](Tick from, Tick to) { return long{d.ticks[to] - d.ticks[from]}; };
    MDBG(LF_LV_TIME, "", "", "\n\t%ld\t%ld\t%ld\t%ld\t%ld\t%ld\t\n", span(kStart, kPaper),
         span(kPaper, kList), span(kList, kStage), span(kStage, kStage2), span(kStage2, kDropping),
         span(kDropping, kEnd));
    return 0;
}

// Drop strength: the record's value clamped and written back, the
// dynamic threshold and the sensitivity it gives.
int32_t ApplyStrength(uint8_t& strength, int32_t fastMode, NIDATA* ni)
{
    // Fast mode 1 forces strength 10 before the clamp. Traced: 5 gives threshold 25 and
    // sensitivity 5; 10 gives 20 and 10; 15 gives 11 and int(4 x 0.45) + 11 = 12; 30 is written
    // back as 20 and gives 1 and int(9 x 0.45) + 11 = 15.
    if (fastMode == kForcingFastMode)
        strength = kForcedStrength;
    int32_t t = strength;
    if (t > kStrongestDrop) {
        strength = kStrongestDrop;
        t = kStrongestDrop;
    }
    uint8_t& dy = ni->OutImage.BW.DyThreshold;
    if (t < kUndarkenedStrength) {
        dy = static_cast<uint8_t>(30 - t);
        return t;
    }
    if (t == kUndarkenedStrength) {
        dy = 20;
        return 10;
    }
    dy = static_cast<uint8_t>(41 - 2 * t);
    return static_cast<int32_t>((t - 11) * 0.45) + 11;
}

int32_t Engine(Dropout& d, int32_t mode, const uint8_t* mask, int32_t maskValue, ACDColor* colours,
               int32_t count, const Keep& keep, uint8_t** out)
{
    // Hands the engine the page, the paper colour, the kept ink and the sensitivity; the result
    // lands in *out in the mode OutImage.OutMode names.
    return DoDropColor(d.src, d.width, d.height, d.dpi, mode, mask, maskValue, colours, count,
                       d.paper.r, d.paper.g, d.paper.b, keep.r, keep.g, keep.b, d.sensitivity, out,
                       d.pOutWidth, d.pOutHeight, d.ni, d.status);
}

// An engine call into a grey work image, whatever the page goes out as.
int32_t EngineToGray(Dropout& d, int32_t mode, const uint8_t* mask, int32_t maskValue,
                     ACDColor* colours, int32_t count, const Keep& keep, uint8_t* gray)
{
    uint16_t& outMode = d.ni->OutImage.OutMode;
    const uint16_t kept = outMode;
    // The output mode is switched to grey just for this call so the engine writes one byte per
    // pixel into gray; it is put back whatever the engine returns.
    outMode = kOutModeGray;
    const int32_t result = Engine(d, mode, mask, maskValue, colours, count, keep, &gray);
    outMode = kept;
    return result;
}

// The grey work page binarised into the output.
int32_t Binarise(Dropout& d, const uint8_t* gray)
{
    // The grey description is written first because DoScanEye reads the record it sets up; the
    // binarised rows go into *ppDes.
    DescribeGrayWorkPage(d.ni, d.width);
    return DoScanEye(*d.ppDes, gray, d.ni, static_cast<int32_t>(d.ni->InImage.Line), d.status);
}

// Fast mode, or a quality call that fell back to the palette.
int32_t OnePass(Dropout& d, const uint8_t* mask, int32_t maskValue, ACDColor* colours,
                int32_t count, const Keep& keep)
{
    // The three stage ticks are marked together because one pass has no separate stages.
    d.Mark(kStage);
    d.Mark(kStage2);
    d.Mark(kDropping);
    const int32_t result = Engine(d, d.filter, mask, maskValue, colours, count, keep, d.ppDes);
    return result != 0 ? d.Fail(result) : Done(d);
}

// Quality mode: the found colours, then the palette, merged.
int32_t TwoPasses(Dropout& d, const uint8_t* mask, int32_t maskValue, ACDColor* first,
                  int32_t firstCount, ACDColor* second, int32_t secondCount, const Keep& keep)
{
    d.Mark(kStage);
    d.Mark(kStage2);
    d.Mark(kDropping);
    // Two full-size grey images hold the results of the two passes until they are merged.
    uint8_t* a = d.Work(uint64_t(d.Pixels()));
    uint8_t* b = d.Work(uint64_t(d.Pixels()));
    if (a == nullptr || b == nullptr)
        return d.Fail(ERR_LOWMEMORY);
    int32_t result = EngineToGray(d, d.filter, mask, maskValue, first, firstCount, keep, a);
    if (result != 0)
        return d.Fail(result);
    MDBG_IMG(a, d.width, d.height, LF_DUMP_GRAY, d.dpi, "AutoColorDropout_ucpDropImage0.tif");
    result = EngineToGray(d, d.filter, mask, maskValue, second, secondCount, keep, b);
    if (result != 0)
        return d.Fail(result);
    MDBG_IMG(b, d.width, d.height, LF_DUMP_GRAY, d.dpi, "AutoColorDropout_ucpDropImage1.tif");
    if (d.grayOut) {
        // Grey output: the two passes are merged straight into the output.
        CompareDropImage(a, d.width, d.height, b, d.ppDes, d.status);
        return Done(d);
    }
    // Black-and-white output: the merge goes into a third grey image, which is then binarised into
    // the output.
    uint8_t* c = d.Work(uint64_t(d.Pixels()));
    if (c == nullptr)
        return d.Fail(ERR_LOWMEMORY);
    CompareDropImage(a, d.width, d.height, b, &c, d.status);
    result = Binarise(d, c);
    if (result != 0)
        return d.Fail(result);
    MDBG_IMG(c, d.width, d.height, LF_DUMP_GRAY, d.dpi, "AutoColorDropout_beforeDynamic.tif");
    MDBG_IMG(*d.ppDes, d.width, d.height, LF_DUMP_BW, d.dpi, "AutoColorDropout_afterDynamic.tif");
    return Done(d);
}

// The road that led to the grey stretch chooses its logs.
enum class StretchRoad { GreyOnly, EngineFoundPaper, NoDominantHue };

// The level up to which the grey page is stretched, read off its histogram.
int32_t StretchPointOf(const std::array<int32_t, 256>& hist)
{
    // Scans bins 254 down to 1, comparing each with the next lighter bin, and stops at the first
    // bin that is 101 to 219 pixels below it. Peaks are recorded only above that step. For
    // example, a peak at 240 and a step at 200 give 200. With no step, the point is 255 and the
    // peak 0, so |255 - 0| >= 101 moves the point to -20, and the page comes out white.
    int32_t point = -1;
    int32_t peak = 0;
    for (int32_t t = kStretchScanTop; t >= 0 && point < 0; --t) {
        const int32_t bin = hist[t + 1];
        MDBG(kLogLevel, "", "", "[%s:%d] GrayLevelHistogram[%d]=%d in: \n", kUnit, __LINE__, t + 1,
             bin);
        const int32_t below = hist[t + 2] - bin;
        if (below >= kStepDropLow && below <= kStepDropHigh && bin <= kStepBinLimit) {
            point = t + 1;
            MDBG(kLogLevel, "", "", "[%s:%d] THPoint=%d in: \n", kUnit, __LINE__, point);
        } else if (peak == 0 && bin > hist[t + 2] && bin > hist[t] && bin >= kPeakBinLeast) {
            peak = t + 1;
        }
    }
    if (point < 0) {
        MDBG(kLogLevel, "", "", "[%s:%d] THPoint=%d in: \n", kUnit, __LINE__, 0);
        point = kNoStretchPoint;
    }
    if (std::abs(point - peak) >= kPointFromPeak)
        point = peak - kPeakMargin;
    return point;
}

// Nothing to drop: the page's grey levels 0 to the stretch point spread
// over 0 to 255, everything lighter white.
int32_t GreyStretch(Dropout& d, StretchRoad road)
{
    NIDATA_INIMAGE& in = d.ni->InImage;
    if (road == StretchRoad::GreyOnly)
        MDBG(kLogLevel, "", "", "[%s:%d] i50dpiH=%d i50dpiW=%d in: \n", kUnit, __LINE__, d.h50,
             d.w50);
    uint8_t* gray50 = d.Work(uint64_t(d.w50) * uint64_t(d.h50));
    if (gray50 == nullptr)
        return d.Fail(ERR_LOWMEMORY);
    // InImage is set to the small copy's size so that Color2Gray converts the 50-dpi copy.
    // ColorFilter is left at 0 after the call.
    in.Pixel = static_cast<uint32_t>(d.w50);
    in.Line = static_cast<uint32_t>(d.h50);
    d.ni->OutImage.Gray.ColorFilter = 0;
    int32_t result = Color2Gray(gray50, d.copy50, d.ni);
    if (result != 0)
        return d.Fail(result);
    if (road == StretchRoad::GreyOnly)
        LogStep(__LINE__, "4");
    std::array<int32_t, 256> hist{};
    // The histogram counts the 50-dpi grey copy, not the full page.
    for (int64_t i = 0; i < int64_t{d.w50} * d.h50; ++i)
        ++hist[gray50[i]];
    const int32_t point = StretchPointOf(hist);
    // Both small images are freed before the full-size grey page is allocated. copy50 is cleared
    // so nothing reads it afterwards.
    d.Release(gray50);
    d.Release(d.copy50);
    d.copy50 = nullptr;

    // InImage and the output size are set back to the full page for the second conversion and the
    // binarisation.
    in.Pixel = static_cast<uint32_t>(d.width);
    in.Line = static_cast<uint32_t>(d.height);
    d.ni->OutImage.ImageWidth = static_cast<uint32_t>(d.width);
    d.ni->OutImage.ImageHeight = static_cast<uint32_t>(d.height);
    uint8_t* gray = d.Work(uint64_t(d.Pixels()));
    if (gray == nullptr)
        return d.Fail(ERR_LOWMEMORY);
    result = Color2Gray(gray, d.src, d.ni);
    if (result != 0)
        return d.Fail(result);
    if (road == StretchRoad::GreyOnly)
        MDBG_IMG(gray, d.width, d.height, LF_DUMP_GRAY, d.dpi, "AutoColorDropout_TempImage.tif");

    // A point of 0 or below leaves nothing to stretch: a white page.
    const int64_t k = point > 0 ? static_cast<int64_t>(255.0 / point * 1024) : 0;
    // Grey output is written straight into the output. For black and white, the grey page is
    // overwritten in place and then binarised.
    uint8_t* stretched = d.grayOut ? *d.ppDes : gray;
    for (int64_t i = 0; i < d.Pixels(); ++i) {
        const int32_t g = gray[i];
        stretched[i] = point <= 0 || g > point
                           ? kWhite
                           : static_cast<uint8_t>(255 - ((k * (point - g)) >> kStretchShift));
    }
    if (!d.grayOut) {
        if (road == StretchRoad::GreyOnly) {
            LogStep(__LINE__, "5");
            MDBG(kLogLevel, "", "", "[%s:%d] THPoint=%d in: \n", kUnit, __LINE__, point);
            MDBG_IMG(gray, d.width, d.height, LF_DUMP_GRAY, d.dpi,
                     "AutoColorDropout_ucpTempImg2.tif");
        }
        result = Binarise(d, gray);
        if (road == StretchRoad::GreyOnly) {
            MDBG_IMG(*d.ppDes, d.width, d.height, LF_DUMP_BW, d.dpi,
                     "AutoColorDropout_ucppDesImg.tif");
            MDBG(kLogLevel, "", "", "[%s:%d] %s in: %d\n", kUnit, __LINE__, "6", result);
        }
        if (result != 0)
            return d.Fail(result);
    }
    // This road never marks the stage ticks, so it logs only three spans instead of going through
    // Done.
    if (road == StretchRoad::NoDominantHue) {
        d.Mark(kEnd);
        MDBG(LF_LV_TIME, "", "", "\n\t%ld\t%ld\t%ld\t\n", long{d.ticks[kPaper] - d.ticks[kStart]},
             long{d.ticks[kList] - d.ticks[kPaper]}, long{d.ticks[kEnd] - d.ticks[kList]});
        return 0;
    }
    return Done(d);
}

// Filters 1 to 3 in quality mode and filter 5, after the detection.
int32_t DropDetected(Dropout& d, BGPColorOfInterest* colours, int32_t count, const uint8_t* mask)
{
    d.Mark(kList);
    // The judgement's light-neutral label becomes the mask value the engine is given.
    const DetectedJudgement judgement = JudgeDetectedColours(colours, count, d.paper);
    const int32_t maskValue = judgement.lightNeutralLabel;
    // Filters 1 to 3 pick the hue that many steps from kClassRed.
    ACDColorClass hue = static_cast<ACDColorClass>(kClassRed + d.filter - kFilterRed);
    if (d.filter == kFilterDominant) {
        hue = ChooseDominantHue(judgement);
        ACDColor single{};
        // A dominant hue outside the three is dropped through the first colour of that hue found.
        // In quality mode a copy of it is dropped in a second pass and merged.
        if (hue == kClassOther && FirstOtherColour(colours, count, single)) {
            if (d.fast)
                return OnePass(d, mask, maskValue, &single, 1, kBlackInk);
            ACDColor again = single;
            return TwoPasses(d, mask, maskValue, &single, 1, &again, 1, kBlackInk);
        }
        // With no dominant hue and no single colour to drop, the page takes the grey stretch.
        if (hue != kClassRed && hue != kClassGreen && hue != kClassBlue)
            return GreyStretch(d, StretchRoad::NoDominantHue);
    }
    const Palette& palette = PaletteOf(hue);
    ACDColor shades[kSelectedColourLimit];
    std::copy(std::begin(palette.shades), std::end(palette.shades), shades);
    // Fast filters 1 to 3 return before the detection, so in this function d.fast holds only for
    // filter 5.
    SelectedColours selected = SelectHueColours(colours, count, hue);
    if (selected.count == 0)
        return OnePass(d, mask, maskValue, shades, kSelectedColourLimit, palette.keep);
    if (d.fast)
        return OnePass(d, mask, maskValue, selected.entries, selected.count, palette.keep);
    // Quality mode: the detected colours first, then the palette, merged.
    return TwoPasses(d, mask, maskValue, selected.entries, selected.count, shades,
                     kSelectedColourLimit, palette.keep);
}

// The caller's list: at most five triples before the end mark.
bool ReadCallerList(const uint8_t* list, std::vector<ACDColor>& colours)
{
    // A null list counts as a bad list. Traced: five triples and the end mark give five colours, a
    // list that begins with the end mark gives none, and a sixth triple returns false at i == 5.
    if (list == nullptr)
        return false;
    for (int32_t i = 0;; ++i, list += 3) {
        if (list[0] == kListEnd && list[1] == kListEnd && list[2] == kListEnd)
            return true;
        if (i == kCallerListLimit)
            return false;
        MDBG(kLogLevel, "", "", "[%s:%d]  Input Color=(%d, %d, %d)\n", kUnit, __LINE__, list[0],
             list[1], list[2]);
        colours.push_back(CallerColourOf(list[0], list[1], list[2]));
    }
}

int32_t DropCallerColours(Dropout& d, const uint8_t* pInputColor)
{
    LogStep(__LINE__, "1");
    std::vector<ACDColor> colours;
    if (!ReadCallerList(pInputColor, colours))
        return d.Fail(ERR_BADVALUE);
    // An empty list still drops one colour, made from the end-mark triple.
    if (colours.empty())
        colours.push_back(CallerColourOf(kListEnd, kListEnd, kListEnd));
    // Each caller colour is shaded by the road the paper colour chooses before the colours are
    // classified.
    const ShadingRoad road = ShadingRoadOf(d.paper);
    for (ACDColor& c : colours)
        ShadeCallerColour(c, d.paper, road);
    CallerColourClasses classes =
        ClassifyCallerColours(colours.data(), static_cast<int32_t>(colours.size()));
    d.Mark(kList);

    LogStep(__LINE__, "2");
    d.Mark(kStage);
    d.Mark(kStage2);
    std::vector<ACDColorList*> groups;
    // Groups run red, green, blue, then each other colour as a group of its own.
    for (ACDColorList* list : {&classes.red, &classes.green, &classes.blue})
        if (list->present)
            groups.push_back(list);
    // The vector is sized before any pointer to it is taken, so the pointers stored in groups stay
    // valid.
    std::vector<ACDColorList> others(size_t(classes.other.count));
    for (int32_t i = 0; i < classes.other.count; ++i) {
        others[size_t(i)] = {{classes.other.entries[i]}, 1, true};
        groups.push_back(&others[size_t(i)]);
    }

    if (groups.size() < 2) {
        LogStep(__LINE__, "3");
        // Only grey colours and no hue: nothing to drop, so the grey stretch.
        if (classes.grey && !classes.red.present && !classes.green.present && !classes.blue.present)
            return GreyStretch(d, StretchRoad::GreyOnly);
        LogStep(__LINE__, "3-1");
        ACDColorList* list = classes.red.present     ? &classes.red
                             : classes.green.present ? &classes.green
                             : classes.blue.present  ? &classes.blue
                                                     : nullptr;
        // With no hue group, the caller's first colour alone is dropped.
        ACDColor* drop = list != nullptr ? list->entries : colours.data();
        const int32_t count = list != nullptr ? list->count : 1;
        LogStep(__LINE__, "7");
        LogStep(__LINE__, "8");
        d.Mark(kDropping);
        const int32_t result =
            Engine(d, kFilterList, nullptr, kNoLightNeutral, drop, count, kBlackInk, d.ppDes);
        LogStep(__LINE__, "10");
        // An engine result of 1 sends the page to the grey stretch instead of failing the call.
        if (result == 1)
            return GreyStretch(d, StretchRoad::EngineFoundPaper);
        return result != 0 ? d.Fail(result) : Done(d);
    }

    LogStep(__LINE__, "7");
    d.Mark(kDropping);
    uint8_t* merged = d.Work(uint64_t(d.Pixels()));
    uint8_t* group = d.Work(uint64_t(d.Pixels()));
    if (merged == nullptr || group == nullptr)
        return d.Fail(ERR_LOWMEMORY);
    for (size_t i = 0; i < groups.size(); ++i) {
        // The first group's result becomes the merged image. Each later group is dropped into a
        // second image and merged into it.
        uint8_t* target = i == 0 ? merged : group;
        const int32_t result =
            EngineToGray(d, kFilterList, nullptr, kNoLightNeutral, groups[i]->entries,
                         groups[i]->count, kBlackInk, target);
        if (result != 0)
            return d.Fail(result);
        MDBG_IMG(target, d.width, d.height, LF_DUMP_GRAY, d.dpi,
                 "AutoColorDropout_ucpDropImage.tif");
        if (i > 0)
            CompareDropImage(merged, d.width, d.height, group, &merged, d.status);
    }
    if (d.grayOut) {
        std::memcpy(*d.ppDes, merged, size_t(d.Pixels()));
        return Done(d);
    }
    // The binarisation's failure leaves the output to the caller.
    const int32_t result = Binarise(d, merged);
    return result != 0 ? result : Done(d);
}

}  // namespace

int32_t AutoColorDropoutDetected(const DetectedColours* pDetected, const uint8_t* pSrc, int32_t iW,
                                 int32_t iH, uint16_t usR, int32_t lColorFilter, int32_t lFastMode,
                                 const uint8_t* pInputColor, uint8_t** ppDes, uint32_t* pOutWidth,
                                 uint32_t* pOutHeight, NIDATA* pNi, LF_STATUS* pStatus)
{
    MDBG(kLogLevel, "", "", "[%s:%d] %s in: \n", kUnit, __LINE__, kUnit);
    Dropout d{};
    d.Mark(kStart);
    NIDATA_OUTIMAGE& out = pNi->OutImage;
    // Written before any check, so it is set even on the early error returns.
    out.BW.BWThreshold = kBinaryThreshold;
    // Only the range of lColorFilter is checked; the filter actually used comes from the output
    // record.
    if (lColorFilter < kFilterRed || lColorFilter > kFilterDominant)
        return ERR_NOTSUPPORT;
    uint8_t* strength = nullptr;
    // The output mode chooses which record fields supply the drop strength and the filter. Any
    // mode other than grey or black and white is refused.
    if (out.OutMode == kOutModeGray) {
        strength = &out.Gray.DropThreshold;
        d.filter = out.Gray.ColorFilter;
    } else if (out.OutMode == kOutModeBlackAndWhite) {
        out.BW.BytesPerLine = static_cast<uint16_t>(iW >> 3);
        strength = &out.BW.DropThreshold;
        d.filter = out.BW.ColorFilter;
    } else {
        return ERR_NOTSUPPORT;
    }
    d.sensitivity = ApplyStrength(*strength, lFastMode, pNi);

    *pOutWidth = static_cast<uint32_t>(iW);
    *pOutHeight = static_cast<uint32_t>(iH);
    // Sizes are checked before anything is allocated.
    if (iW <= 0 || iH <= 0 || usR == 0)
        return ERR_ILLEGALINPUTBUFFER;
    MDBG(kLogLevel, "", "", "[%s:%d] iH=%d iW=%d in: \n", kUnit, __LINE__, iH, iW);
    MDBG(kLogLevel, "", "", "[%s:%d] usR=%d in: \n", kUnit, __LINE__, usR);
    // The copy's size keeps the page's proportions at 50 dpi, at least one pixel each way. For
    // example, 2480 pixels at 300 dpi give 2480 x 50 / 300 = 413.
    d.w50 = static_cast<int32_t>(std::max<int64_t>(int64_t{iW} * kPaperDpi / usR, 1));
    d.h50 = static_cast<int32_t>(std::max<int64_t>(int64_t{iH} * kPaperDpi / usR, 1));
    MDBG(kLogLevel, "", "", "[%s:%d] i50dpiH=%d i50dpiW=%d in: \n", kUnit, __LINE__, d.h50, d.w50);

    d.src = pSrc;
    d.width = iW;
    d.height = iH;
    d.dpi = usR;
    d.fast = lFastMode != 0;
    d.grayOut = out.OutMode == kOutModeGray;
    d.ppDes = ppDes;
    d.pOutWidth = pOutWidth;
    d.pOutHeight = pOutHeight;
    d.ni = pNi;
    d.status = pStatus;
    if (*ppDes == nullptr) {
        // Grey rows take iW bytes; black-and-white rows take iW >> 3.
        const uint64_t rowBytes = d.grayOut ? uint64_t(iW) : uint64_t(iW >> 3);
        *ppDes = static_cast<uint8_t*>(LFAllocateSize(
            nullptr, std::max<uint64_t>(rowBytes * uint64_t(iH), 1), LF_ALLOC_ZEROFILL));
        if (*ppDes == nullptr)
            return ERR_LOWMEMORY;
        d.ownsOutput = true;
    }

    d.copy50 = d.Work(uint64_t(d.w50) * uint64_t(d.h50) * 3);
    if (d.copy50 == nullptr)
        return d.Fail(ERR_LOWMEMORY);
    void* copy = d.copy50;
    // Bilinear resampling into the 24-bit copy, with rows of 3 x width bytes on both sides.
    int32_t result =
        LFScaling(pSrc, iW, iH, iW * 3, &copy, d.w50, d.h50, d.w50 * 3, 24, LF_SCALE_BILINEAR);
    if (result != 0)
        return d.Fail(result);
    int32_t r = 0, g = 0, b = 0;
    // The paper colour is read off the copy's histogram. Failure returns ERR_ILLEGALDATA and frees
    // an owned output.
    if (ACDGetHistgramGrayMax(d.copy50, d.w50, d.h50, &r, &g, &b) != 0)
        return d.Fail(ERR_ILLEGALDATA);
    d.paper = {r, g, b};
    d.Mark(kPaper);

    if (d.filter == kFilterList)
        return DropCallerColours(d, pInputColor);
    // A record filter outside 1 to 5 drops nothing and returns 0; the output stays as it was.
    if (d.filter < kFilterRed || d.filter > kFilterDominant) {
        d.Mark(kList);
        d.Mark(kStage);
        d.Mark(kStage2);
        d.Mark(kDropping);
        return Done(d);
    }
    // Fast filters 1 to 3 use the fixed palette without a mask or detection.
    if (d.fast && d.filter != kFilterDominant) {
        const Palette& palette = kPalettes[d.filter - kFilterRed];
        ACDColor shades[kSelectedColourLimit];
        std::copy(std::begin(palette.shades), std::end(palette.shades), shades);
        d.Mark(kList);
        return OnePass(d, nullptr, kNoLightNeutral, shades, kSelectedColourLimit, palette.keep);
    }

    // The mask starts zero-filled and stays so when the detection supplies no mask.
    uint8_t* mask = d.Work(uint64_t(d.Pixels()));
    if (mask == nullptr)
        return d.Fail(ERR_LOWMEMORY);
    // AutoColorDropout always passes no detection, so its quality filters 1 to 3 and its filter 5
    // end here. A mask, and an output this call allocated, are freed.
    if (pDetected == nullptr) {
        // The detection's answer to every page until it is available.
        *pStatus = SS_FUNCTIONUNSPPORTED;
        return d.Fail(ERR_NOTSUPPORT);
    }
    std::array<BGPColorOfInterest, kDetectionLimit> colours{};
    // The detected count is clamped to 0 to 16 before copying.
    const int32_t count = std::clamp(pDetected->count, 0, kDetectionLimit);
    std::copy(pDetected->colours, pDetected->colours + count, colours.begin());
    if (pDetected->mask != nullptr)
        std::memcpy(mask, pDetected->mask, size_t(d.Pixels()));
    return DropDetected(d, colours.data(), count, mask);
}

int32_t AutoColorDropout(const uint8_t* pSrc, int32_t iW, int32_t iH, uint16_t usR,
                         int32_t lColorFilter, int32_t lFastMode, const uint8_t* pInputColor,
                         uint8_t** ppDes, uint32_t* pOutWidth, uint32_t* pOutHeight, NIDATA* pNi,
                         LF_STATUS* pStatus)
{
    // Only fast filters 1 to 3 and filter 4 can complete through this entry.
    return AutoColorDropoutDetected(nullptr, pSrc, iW, iH, usR, lColorFilter, lFastMode,
                                    pInputColor, ppDes, pOutWidth, pOutHeight, pNi, pStatus);
}
