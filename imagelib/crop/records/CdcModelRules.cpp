// The per-device rules, in the order they apply. h is the side's
// DoDetectHorizontal as read at the start of cdcCheckModel (changed only
// where a rule says), lp its IsLinePair.
#include "crop/records/CdcModelRules.h"

#include "crop/records/CdcLog.h"
#include "crop/records/CdcModelTable.h"

#include <algorithm>

namespace {

// Background levels that end the black, dark and grey classes.
constexpr int32_t kBlackLevelMax = 24;
// Each bound is inclusive: a level of 64 is dark and 65 is grey, as cdcBackgroundClass compares
// with <=.
constexpr int32_t kDarkLevelMax = 64;
constexpr int32_t kGreyLevelMax = 96;

// Above this resolution (dpi) the whole page is analysed at once.
constexpr int kPageModeResolution = 400;

// Background thresholds: the highest a series rule may raise them to, and
// the least that rough cropping works with.
constexpr int32_t kLumDiffCap = 36;
// Rough cropping raises BackgroundLumDiff below 25 to 25. BackgroundLumVDiff is raised to 28 only
// on a side with horizontal detection.
constexpr int32_t kRoughLumDiffMin = 25;
constexpr int32_t kRoughLumVDiffMin = 28;
// The bottom-corner group lowers BackgroundLumDiff by 6 but not below 10: 20 becomes 14, and 14
// becomes 10 rather than 8.
constexpr int32_t kBottomCornerLumDiffFloor = 10;
constexpr int32_t kBottomCornerLumDiffStep = 6;
// Series 5 adds 4 to both thresholds and caps them at kLumDiffCap, so 34 becomes 36 rather than
// 38.
constexpr int32_t kSeries5LumDiffStep = 4;
// Series 7 lowers each threshold once, and once more while above the limit.
constexpr int32_t kSeries7LumDiffStep = 3;
// The second step is tested after the first: 20 becomes 17 and stops, while 25 becomes 22 and then
// 19.
constexpr int32_t kSeries7SecondStepAbove = 19;

// Carrier-sheet types 1 to 31 are real; vendor 2 takes this one for others.
constexpr int kCarrierTypeLast = 31;
// Only a CSType outside 1..31 is replaced, so 0 or 40 become 25 and 31 stays.
constexpr int kVendor2CarrierType = 25;

// Amounts in inches that Trim subtracts from the four margins of a side.
struct MarginTrim {
    double top, bottom, left, right;
};

// Shadow trims of series 1 to 4 (front, rear) when shadows are kept.
constexpr MarginTrim kSeriesShadowTrim[4][kCdcSides] = {
    {{0.06, 0.09, 0.06, 0.06}, {0.045, 0.09, 0.06, 0.06}},
    {{0.1, 0.03, 0.06, 0.06}, {0.07, 0.065, 0.06, 0.06}},
    {{0.05, 0.08, 0.06, 0.06}, {0.05, 0.035, 0.06, 0.06}},
    {{0.08, 0.03, 0.06, 0.06}, {0.065, 0.04, 0.06, 0.06}},
};

// The shadow-trim group's trims on a dark side (front, rear).
constexpr MarginTrim kGroupShadowTrim[kCdcSides] = {
    {0.025, 0.025, 0.035, 0.03},
    {0.025, 0.025, 0.025, 0.03},
};

constexpr MarginTrim kSeries10ShadowTrim = {0.025, 0.025, 0.03, 0.025};
constexpr MarginTrim kSeries10ExtraCropTrim = {0.025, 0.025, 0.03, 0.03};
// Series 5 trims only the top, and either the shadow or the extra crop depending on DoKeepShadow.
constexpr double kSeries5ShadowTopTrim = 0.025;
constexpr double kSeries5ExtraCropTopTrim = 0.012;
// The side ranges are set only when the side's class is neither black nor dark.
constexpr double kSeries5SideRange = 0.1;
constexpr double kSeries10SideRange = 0.4;

// Plain subtraction with no lower bound, so a margin can go negative: a ShadowT of 0.05 trimmed by
// 0.06 ends at -0.01.
void Trim(const MarginTrim& trim, double* top, double* bottom, double* left, double* right)
{
    *top -= trim.top;
    *bottom -= trim.bottom;
    *left -= trim.left;
    *right -= trim.right;
}

// The class is reduced once to inclusion flags so that rules can test "dark or darker" directly.
// An Unknown class leaves the first three false and lightOrUnknown true.
struct ClassFacts {
    bool black;
    bool dark;      // black or dark class
    bool notLight;  // black, dark or grey class
    bool lightOrUnknown;
};

ClassFacts FactsOf(CDCBackgroundClass c)
{
    using C = CDCBackgroundClass;
    return {c == C::Black, c == C::Black || c == C::Dark,
            c == C::Black || c == C::Dark || c == C::Grey, c == C::Light || c == C::Unknown};
}

// An identity missing from the table yields CDCIdentityGroup::None, so it triggers no group rule.
CDCIdentityGroup GroupOf(uint16_t wVID, uint16_t wPID)
{
    return cdcLookupIdentity(wVID, wPID).group;
}

// VID and PID are logged at the site's level, but the series is always logged at kCdcLogSeries.
void LogIdentity(const CdcLogSite& site, uint16_t wVID, uint16_t wPID, int ModelSeries)
{
    MDBG(site.level, "", "", "[%s:%d] %s In: VID=0x%4x\n", site.unit, site.line, site.function,
         static_cast<unsigned>(wVID));
    MDBG(site.level, "", "", "[%s:%d] %s In: PID=0x%4x\n", site.unit, site.line, site.function,
         static_cast<unsigned>(wPID));
    MDBG(kCdcLogSeries, "", "", "[%s:%d] %s In: ModelSeries=%d\n", site.unit, site.line,
         site.function, ModelSeries);
}

}  // namespace

