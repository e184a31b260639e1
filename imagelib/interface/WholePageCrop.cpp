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
// of the process.
//
// A flatbed page (ScanType 0) on black backing goes to the multi-document
// crop. DeskewCrop crops into the library's result lists (MCD_pOutImage
// ...), hands out the first document and leaves the others for
// GetMultipleImage; results an earlier page left are released first, so a
// new page always hands out from its first document. SwitchBackground asks
// for the page with its backing replaced (one output) into lists of its
// own, copies it into the caller's block and releases them.
//
// The busy mark is held inside the two strip calls, not here: it is not
// reentrant. The resets and one-shot calls outside it, the statics below
// and the result lists expect one calling thread.
#include "interface/CropEngineSeam.h"
#include "interface/InterfaceFrame.h"
#include "interface/MultiCropSeam.h"

#include "frame/Public.h"
#include "frame/PublicDefaults.h"

#include <cstdint>
#include <cstring>

namespace {

// Level of the lines that report a refused page and of the multi-document
// path's lines.
constexpr uint32_t kRefusalLogLevel = 1;

constexpr uint8_t kFlatbedScanType = 0;
// CurPages below this: the first page of a job.
constexpr uint16_t kSecondPage = 2;

// A light backing (InImage.BackgroundColor) the multi-document crop cannot take.
constexpr uint8_t kLightBacking = 0x80;

// What tells the two calls apart.
struct WholePageRoad {
    const char* pDumpName;     // the source's dump
    const char* pDepthLine;    // logged when the depth is refused, or NULL
    int switchBackground;      // cdcSwitchBgMode's flag before both engine calls
    bool readAfterBlankFront;  // read even when the analysis found a merged sheet's front
    const char* pMsgLabel;     // the exit line's names of message and status
    const char* pStatusLabel;
    const char* pOutLabel;  // "<label> out(...)" of the multi-document answers
};

constexpr WholePageRoad kDeskewCropRoad{
    "DeskewCrop_in.tif", " DeskewCrop out(BITSUNSUPPORTED)\n", 0, false, "msg", "status",
    "DeskewCrop"};
constexpr WholePageRoad kSwitchBackgroundRoad{
    "SwitchBackground_in.tif", nullptr, 1, true, "Msg", "Status", "SwitchBackground"};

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

// ---- The multi-document path ---------------------------------------------

// Margins (top, bottom, left, right) and the least distance between two
// documents, in millimetres.
struct McdMargins {
    double mm[5];
};
constexpr McdMargins kDeskewCropMargins{{2.0, 2.0, 2.0, 2.0, 12.7}};
// SwitchBackground's come from the product defaults, items 35 to 39.
constexpr uint32_t kFirstMarginItem = 35;
// The one output the background replacement yields.
constexpr int32_t kReplaceBackingOption = 1;

// The crop's results.
enum : int32_t { kMcdDone = 0, kMcdNoMemory = 2, kMcdRefused = 3 };

// The option of the multi-document crop for AutoCrop and Rotate.
int32_t DocumentOption(uint8_t autoCrop, uint8_t rotate)
{
    static constexpr int32_t kAutoCrop[] = {2, 0, 4, 9, 13, 17};
    static constexpr int32_t kNoAutoCrop[] = {0, 3, 6, 11, 15, 19};
    if (rotate >= sizeof kAutoCrop / sizeof kAutoCrop[0])
        return 0;
    return autoCrop != 0 ? kAutoCrop[rotate] : kNoAutoCrop[rotate];
}

// Runs the crop on the page into lists (both output sets) and logs its
// result; the crop reads rows packed. kMcdNoMemory when a padded page
// cannot be packed.
int32_t CropDocuments(LFPageCall& c, int32_t option, const McdMargins& m,
                      const LFMultiCropLists& lists)
{
    const LFPackedSource source(c.pNi->InImage, c.pSrc);
    if (source.Data() == nullptr)
        return kMcdNoMemory;
    const NIDATA_INIMAGE& in = c.pNi->InImage;
    const NIDATA_OUTIMAGE& out = c.pNi->OutImage;
    MDBG(kRefusalLogLevel, "", nullptr, "[Interface]\tline: %d: \n", __LINE__);
    const int32_t result = g_lfMultiCrop(
        LFClampToInt32(in.Pixel), LFClampToInt32(in.Line), source.Data(), in.ScanMode, in.XRes,
        in.YRes, option, out.Color.BackgroundColorR, out.Color.BackgroundColorG,
        out.Color.BackgroundColorB, out.Gray.BackgroundColor, lists.image, lists.width,
        lists.height, out.AutoCrop, in.BackgroundColor, m.mm[0], m.mm[1], m.mm[2], m.mm[3], m.mm[4],
        nDebugLevel, lists.image, lists.width, lists.height, lists.count, lists.serial, lists.angle,
        out.AdjCrop.Top, out.AdjCrop.Bottom, out.AdjCrop.Left, out.AdjCrop.Right, DetectAngle);
    MDBG(kRefusalLogLevel, "", nullptr, "[Interface]\tline: %d: MCDResult=%d\n", __LINE__, result);
    MDBG(kRefusalLogLevel, "", nullptr, "[Interface]\tline:%d: MCDResult=%d \n", __LINE__, result);
    return result;
}

// Whether image i of the lists can be handed out.
bool HoldsImage(const LFMultiCropLists& lists, int32_t i)
{
    return *lists.image != nullptr && *lists.width != nullptr && *lists.height != nullptr &&
           i >= 0 && i < *lists.count;
}

// The answers to a crop that handed nothing out; the lists are released
// first, and the sizes of a page handed back on an option error are
// written where the call asks for them.
void FailDocuments(LFPageCall& c, const WholePageRoad& road, int32_t result,
                   const LFMultiCropLists& lists, bool sizesOnUnknown)
{
    if (result != kMcdNoMemory && result != kMcdRefused && sizesOnUnknown && HoldsImage(lists, 0)) {
        c.pNi->OutImage.ImageWidth = (*lists.width)[0];
        c.pNi->OutImage.ImageHeight = (*lists.height)[0];
    }
    LFReleaseMultiCropLists(lists);
    if (result == kMcdNoMemory) {
        c.Log(kRefusalLogLevel, __LINE__, " %s out(Fail-Low Memory)\n", road.pOutLabel);
        c.Fail(ERR_LOWMEMORY, SS_LOWMEMORY);
    } else if (result == kMcdRefused) {
        c.Log(kRefusalLogLevel, __LINE__, " %s out(not support)\n", road.pOutLabel);
        c.Fail(ERR_NOTSUPPORT, SS_BADSCANMODE);
    } else {
        c.Log(kRefusalLogLevel, __LINE__, " %s out(unknow fail)\n", road.pOutLabel);
        c.Fail(ERR_UNKNOWN, SS_PROCESSFAIL);
    }
}

// A light backing, or no block pointer to hand a document out through;
// false with the codes set.
bool AcceptsDocuments(LFPageCall& c)
{
    if ((c.pNi->InImage.BackgroundColor & kLightBacking) != 0) {
        c.Log(kRefusalLogLevel, __LINE__, " not support\n");
        return c.Fail(ERR_NOTSUPPORT, SS_ILLEGALDATA);
    }
    if (c.ppDes == nullptr)
        return c.Fail(ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER);
    return true;
}

// DeskewCrop's flatbed page: the first document out, the rest kept in the
// library's result lists; the lists are released once nothing is left.
void HandOutFirstDocument(LFPageCall& c, float* pAngle)
{
    if (!AcceptsDocuments(c))
        return;
    const LFMultiCropLists lists = LFLastCropLists();
    LFReleaseMultiCropLists(lists);
    MCD_SerialNumber = 0;
    const NIDATA_OUTIMAGE& out = c.pNi->OutImage;
    const int32_t result =
        CropDocuments(c, DocumentOption(out.AutoCrop, out.Rotate), kDeskewCropMargins, lists);
    const int32_t i = MCD_SerialNumber;
    if (result != kMcdDone || !HoldsImage(lists, i)) {
        FailDocuments(c, kDeskewCropRoad, result, lists, false);
        return;
    }
    c.status = LFHandOutDocument(i, c.ppDes, c.pNi, pAngle);
    c.Log(kRefusalLogLevel, __LINE__, " DeskewCrop out(Success)\n");
    MDBG_IMG(*c.ppDes, LFClampToInt32(c.pNi->OutImage.ImageWidth),
             LFClampToInt32(c.pNi->OutImage.ImageHeight), c.pNi->InImage.ScanMode,
             c.pNi->InImage.XRes, "DeskewCrop_FB_out1.tif");
}

// Bytes a pixel of the crop's outputs for the scan mode.
uint64_t OutputChannels(uint8_t scanMode)
{
    if (scanMode == 2)
        return 1;
    return scanMode == kLFColourScanMode ? 3 : 0;
}

// SwitchBackground's flatbed page: the page with its backing replaced,
// copied into the caller's block; the call's own lists go on every path.
void ReplaceBacking(LFPageCall& c)
{
    if (!AcceptsDocuments(c))
        return;
    McdMargins margins{};
    for (uint32_t k = 0; k < 5; ++k)
        GetIPDefaultSetting(nullptr, nullptr, kFirstMarginItem + k, &margins.mm[k]);
    uint8_t** image = nullptr;
    uint32_t* width = nullptr;
    uint32_t* height = nullptr;
    int32_t count = 0, serial = 0;
    float* angle = nullptr;
    const LFMultiCropLists lists{&image, &width, &height, &count, &serial, &angle};
    const int32_t result = CropDocuments(c, kReplaceBackingOption, margins, lists);
    if (result != kMcdDone || !HoldsImage(lists, 0)) {
        FailDocuments(c, kSwitchBackgroundRoad, result, lists, true);
        return;
    }
    NIDATA_OUTIMAGE& out = c.pNi->OutImage;
    out.ImageWidth = width[0];
    out.ImageHeight = height[0];
    const uint64_t size = uint64_t{width[0]} * height[0] * OutputChannels(c.pNi->InImage.ScanMode);
    // Cleared only when no image is there to copy over it.
    void* block = LFAllocateSize(*c.ppDes, size, image[0] != nullptr ? 0 : LF_ALLOC_ZEROFILL);
    if (block == nullptr) {
        LFReleaseMultiCropLists(lists);
        c.Log(kRefusalLogLevel, __LINE__, " SwitchBackground out(Fail-Low Memory)\n");
        c.Fail(ERR_LOWMEMORY, SS_LOWMEMORY);
        return;
    }
    *c.ppDes = block;
    if (image[0] != nullptr)
        std::memcpy(block, image[0], static_cast<size_t>(size));
    c.status = count - 1;
    c.Log(kRefusalLogLevel, __LINE__, " SwitchBackground out(Success)\n");
    MDBG_IMG(block, LFClampToInt32(out.ImageWidth), LFClampToInt32(out.ImageHeight),
             c.pNi->InImage.ScanMode, c.pNi->InImage.XRes, "SwitchBackground_FB_out.tif");
    LFReleaseMultiCropLists(lists);
}

// The checks in their order; false with the codes set.
bool Accepts(LFPageCall& c, const WholePageRoad& road)
{
    if (c.pNi == nullptr)
        return c.Fail(ERR_BADVALUE, SS_BADNIDATA);
    if (c.pSrc == nullptr)
        return c.Fail(ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER);
    const NIDATA_INIMAGE& in = c.pNi->InImage;
    if (LFSourceDumpable(in))
        MDBG_IMG(c.pSrc, LFClampToInt32(in.Pixel), LFClampToInt32(in.Line),
                 in.ScanMode & kLFScanModeBits, in.XRes, road.pDumpName);
    if ((in.ScanMode & kLFScanModeBits) <= kLFBlackAndWhiteScanMode)
        return c.Fail(ERR_BADVALUE, SS_BADSCANMODE);
    // A colour flatbed page of 8 bits would be read as three bytes a pixel.
    const bool narrowColour = in.ScanType == kFlatbedScanType && in.ScanMode == kLFColourScanMode &&
                              in.BitsPerPixel != 24;
    if ((in.BitsPerPixel != 8 && in.BitsPerPixel != 24) || narrowColour) {
        if (road.pDepthLine != nullptr)
            c.Log(kRefusalLogLevel, __LINE__, "%s", road.pDepthLine);
        return c.Fail(ERR_BADVALUE, SS_BITSUNSUPPORTED);
    }
    return c.CheckRecord();
}

// The call after its entry line; nHasInitialized is the calling function's
// own; pAngle receives DeskewCrop's document angle.
LF_MSG RunWholePage(LFPageCall& call, const WholePageRoad& road, int& nHasInitialized,
                    float* pAngle)
{
    return LFRunChecked(
        call, [&](LFPageCall& c) { return Accepts(c, road); },
        [&](LFPageCall& c) {
            if (c.pNi->InImage.ScanType != kFlatbedScanType)
                CropWholePage(c, road, nHasInitialized);
            else if (road.switchBackground != 0)
                ReplaceBacking(c);
            else
                HandOutFirstDocument(c, pAngle);
        });
}

}  // namespace

extern "C" {

// pAngle (a float, degrees) is written only on the multi-document road.
LF_MSG DeskewCrop(void* pSrc, void** ppDes, NIDATA* pNi, void* pAngle, LF_STATUS* pStatus)
{
    static int nHasInitialized = 0;
    LFPageCall call(__func__, pSrc, ppDes, pNi, pStatus);
    call.Log(LF_LV_INTERFACE, __LINE__, " DeskewCrop In\n");
    return RunWholePage(call, kDeskewCropRoad, nHasInitialized, static_cast<float*>(pAngle));
}

LF_MSG SwitchBackground(void* pSrc, void** ppDes, NIDATA* pNi, void*, LF_STATUS* pStatus)
{
    static int nHasInitialized = 0;
    LFPageCall call(__func__, pSrc, ppDes, pNi, pStatus);
    call.LogIn();
    return RunWholePage(call, kSwitchBackgroundRoad, nHasInitialized, nullptr);
}

}  // extern "C"
