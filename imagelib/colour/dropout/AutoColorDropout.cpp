// AutoColorDropout - automatic colour dropout: coloured printing removed
// from a colour page, the dark ink kept, as grey or black and white.
//
//   AutoColorDropout          the call, on the page's detected colours
//   AutoColorDropoutDetected  the same on detection results handed in
//
// The paper colour comes from a 50-dpi copy. Filters 1 to 3 drop their
// hue's fixed palette (fast) or the hue's detected colours and then the
// palette, merged (quality); filter 4 drops the caller's colours in hue
// groups, merged; filter 5 drops the page's dominant hue. A page with
// nothing to drop takes the grey-stretch road: its grey levels up to a
// point read off the histogram stretched over the whole range.
#include "colour/dropout/AutoColorDropout.h"
#include "colour/Colour.h"
#include "colour/dropout/DropoutCall.h"

#include "frame/ChannelBackground.h"
#include "frame/Scaling.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace dropout {

namespace {

constexpr int32_t kPaperDpi = 50;
constexpr uint8_t kBinaryThreshold = 128;  // BW.BWThreshold
constexpr int32_t kForcedStrength = 10;    // lFastMode 1
constexpr int32_t kUndarkenedStrength = 10;
constexpr int32_t kStrongestDrop = 20;
constexpr int32_t kForcingFastMode = 1;
constexpr int32_t kFilterRed = 1;
constexpr int32_t kFilterDominant = 5;
constexpr int32_t kDetectionLimit = 16;  // records the detection may fill
// The colour detection's arguments: colours asked for by a hue filter and
// by the dominant-colour filter, its resolution, its family (ink that is
// not near-black), grey threshold and channel range.
constexpr int32_t kHueColourLimit = 5;
constexpr int32_t kDominantColourLimit = 6;
constexpr int32_t kDetectResolution = 100;
constexpr int32_t kDetectNotNearBlack = 5;
constexpr uint8_t kDetectThreshold = 128;
constexpr int32_t kDetectRange = 20;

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

const Palette& PaletteOf(ACDColorClass hue)
{
    return kPalettes[hue - kClassRed];
}

// Drop strength: the record's value clamped and written back, the
// dynamic threshold and the sensitivity it gives.
int32_t ApplyStrength(uint8_t& strength, int32_t fastMode, NIDATA* ni)
{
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

// Fast mode, or a quality call that fell back to the palette.
int32_t OnePass(Dropout& d, const uint8_t* mask, int32_t maskValue, ACDColor* colours,
                int32_t count, const Keep& keep)
{
    d.Mark(kTickStage);
    d.Mark(kTickStage2);
    d.Mark(kTickDropping);
    const int32_t result =
        DropWithEngine(d, d.filter, mask, maskValue, colours, count, keep, d.ppDes);
    return result != 0 ? d.Fail(result) : FinishDropout(d);
}

// The hue's five shades in one pass.
int32_t DropPalette(Dropout& d, const Palette& palette, const uint8_t* mask, int32_t maskValue)
{
    ACDColor shades[kSelectedColourLimit];
    std::copy(std::begin(palette.shades), std::end(palette.shades), shades);
    return OnePass(d, mask, maskValue, shades, kSelectedColourLimit, palette.keep);
}

// Quality mode: the found colours, then the palette, merged.
int32_t TwoPasses(Dropout& d, const uint8_t* mask, int32_t maskValue, ACDColor* first,
                  int32_t firstCount, ACDColor* second, int32_t secondCount, const Keep& keep)
{
    d.Mark(kTickStage);
    d.Mark(kTickStage2);
    d.Mark(kTickDropping);
    uint8_t* a = d.Work(uint64_t(d.Pixels()));
    uint8_t* b = d.Work(uint64_t(d.Pixels()));
    if (a == nullptr || b == nullptr)
        return d.Fail(ERR_LOWMEMORY);
    int32_t result = DropIntoGray(d, d.filter, mask, maskValue, first, firstCount, keep, a);
    if (result != 0)
        return d.Fail(result);
    MDBG_IMG(a, d.width, d.height, LF_DUMP_GRAY, d.dpi, "AutoColorDropout_ucpDropImage0.tif");
    result = DropIntoGray(d, d.filter, mask, maskValue, second, secondCount, keep, b);
    if (result != 0)
        return d.Fail(result);
    MDBG_IMG(b, d.width, d.height, LF_DUMP_GRAY, d.dpi, "AutoColorDropout_ucpDropImage1.tif");
    if (d.grayOut) {
        CompareDropImage(a, d.width, d.height, b, d.ppDes, d.status);
        return FinishDropout(d);
    }
    uint8_t* c = d.Work(uint64_t(d.Pixels()));
    if (c == nullptr)
        return d.Fail(ERR_LOWMEMORY);
    CompareDropImage(a, d.width, d.height, b, &c, d.status);
    result = BinariseDrop(d, c);
    if (result != 0)
        return d.Fail(result);
    MDBG_IMG(c, d.width, d.height, LF_DUMP_GRAY, d.dpi, "AutoColorDropout_beforeDynamic.tif");
    MDBG_IMG(*d.ppDes, d.width, d.height, LF_DUMP_BW, d.dpi, "AutoColorDropout_afterDynamic.tif");
    return FinishDropout(d);
}

// Filters 1 to 3 in quality mode and filter 5, after the detection.
int32_t DropDetected(Dropout& d, BGPColorOfInterest* colours, int32_t count, const uint8_t* mask)
{
    d.Mark(kTickList);
    const DetectedJudgement judgement = JudgeDetectedColours(colours, count, d.paper);
    const int32_t maskValue = judgement.lightNeutralLabel;
    ACDColorClass hue = static_cast<ACDColorClass>(kClassRed + d.filter - kFilterRed);
    if (d.filter == kFilterDominant) {
        hue = ChooseDominantHue(judgement);
        ACDColor single{};
        if (hue == kClassOther && FirstOtherColour(colours, count, single)) {
            if (d.fast)
                return OnePass(d, mask, maskValue, &single, 1, kBlackInk);
            ACDColor again = single;
            return TwoPasses(d, mask, maskValue, &single, 1, &again, 1, kBlackInk);
        }
        if (hue != kClassRed && hue != kClassGreen && hue != kClassBlue)
            return StretchGreyPage(d, StretchRoad::NoDominantHue);
    }
    const Palette& palette = PaletteOf(hue);
    SelectedColours selected = SelectHueColours(colours, count, hue);
    if (selected.count == 0)
        return DropPalette(d, palette, mask, maskValue);
    if (d.fast)
        return OnePass(d, mask, maskValue, selected.entries, selected.count, palette.keep);
    ACDColor shades[kSelectedColourLimit];
    std::copy(std::begin(palette.shades), std::end(palette.shades), shades);
    return TwoPasses(d, mask, maskValue, selected.entries, selected.count, shades,
                     kSelectedColourLimit, palette.keep);
}

}  // namespace

int32_t AutoColorDropoutDetected(const DetectedColours* pDetected, const uint8_t* pSrc, int32_t iW,
                                 int32_t iH, uint16_t usR, int32_t lColorFilter, int32_t lFastMode,
                                 const uint8_t* pInputColor, uint8_t** ppDes, uint32_t* pOutWidth,
                                 uint32_t* pOutHeight, NIDATA* pNi, LF_STATUS* pStatus)
{
    MDBG(kDropoutLogLevel, "", "", "[%s:%d] %s in: \n", kDropoutUnit, __LINE__, kDropoutUnit);
    Dropout d{};
    d.Mark(kTickStart);
    NIDATA_OUTIMAGE& out = pNi->OutImage;
    out.BW.BWThreshold = kBinaryThreshold;
    if (lColorFilter < kFilterRed || lColorFilter > kFilterDominant)
        return ERR_NOTSUPPORT;
    uint8_t* strength = nullptr;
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
    MDBG(kDropoutLogLevel, "", "", "[%s:%d] iH=%d iW=%d in: \n", kDropoutUnit, __LINE__, iH, iW);
    MDBG(kDropoutLogLevel, "", "", "[%s:%d] usR=%d in: \n", kDropoutUnit, __LINE__, usR);
    d.w50 = static_cast<int32_t>(std::max<int64_t>(int64_t{iW} * kPaperDpi / usR, 1));
    d.h50 = static_cast<int32_t>(std::max<int64_t>(int64_t{iH} * kPaperDpi / usR, 1));
    MDBG(kDropoutLogLevel, "", "", "[%s:%d] i50dpiH=%d i50dpiW=%d in: \n", kDropoutUnit, __LINE__,
         d.h50, d.w50);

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
    int32_t result =
        LFScaling(pSrc, iW, iH, iW * 3, &copy, d.w50, d.h50, d.w50 * 3, 24, LF_SCALE_BILINEAR);
    if (result != 0)
        return d.Fail(result);
    int32_t r = 0, g = 0, b = 0;
    if (ACDGetHistgramGrayMax(d.copy50, d.w50, d.h50, &r, &g, &b) != 0)
        return d.Fail(ERR_ILLEGALDATA);
    d.paper = {r, g, b};
    d.Mark(kTickPaper);

    if (d.filter == kFilterList)
        return DropCallerColours(d, pInputColor);
    if (d.filter < kFilterRed || d.filter > kFilterDominant) {
        d.Mark(kTickList);
        d.Mark(kTickStage);
        d.Mark(kTickStage2);
        d.Mark(kTickDropping);
        return FinishDropout(d);
    }
    if (d.fast && d.filter != kFilterDominant) {
        d.Mark(kTickList);
        return DropPalette(d, kPalettes[d.filter - kFilterRed], nullptr, kNoLightNeutral);
    }

    uint8_t* mask = d.Work(uint64_t(d.Pixels()));
    if (mask == nullptr)
        return d.Fail(ERR_LOWMEMORY);
    std::array<BGPColorOfInterest, kDetectionLimit> colours{};
    int32_t count = 0;
    if (pDetected == nullptr) {
        // The page's own colours: its ink only, near-black dropped, found
        // at 100 dpi, labelled into the mask.
        const bool dominant = d.filter == kFilterDominant;
        const NIDATA_INIMAGE& in = pNi->InImage;
        const int32_t result = bgpColorDetection(
            &count, dominant ? kDominantColourLimit : kHueColourLimit, colours.data(), pSrc,
            in.BitsPerPixel, static_cast<int32_t>(in.Pixel), static_cast<int32_t>(in.Line),
            static_cast<int32_t>(in.BytesPerLine), in.XRes, in.YRes, kDetectResolution,
            kDetectNotNearBlack, 1, dominant ? lFastMode : 0, kDetectThreshold,
            static_cast<uint8_t>(d.sensitivity), kDetectRange, 0, mask,
            static_cast<int32_t>(in.Pixel), pStatus);
        if (result != 0)
            return d.Fail(result);
        count = std::clamp(count, 0, kDetectionLimit);
    } else {
        count = std::clamp(pDetected->count, 0, kDetectionLimit);
        std::copy(pDetected->colours, pDetected->colours + count, colours.begin());
        if (pDetected->mask != nullptr)
            std::memcpy(mask, pDetected->mask, size_t(d.Pixels()));
    }
    return DropDetected(d, colours.data(), count, mask);
}

}  // namespace dropout

int32_t AutoColorDropout(const uint8_t* pSrc, int32_t iW, int32_t iH, uint16_t usR,
                         int32_t lColorFilter, int32_t lFastMode, const uint8_t* pInputColor,
                         uint8_t** ppDes, uint32_t* pOutWidth, uint32_t* pOutHeight, NIDATA* pNi,
                         LF_STATUS* pStatus)
{
    return dropout::AutoColorDropoutDetected(nullptr, pSrc, iW, iH, usR, lColorFilter, lFastMode,
                                             pInputColor, ppDes, pOutWidth, pOutHeight, pNi,
                                             pStatus);
}