// Readiness is checked first, so an unready side is Unknown and never Black. Its backgroundVal is
// 0 after a reset, which would otherwise classify as black. Traces: 30 gives Dark, 96 gives Grey,
// 97 gives Light.
CDCBackgroundClass cdcBackgroundClass(const CDCBackground* pBg, int side)
{
    if (pBg->nIsBgReady[side] == 0)
        return CDCBackgroundClass::Unknown;
    const int32_t level = pBg->backgroundVal[side];
    if (level <= kBlackLevelMax)
        return CDCBackgroundClass::Black;
    if (level <= kDarkLevelMax)
        return CDCBackgroundClass::Dark;
    if (level <= kGreyLevelMax)
        return CDCBackgroundClass::Grey;
    return CDCBackgroundClass::Light;
}

// The first store is immediately overwritten; an unknown identity still ends at 0 because the
// lookup returns series 0.
void cdcCheckSeries(uint16_t wVID, uint16_t wPID, int* pModelSeries)
{
    *pModelSeries = 0;
    *pModelSeries = cdcLookupIdentity(wVID, wPID).nSeries;
    CDC_LOG(kCdcLogSettings, kCdcUnitSettings, "Out: CheckSeries=%d\n", *pModelSeries);
}

void cdcCheckModelBg(int nDoInternalSettings, uint16_t wVID, uint16_t wPID, int ModelSeries,
                     int* DoUseBackgroundLum, int* DoUseBackgroundChr)
{
    const CdcLogSite in = CDC_LOG_SITE(kCdcLogSettings, kCdcUnitSettings, "In");
    LogIdentity(in, wVID, wPID, ModelSeries);
    LFLogArguments(in, {{"nDoInternalSettings", nDoInternalSettings},
                        {"DoUseBackgroundLum", *DoUseBackgroundLum},
                        {"DoUseBackgroundChr", *DoUseBackgroundChr}});
    // The flags are only ever raised to 1, and only with internal settings on. Otherwise the
    // caller's values come back unchanged.
    if (nDoInternalSettings != 0) {
        const CDCIdentityGroup group = GroupOf(wVID, wPID);
        if (group == CDCIdentityGroup::ChrominanceBackground)
            *DoUseBackgroundChr = 1;
        if (group == CDCIdentityGroup::LuminanceBackground)
            *DoUseBackgroundLum = 1;
    }
    LFLogArguments(
        CDC_LOG_SITE(kCdcLogSettings, kCdcUnitSettings, "Out"),
        {{"DoUseBackgroundLum", *DoUseBackgroundLum}, {"DoUseBackgroundChr", *DoUseBackgroundChr}});
}

