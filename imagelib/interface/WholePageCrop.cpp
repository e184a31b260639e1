// WholePageCrop - the exported whole-page crop calls on the continuous
// crop engine.
//
//   DeskewCrop         crops and deskews a page given as one image
//   SwitchBackground   the same, with the engine's background switching on
//
// A sheet-fed page (ScanType not 0) is analysed and read in one pass
// through DeskewCropCont and GetDeskewCropContImage, with the engine's
// one-shot page mode (and background switch) set before each of the two
// calls; the engines are reset on a job's first page and on the first call
// of the process. A flatbed page (ScanType 0) belongs to the
// multi-document crop, which this library does not offer yet: it is
// answered "not supported" after the checks, and nothing is handed out.
//
// The busy mark is held inside the two strip calls, not here: it is not
// reentrant. The resets and one-shot calls outside it, and the statics
// below, expect one calling thread.
#include "interface/CropEngineSeam.h"
#include "interface/InterfaceFrame.h"

#include <cstdint>

namespace {

// Level of the lines that report a refused page.
constexpr uint32_t kRefusalLogLevel = 1;

constexpr uint8_t kFlatbedScanType = 0;
// CurPages below this: the first page of a job.
constexpr uint16_t kSecondPage = 2;

// What tells the two calls apart.
struct WholePageRoad {
    const char* pDumpName;     // the source's dump
    const char* pDepthLine;    // logged when the depth is refused, or NULL
    int switchBackground;      // cdcSwitchBgMode's flag before both engine calls
    bool readAfterBlankFront;  // read even when the analysis found a merged sheet's front
    const char* pMsgLabel;     // the exit line's names of message and status
    const char* pStatusLabel;
};

constexpr WholePageRoad kDeskewCropRoad{
    "DeskewCrop_in.tif", " DeskewCrop out(BITSUNSUPPORTED)\n", 0, false, "msg", "status"};
constexpr WholePageRoad kSwitchBackgroundRoad{
    "SwitchBackground_in.tif", nullptr, 1, true, "Msg", "Status"};

void SetOneShotModes(const WholePageRoad& road)
{
    g_lfCropEngine.pageMode(1);
    g_lfCropEngine.switchBgMode(road.switchBackground);
}

// The whole page through analysis and read; nHasInitialized is the
// calling function's own.
void CropWholePage(LFPageCall& c, const WholePageRoad& road, int& nHasInitialized)
{
    if (nHasInitialized == 0 || c.pNi->InImage.CurPages < kSecondPage) {
        g_lfCropEngine.resetCDC();
        g_lfCropEngine.resetM2S();
    }
    LF_STATUS status = SS_SUCCESS;
    int32_t requestLines = 0;
    SetOneShotModes(road);
    LF_MSG msg = DeskewCropCont(c.pSrc, c.ppDes, c.pNi, nullptr, &status, &requestLines);
    if (msg >= 0 && (road.readAfterBlankFront || status != SS_BLANKPAGE)) {
        SetOneShotModes(road);
        msg = GetDeskewCropContImage(c.pSrc, c.ppDes, c.pNi, nullptr, &status, 0);
    }
    c.Fail(msg, status);
    nHasInitialized = 1;
    c.Log(LF_LV_INTERFACE, __LINE__, " Out: %s=%d, %s=%d\n", road.pMsgLabel, msg, road.pStatusLabel,
          status);
}

// Until the multi-document crop exists, every flatbed page gets the answer
// the call gives a backing it cannot take.
void RefuseFlatbed(LFPageCall& c)
{
    c.Log(kRefusalLogLevel, __LINE__, " not support\n");
    c.Fail(ERR_NOTSUPPORT, SS_ILLEGALDATA);
}

// The checks in their order; false with the codes set.
bool Accepts(LFPageCall& c, const WholePageRoad& road)
{
    if (c.pNi == nullptr)
        return c.Fail(ERR_BADVALUE, SS_BADNIDATA);
    if (c.pSrc == nullptr)
        return c.Fail(ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER);
    const NIDATA_INIMAGE& in = c.pNi->InImage;
    MDBG_IMG(c.pSrc, LFClampToInt32(in.Pixel), LFClampToInt32(in.Line),
             in.ScanMode & kLFScanModeBits, in.XRes, road.pDumpName);
    if ((in.ScanMode & kLFScanModeBits) <= kLFBlackAndWhiteScanMode)
        return c.Fail(ERR_BADVALUE, SS_BADSCANMODE);
    if (in.BitsPerPixel != 8 && in.BitsPerPixel != 24) {
        if (road.pDepthLine != nullptr)
            c.Log(kRefusalLogLevel, __LINE__, "%s", road.pDepthLine);
        return c.Fail(ERR_BADVALUE, SS_BITSUNSUPPORTED);
    }
    return true;
}

// The call after its entry line; nHasInitialized is the calling function's own.
LF_MSG RunWholePage(LFPageCall& call, const WholePageRoad& road, int& nHasInitialized)
{
    return LFRunChecked(
        call, [&](LFPageCall& c) { return Accepts(c, road); },
        [&](LFPageCall& c) {
            if (c.pNi->InImage.ScanType == kFlatbedScanType)
                RefuseFlatbed(c);
            else
                CropWholePage(c, road, nHasInitialized);
        });
}

}  // namespace

extern "C" {

// pAngle is written only on the multi-document road.
LF_MSG DeskewCrop(void* pSrc, void** ppDes, NIDATA* pNi, void*, LF_STATUS* pStatus)
{
    static int nHasInitialized = 0;
    LFPageCall call(__func__, pSrc, ppDes, pNi, pStatus);
    call.Log(LF_LV_INTERFACE, __LINE__, " DeskewCrop In\n");
    return RunWholePage(call, kDeskewCropRoad, nHasInitialized);
}

LF_MSG SwitchBackground(void* pSrc, void** ppDes, NIDATA* pNi, void*, LF_STATUS* pStatus)
{
    static int nHasInitialized = 0;
    LFPageCall call(__func__, pSrc, ppDes, pNi, pStatus);
    call.LogIn();
    return RunWholePage(call, kSwitchBackgroundRoad, nHasInitialized);
}

}  // extern "C"
