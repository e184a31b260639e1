// BackgroundProcess - the exported background processing: the page of
// pNi's InImage through bgpBackgroundProcess with the settings that
// OutImage.BackgroundSmooth and OutImage.Mask choose, threshold 80 and
// smallest region one square inch. The module is marked busy for the
// time of the call.
//
// The module writes its status into the frame's own, so a call without
// pStatus still processes the page; the frame writes it back when pStatus
// is given.
#include "interface/BackgroundSettings.h"

#include "background/Background.h"

#include "interface/InterfaceFrame.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr uint8_t kReplaceBits = 0xC2;
constexpr uint8_t kReplaceDominant = 0x40;
constexpr uint8_t kReplaceAll = 0xC0;
constexpr uint8_t kReplaceAllPadded = 0xC2;
constexpr uint8_t kKindBits = 0x30;
constexpr uint8_t kKindSoft = 0x10;
constexpr uint8_t kKindMedium = 0x30;
constexpr uint8_t kKindStrong = 0x20;
constexpr uint8_t kKeepHatchBit = 0x01;
constexpr uint8_t kLowSensitivity = 2;  // below it the settings are fixed per kind
constexpr uint8_t kRemovalBase = 14;    // the foreground base of removal
constexpr uint8_t kSmoothingBase = 10;  // ... of the fixed removal of a low sensitivity
constexpr int32_t kRemovalBackgroundOffset = 3;
constexpr int32_t kMostSensitive = 20;
constexpr uint8_t kThreshold = 80;
constexpr int32_t kRegionSize100In2 = 100;

// The busy mark for the time of the call, however it ends.
struct BusyMark {
    BusyMark() { bgpRun(); }
    ~BusyMark() { bgpStop(); }
    BusyMark(const BusyMark&) = delete;
    BusyMark& operator=(const BusyMark&) = delete;
};

// Sensitivities and performance mode of a sensitivity s of 2 or more.
void FromSensitivity(uint8_t kind, int32_t s, LFBackgroundSettings& out, int32_t& background)
{
    switch (kind) {
    case kKindSoft:
        background = 4 * s;
        out.foregroundSensitivity = 16;
        out.performanceMode = 0;
        break;
    case kKindMedium:
        background = 4 * s + 1;
        out.foregroundSensitivity = 14;
        out.performanceMode = 0;
        break;
    case kKindStrong:
        background = 4 * s + 4;
        out.foregroundSensitivity = 12;
        out.performanceMode = 0;
        break;
    default:
        background = 4 * s + 1;
        out.foregroundSensitivity = 14;
        out.performanceMode = 2;
        break;
    }
    if (out.mode == 1)
        background -= kRemovalBackgroundOffset;
}

// ... of a sensitivity of 0 or 1, from the foreground base.
void FromLowSensitivity(uint8_t kind, int32_t s, int32_t base, LFBackgroundSettings& out,
                        int32_t& background)
{
    int32_t foreground = base;
    out.performanceMode = 2;
    background = 0;
    if (s == 1) {
        switch (kind) {
        case kKindSoft:
            foreground = base + 2, background = 1, out.performanceMode = 0;
            break;
        case kKindMedium:
            background = 2, out.performanceMode = 0;
            break;
        case kKindStrong:
            foreground = base - 2, background = 5, out.performanceMode = 0;
            break;
        default:
            background = 2;
            break;
        }
    }
    out.foregroundSensitivity = static_cast<uint8_t>(foreground);
}

}  // namespace

LFBackgroundSettings LFBackgroundSettingsOf(uint8_t backgroundSmooth, uint8_t sensitivity)
{
    const uint8_t kind = backgroundSmooth & kKindBits;
    const uint8_t replace = backgroundSmooth & kReplaceBits;
    const int32_t s = sensitivity;
    LFBackgroundSettings out = {};
    int32_t base = kRemovalBase;
    if (replace == kReplaceDominant || replace == kReplaceAll || replace == kReplaceAllPadded) {
        out.mode = 1;
        out.removeAll = replace != kReplaceDominant;
        out.padWithBackground = replace == kReplaceAllPadded;
    } else if (s >= kLowSensitivity) {
        out.disableHatchRemoval = (backgroundSmooth & kKeepHatchBit) == 0;
    } else {
        out.mode = out.removeAll = out.padWithBackground = 1;
        base = kSmoothingBase;
    }
    int32_t background = 0;
    if (s >= kLowSensitivity)
        FromSensitivity(kind, s, out, background);
    else
        FromLowSensitivity(kind, s, base, out, background);
    out.backgroundSensitivity = static_cast<uint8_t>(std::min(background, kMostSensitive));
    return out;
}

extern "C" LF_MSG BackgroundProcess(void* pSrc, void** ppDes, NIDATA* pNi, void*,
                                    LF_STATUS* pStatus)
{
    const BusyMark busy;
    LFPageCall call(__func__, pSrc, ppDes, pNi, pStatus);
    LFPageChecks checks;  // the modes are checked below, with this call's texts
    checks.record = false;
    if (call.Enter(checks)) {
        const NIDATA_INIMAGE& in = pNi->InImage;
        if ((in.ScanMode & kLFScanModeBits) <= kLFBlackAndWhiteScanMode) {
            call.Log(LF_LV_INTERFACE, __LINE__, " Error!!Bad value: pNi->InImage.ScanMode=0x%d\n",
                     in.ScanMode);
            call.Fail(ERR_BADVALUE, SS_BADSCANMODE);
        } else if (call.CheckDepth8or24() && call.CheckRecord()) {
            call.Guard([](LFPageCall& c) {
                const NIDATA_INIMAGE& page = c.pNi->InImage;
                const NIDATA_OUTIMAGE& out = c.pNi->OutImage;
                const LFBackgroundSettings s =
                    LFBackgroundSettingsOf(out.BackgroundSmooth, out.Mask.BackgroundSensitivity);
                const bool grey = page.BitsPerPixel == 8;
                const uint8_t fillR = grey ? out.Gray.BackgroundColor : out.Color.BackgroundColorR;
                const uint8_t fillG = grey ? out.Gray.BackgroundColor : out.Color.BackgroundColorG;
                const uint8_t fillB = grey ? out.Gray.BackgroundColor : out.Color.BackgroundColorB;
                c.msg = bgpBackgroundProcess(
                    c.pSrc, c.ppDes, page.BitsPerPixel, LFClampToInt32(page.Pixel),
                    LFClampToInt32(page.Line), LFSourceBytesPerLine(page), page.XRes, page.YRes,
                    s.mode, s.removeAll, s.padWithBackground, s.disableHatchRemoval,
                    s.performanceMode, kThreshold, kRegionSize100In2, s.foregroundSensitivity,
                    s.backgroundSensitivity, fillR, fillG, fillB, &c.status);
                c.pNi->OutImage.ImageWidth = page.Pixel;
                c.pNi->OutImage.ImageHeight = page.Line;
            });
        }
    }
    call.LogDestination();
    return call.Finish();
}