// Only the current side's two thresholds change, though both sides are logged. The order is series
// step, then group step, then the rough-crop floors, so the floors have the last word.
void cdcCheckModelBgAdjust(int IsRearSide, int nDoInternalSettings, uint16_t wVID, uint16_t wPID,
                           int ModelSeries, int nDoRoughCrop, int nDoRoughCropForCS,
                           CDCBackground* pBg)
{
    const CdcLogSite in = CDC_LOG_SITE(kCdcLogSettings, kCdcUnitSettings, "In");
    LogIdentity(in, wVID, wPID, ModelSeries);
    LFLogArguments(in, {{"IsRearSide", IsRearSide},
                        {"nDoInternalSettings", nDoInternalSettings},
                        {"nDoRoughCrop", nDoRoughCrop},
                        {"nDoRoughCropForCS", nDoRoughCropForCS}});
    cdcLogSides(in, "BackgroundLumDiff", pBg->BackgroundLumDiff);
    cdcLogSides(in, "BackgroundLumVDiff", pBg->BackgroundLumVDiff);

    const int side = cdcSide(IsRearSide);
    int32_t& lumDiff = pBg->BackgroundLumDiff[side];
    int32_t& lumVDiff = pBg->BackgroundLumVDiff[side];
    // Read once at entry; this function never changes DoDetectHorizontal.
    const bool horizontal = pBg->DoDetectHorizontal[side] != 0;

    if (ModelSeries == 5) {
        lumDiff = std::min(lumDiff + kSeries5LumDiffStep, kLumDiffCap);
        lumVDiff = std::min(lumVDiff + kSeries5LumDiffStep, kLumDiffCap);
    }
    if (ModelSeries == 7) {
        // Each threshold goes through the same steps on its own. After this, a lower threshold of
        // 17 under rough cropping is lifted back to 25.
        for (int32_t* diff : {&lumDiff, &lumVDiff}) {
            *diff -= kSeries7LumDiffStep;
            if (*diff > kSeries7SecondStepAbove)
                *diff -= kSeries7LumDiffStep;
            *diff = std::min(*diff, kLumDiffCap);
        }
    }
    // This applies to horizontal sides of that group on every call, regardless of
    // nDoInternalSettings.
    if (GroupOf(wVID, wPID) == CDCIdentityGroup::HorizontalToBottomCorner && horizontal)
        lumDiff = std::max(lumDiff - kBottomCornerLumDiffStep, kBottomCornerLumDiffFloor);
    const bool blackSide = cdcBackgroundClass(pBg, side) == CDCBackgroundClass::Black;
    // nDoRoughCrop applies to every side, while the carrier-sheet variant applies only to a side
    // classified Black.
    if (nDoRoughCrop != 0 || (nDoRoughCropForCS != 0 && blackSide)) {
        if (lumDiff < kRoughLumDiffMin)
            lumDiff = kRoughLumDiffMin;
        if (horizontal && lumVDiff < kRoughLumVDiffMin)
            lumVDiff = kRoughLumVDiffMin;
    }

    const CdcLogSite out = CDC_LOG_SITE(kCdcLogSettings, kCdcUnitSettings, "Out");
    cdcLogSides(out, "BackgroundLumDiff", pBg->BackgroundLumDiff);
    cdcLogSides(out, "BackgroundLumVDiff", pBg->BackgroundLumVDiff);
}

// The rules run in their numbered order and later steps may undo earlier ones. For example, step 2
// may set DoUseBackgroundLum and series 4 may clear it again on a light side. Only the current
// side's pBg entries are read and written.
void cdcCheckModel(int nDoInternalSettings, uint16_t wVID, uint16_t wPID, int ModelSeries,
                   int nIsFirstDoc, int IsRearSide, CDCBackground* pBg, int BitsPerPixel,
                   int ResolutionX, int ResolutionY, int nDoRoughCrop, int nDoRoughCropForCS,
                   int* DoCrop, int* DoDeskew, int* DoKeepShadow, int* DoSwitchBackground,
                   int* DisableDetectBadPixels, int* DoFillBadPixels, int* IsPageMode,
                   int* DoUseBackgroundLum, int* DoUseBackgroundChr, int* DoDetectCornerTop,
                   int* DoDetectCornerBottom, int* DoDetectScanArea, double* DetectSideRange,
                   double* ExtraCropT, double* ExtraCropB, double* ExtraCropL, double* ExtraCropR,
                   double* ShadowT, double* ShadowB, double* ShadowL, double* ShadowR)
{
    const int side = cdcSide(IsRearSide);
    // What the rules may change, logged before and after.
    const auto logAdjustable = [&](const CdcLogSite& site) {
        LFLogArguments(site, {{"DisableDetectBadPixels", *DisableDetectBadPixels},
                              {"DoFillBadPixels", *DoFillBadPixels},
                              {"IsPageMode", *IsPageMode},
                              {"DoUseBackgroundLum", *DoUseBackgroundLum},
                              {"DoUseBackgroundChr", *DoUseBackgroundChr},
                              {"DoDetectCornerTop", *DoDetectCornerTop},
                              {"DoDetectCornerBottom", *DoDetectCornerBottom},
                              {"DoDetectScanArea", *DoDetectScanArea}});
        LFLogArguments(site, {{"DetectSideRange", *DetectSideRange},
                              {"ExtraCropT", *ExtraCropT},
                              {"ExtraCropB", *ExtraCropB},
                              {"ExtraCropL", *ExtraCropL},
                              {"ExtraCropR", *ExtraCropR},
                              {"ShadowT", *ShadowT},
                              {"ShadowB", *ShadowB},
                              {"ShadowL", *ShadowL},
                              {"ShadowR", *ShadowR}});
    };
    const CdcLogSite in = CDC_LOG_SITE(kCdcLogSettings, kCdcUnitSettings, "In");
    LogIdentity(in, wVID, wPID, ModelSeries);
    LFLogArguments(in, {{"nDoInternalSettings", nDoInternalSettings},
                        {"nIsFirstDoc", nIsFirstDoc},
                        {"IsRearSide", IsRearSide},
                        {"BitsPerPixel", BitsPerPixel},
                        {"ResolutionX", ResolutionX},
                        {"ResolutionY", ResolutionY},
                        {"nDoRoughCrop", nDoRoughCrop},
                        {"nDoRoughCropForCS", nDoRoughCropForCS},
                        {"DoCrop", *DoCrop},
                        {"DoDeskew", *DoDeskew},
                        {"DoKeepShadow", *DoKeepShadow},
                        {"DoSwitchBackground", *DoSwitchBackground}});
    logAdjustable(in);
    cdcLogSides(in, "nIsBgReady", pBg->nIsBgReady);
    cdcLogSides(in, "backgroundVal", pBg->backgroundVal);
    cdcLogSides(in, "DoDetectSide", pBg->DoDetectSide);
    cdcLogSides(in, "nIsSideBgEven", pBg->nIsSideBgEven);
    cdcLogSides(in, "DoDetectHorizontal", pBg->DoDetectHorizontal);
    cdcLogSides(in, "IsLinePair", pBg->IsLinePair);

    // h is a local copy. Steps 5 and 7 write both it and pBg, so step 8 and the final log see the
    // changed value.
    int h = pBg->DoDetectHorizontal[side];
    const bool lp = pBg->IsLinePair[side] != 0;
    const ClassFacts cls = FactsOf(cdcBackgroundClass(pBg, side));
    // Needs both side detection and an even side background.
    const bool sideDetected = pBg->DoDetectSide[side] != 0 && pBg->nIsSideBgEven[side] != 0;
    const CDCIdentityGroup group = GroupOf(wVID, wPID);

    // 1. Resolution.
    if (ResolutionX > kPageModeResolution || ResolutionY > kPageModeResolution)
        *IsPageMode = 1;
    // 2. Background class.
    if (h == 0) {
        *DoUseBackgroundChr = 0;
    } else {
        // A black side also satisfies notLight here, but its top-corner detection is switched off
        // as well.
        if (cls.notLight && sideDetected)
            *DoUseBackgroundLum = 1;
        if (cls.black)
            *DoDetectCornerTop = 0;
    }
    // 3. Line pairs.
    if (lp) {
        *DoFillBadPixels = 0;
        // cls.dark includes black, so a line-pair side of either class uses luminance.
        if (cls.dark)
            *DoUseBackgroundLum = 1;
    }
    // 4. Vendor.
    if (wVID == kCdcVendor1)
        *DoDetectScanArea = 0;
    // 5. Series.
    switch (ModelSeries) {
    // This undoes a raise from steps 2 and 3 only on a light or unknown side without line pairs.
    case 4:
        if (!lp && cls.lightOrUnknown)
            *DoUseBackgroundLum = 0;
        break;
    // Page mode is forced here regardless of the resolution check in step 1.
    case 5:
        *IsPageMode = 1;
        *DoFillBadPixels = 0;
        if (!cls.dark)
            *DetectSideRange = kSeries5SideRange;
        if (!lp && cls.lightOrUnknown)
            *DoUseBackgroundLum = 0;
        if (*DoKeepShadow != 0)
            *ShadowT -= kSeries5ShadowTopTrim;
        else
            *ExtraCropT -= kSeries5ExtraCropTopTrim;
        break;
    // A black side without line pairs gets horizontal detection forced on, which keeps step 8 from
    // disabling the bad-pixel search. Any other side with horizontal detection simply uses
    // luminance.
    case 9:
        if (cls.black && !lp) {
            pBg->DoDetectHorizontal[side] = 1;
            h = 1;
            *DoUseBackgroundLum = 1;
        } else if (h != 0) {
            *DoUseBackgroundLum = 1;
        }
        break;
    case 10:
        // Whether shadows are kept decides which one set of margins is trimmed; the other stays
        // unchanged.
        if (!cls.dark)
            *DetectSideRange = kSeries10SideRange;
        if (*DoKeepShadow != 0)
            Trim(kSeries10ShadowTrim, ShadowT, ShadowB, ShadowL, ShadowR);
        else
            Trim(kSeries10ExtraCropTrim, ExtraCropT, ExtraCropB, ExtraCropL, ExtraCropR);
        break;
    default:
        break;
    }
    // 6. Single identities.
    if (group == CDCIdentityGroup::ShadowTrim && h != 0 && cls.dark)
        Trim(kGroupShadowTrim[side], ShadowT, ShadowB, ShadowL, ShadowR);
    // NoTopCorner always drops top-corner detection; the chrominance group drops it only under
    // carrier-sheet rough cropping.
    if ((group == CDCIdentityGroup::ChrominanceBackground && nDoRoughCropForCS != 0) ||
        group == CDCIdentityGroup::NoTopCorner)
        *DoDetectCornerTop = 0;
    // 7. The engine's own device defaults.
    if (nDoInternalSettings != 0) {
        // Series 1 repeats the luminance rule of step 2 for horizontal sides, but without the
        // class and side conditions.
        if (ModelSeries == 1 && h != 0)
            *DoUseBackgroundLum = 1;
        // The range check keeps ModelSeries - 1 within the four rows of kSeriesShadowTrim, and
        // side picks the front or rear entry.
        if (ModelSeries >= 1 && ModelSeries <= 4 && !cls.black && *DoKeepShadow != 0)
            Trim(kSeriesShadowTrim[ModelSeries - 1][side], ShadowT, ShadowB, ShadowL, ShadowR);
        // Forces horizontal detection on for the side, so it counts as horizontal in the later
        // steps.
        if (group == CDCIdentityGroup::HorizontalWithoutLinePair && !lp) {
            pBg->DoDetectHorizontal[side] = 1;
            h = 1;
        }
        // Horizontal detection is traded for bottom-corner detection. With h now 0, step 8
        // disables the bad-pixel search whenever filling is off.
        if (group == CDCIdentityGroup::HorizontalToBottomCorner && h != 0 && !lp) {
            pBg->DoDetectHorizontal[side] = 0;
            *DoDetectCornerBottom = 1;
            h = 0;
        }
    }
    // 8. Without horizontal edges and bad-pixel filling, no bad-pixel search.
    if (h == 0 && *DoFillBadPixels == 0)
        *DisableDetectBadPixels = 1;

    const CdcLogSite out = CDC_LOG_SITE(kCdcLogSettings, kCdcUnitSettings, "Out");
    logAdjustable(out);
    cdcLogSides(out, "DoDetectHorizontal", pBg->DoDetectHorizontal);
    // Logs the local h, which can differ from the value read at entry.
    CDC_LOG(kCdcLogSettings, kCdcUnitSettings, "Out: nDoDetectHorizontal=%d\n", h);
}

void cdcCheckModelCS(int nDoInternalSettings, uint16_t wVID, uint16_t wPID, int ModelSeries,
                     int* CSType, double* CSBlackBgGapMin, double* CSBlackBgGapMax,
                     int* DoBlackBGPassCrop)
{
    const CdcLogSite in = CDC_LOG_SITE(kCdcLogSettings, kCdcUnitSettings, "In");
    LogIdentity(in, wVID, wPID, ModelSeries);
    LFLogArguments(in, {{"nDoInternalSettings", nDoInternalSettings},
                        {"CSType", *CSType},
                        {"DoBlackBGPassCrop", *DoBlackBGPassCrop}});
    // The vendor 2 default depends only on the vendor id, never on the product id or series.
    if (wVID == kCdcVendor2 && (*CSType < 1 || *CSType > kCarrierTypeLast))
        *CSType = kVendor2CarrierType;
    // CSBlackBgGapMin and CSBlackBgGapMax are logged but left unchanged by every rule here.
    if (GroupOf(wVID, wPID) == CDCIdentityGroup::ChrominanceBackground)
        *DoBlackBGPassCrop = 0;
    const CdcLogSite out = CDC_LOG_SITE(kCdcLogSettings, kCdcUnitSettings, "Out");
    LFLogArguments(out, {{"CSType", *CSType}, {"DoBlackBGPassCrop", *DoBlackBGPassCrop}});
    LFLogArguments(out,
                   {{"CSBlackBgGapMin", *CSBlackBgGapMin}, {"CSBlackBgGapMax", *CSBlackBgGapMax}});
}
