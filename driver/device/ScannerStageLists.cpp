// The model's two products that connect the application's request with
// the device and the line pipeline: the SET WINDOW descriptor of the device
// scan parameters, and the stage lists that turn the device's data into the
// application's (image list, background list and, in COskarn, the IR/UV
// list).
//
// The lists compare the application scan parameters (what was asked) with
// the device scan parameters (what the device will send): a cut stage for
// the pixels and lines the request rewriting added, a scaler when the
// device scans at another resolution, a format conversion when mode and
// depth differ, and a width change when the application's lines are padded.
#include "device/Scanner.h"

#include "device/IoObject.h"
#include "device/ScanParameter.h"
#include "device/ScannerDeviceState.h"
#include "device/ScannerModels.h"
#include "device/WindowDescriptor.h"
#include "support/ByteOrder.h"
#include "support/DebugLog.h"
#include "support/EntryExitLog.h"

#include <algorithm>

namespace {

constexpr uint8_t kLineartThreshold = 128;
constexpr uint32_t kGeometryUnit = 300;       // Width and XRes give pixels per 1/300 inch
constexpr uint8_t kBuiltInPatterns = 5;       // with feature 30
constexpr uint8_t kHalftoneMatrices = 16;

template <typename Record>
void SetLumaWeights(Record &record, uint32_t pixels, const ScannerDeviceState *pItem)
{
    record.Pixel = pixels;
    record.fYCCRPart = pItem ? pItem->fYCCRPart : 0;
    record.fYCCGPart = pItem ? pItem->fYCCGPart : 0;
    record.fYCCBPart = pItem ? pItem->fYCCBPart : 0;
}

// States the scaled data's pixel depth in a scaler's record by the image
// kind of the device ScanMode and its bits per pixel.
void SetScaleDepthOfMode(CImageProcess_Parameter_Scale &scale, uint32_t scanMode,
                         uint8_t bitsPerPixel)
{
    const uint32_t kind = ScanModeKind(scanMode);
    SetScaleDepth(scale, IsBiLevelKind(kind), kind == kKindColor, bitsPerPixel);
}

// Background lists compare the modes as plain kinds: the JPEG and JBIG
// modes count as the raw modes they code.
uint32_t BackgroundModeKind(uint32_t scanMode)
{
    switch (scanMode) {
    case kScanModeJpegGray: return kKindGray;
    case 0x07000000: return kKindLineArt;
    case 0x07000001: return kKindHalftone;
    case 0x07000003: return kKindLineArtAlt;
    case 0x07000005: return kKindDiffusion;
    case kScanModeJpegColor3:
    case kScanModeJpegColor4:
    case kScanModeJpegColor5: return kKindColor;
    default: return scanMode;
    }
}

} // namespace

// --- Window descriptor.

void CScanner::GetWindowDescriptor(ScannerDeviceState *pItem, KW_WindowDataSet_VER2 *pWindow) const
{
    GetWindowDescriptor(pItem, pWindow, m_NewScanParameter);
}

void CScanner::GetWindowDescriptor(ScannerDeviceState *pItem, KW_WindowDataSet_VER2 *pWindow,
                                   const SCANPARAMETER_UNION &parameters) const
{
    EntryExitLog log("=>CScanner::GetWindowDescriptor", "<=CScanner::GetWindowDescriptor");
    // The control id the device's command blocks carry; without a command
    // object, the driver's own (bytes 1-2 of the INQUIRY template).
    uint16_t ctrlId = GetDeviceWORD(&IoObject::bInquiryCommand[1]);
    if (pItem && pItem->pIoObject)
        pItem->pIoObject->GetCtrlID(&ctrlId);
    BuildWindowDescriptor(ctrlId, parameters.Ver200, pWindow);
}

// --- Steps shared by the models.

void CScanner::AddScaler(ModelStageList &list, uint32_t srcWidth, bool byRate, uint32_t scanMode,
                         uint8_t bitsPerPixel) const
{
    const SCANPARAMETER_VER200 &ap = m_APScanParameter.Ver200;
    const SCANPARAMETER_VER200 &dp = m_NewScanParameter.Ver200;
    CImageProcess_Parameter_Scale &scale = list.AddScale(m_bQualityMode ? kStageBiLinearScale : kStageNearestScale);
    scale.dwSrcWidth = srcWidth;
    scale.dwDestWidth = ap.PixelNum;
    SetScaleDepthOfMode(scale, scanMode, bitsPerPixel);
    if (byRate) {
        scale.blYByRate = 1;
        scale.dwYRateFraction[0] = ap.YRes;
        scale.dwYRateFraction[1] = dp.YRes;
    } else {
        scale.blYByRate = 0;
        scale.dwSrcLength = m_dwDeviceLineCount - m_dwAddedLines;
        scale.dwDestLength = ap.LineNum;
    }
}

bool CScanner::HalftoneTableIndex(uint8_t ditherIndex, bool countPatterns, uint8_t *pIndex) const
{
    if (GetFeature(kFeatureHalftoneAsGray)) {
        *pIndex = static_cast<uint8_t>(ditherIndex - 1);
        return !countPatterns || ditherIndex <= kBuiltInPatterns;
    }
    // The device's list: a count byte and the pattern numbers, at the offset
    // the INQUIRY word gives; what lies past the device's data is absent.
    const uint32_t available = std::min<uint32_t>(m_dwInquiryLength, inquiry::kKeptSize);
    const uint32_t at = GetDeviceWORD(&m_Inquiry[inquiry::kHalftoneListAt]);
    uint32_t patterns = 0;
    if (at < available)
        patterns = std::min<uint32_t>(m_Inquiry[at], available - at - 1);
    *pIndex = 0;
    if (ditherIndex >= 1 && ditherIndex <= patterns && m_Inquiry[at + ditherIndex] < kHalftoneMatrices)
        *pIndex = m_Inquiry[at + ditherIndex];
    return !countPatterns || ditherIndex <= patterns;
}

// Grey to one bit, for application modes 0 (line art) and 1 (halftone) at
// one bit per pixel; other modes stay grey.
void CScanner::AddGreyStep(ModelStageList &list, uint32_t appMode, bool countPatterns) const
{
    const SCANPARAMETER_VER200 &ap = m_APScanParameter.Ver200;
    if (ap.BitsPerPixel != 1)
        return;
    if (appMode == kKindLineArt) {
        CImageProcess_Parameter_G8ToLineart &lineart = list.AddLineart();
        lineart.Pixel = ap.PixelNum;
        lineart.bThreshold = kLineartThreshold;
    } else if (appMode == kKindHalftone) {
        uint8_t index = 0;
        if (!HalftoneTableIndex(ap.DitherIndex, countPatterns, &index))
            return;
        CImageProcess_Parameter_G8ToHalftone &halftone = list.AddHalftone();
        halftone.Pixel = ap.PixelNum;
        halftone.blCustomHalftoneTable = 0;
        halftone.bTableIndex = index;
    }
}

// The application's lines are padded past their pixels.
void CScanner::AddModifyWidth(ModelStageList &list) const
{
    const SCANPARAMETER_VER200 &ap = m_APScanParameter.Ver200;
    const uint32_t packed = static_cast<uint32_t>(uint64_t{ap.BitsPerPixel} * ap.PixelNum / 8);
    if (ap.BytesPerLine == packed)
        return;
    CImageProcess_Parameter_ModifyWidth &width = list.AddModifyWidth();
    width.dwSrcBytesPerLine = packed;
    width.dwDstBytesPerLine = ap.BytesPerLine;
    width.bPaddingValue = 0;
}

// The device scans the feeder's whole width (or, with feature 19, its pixel
// count), rounded down to its pixel boundary.
uint32_t CScanner::BackgroundRasterWidth(const ScannerDeviceState *pItem) const
{
    const SCANPARAMETER_VER200 &dp = m_NewScanParameter.Ver200;
    const uint32_t boundary = GetPixelBoundaryFWSide(pItem, m_NewScanParameter);
    uint64_t width = dp.PixelNum;
    if (!GetFeature(kFeatureBackgroundStages))
        width = uint64_t{GetDevice24(&m_Inquiry[inquiry::kFeederMaxWidth])} * dp.XRes / kGeometryUnit;
    return static_cast<uint32_t>(width - width % boundary);
}

// The background raster's lines scaled to the application's width, line
// for line.
void CScanner::AddBackgroundScaler(ModelStageList &list, const ScannerDeviceState *pItem) const
{
    const SCANPARAMETER_VER200 &ap = m_APScanParameter.Ver200;
    const SCANPARAMETER_VER200 &dp = m_NewScanParameter.Ver200;
    const uint32_t width = BackgroundRasterWidth(pItem);
    if (ap.PixelNum == width)
        return;
    CImageProcess_Parameter_Scale &scale = list.AddScale(kStageNearestScale);
    scale.dwSrcWidth = width;
    scale.dwDestWidth = ap.PixelNum;
    scale.dwSrcLength = dp.byBackgroundLines;
    scale.dwDestLength = dp.byBackgroundLines;
    SetScaleDepthOfMode(scale, dp.ScanMode, dp.BitsPerPixel);
    scale.blYByRate = 0;
}

// --- CScanner lists (every model but COskarn).

bool CScanner::InitializeImageVariables(ScannerDeviceState *pItem)
{
    ModelStageList &list = m_ImageStages;
    list.Clear();
    const SCANPARAMETER_VER200 &ap = m_APScanParameter.Ver200;
    const SCANPARAMETER_VER200 &dp = m_NewScanParameter.Ver200;

    // 1. Cut what the rewriting added: pixels left and right, lines on top.
    uint32_t width = dp.PixelNum;
    if (Job.dwCutLeft != 0 || Job.dwAddedPixels != 0 || Job.dwCutTop != 0) {
        CImageProcess_Parameter_CutImage &cut = list.AddCutImage();
        cut.blColor = dp.ScanMode == kKindColor;
        cut.blDelayCutTop = 0;
        cut.Pixel = dp.PixelNum;
        cut.dwCutLeft = Job.dwCutLeft;
        cut.dwCutRight = Job.dwAddedPixels;
        cut.dwCutTop = Job.dwCutTop;
        if (dp.BitsPerPixel == 1) { // counted in bytes of 8 pixels
            cut.Pixel /= 8;
            cut.dwCutLeft /= 8;
            cut.dwCutRight /= 8;
        }
        width = dp.PixelNum - Job.dwCutLeft - Job.dwAddedPixels;
    }

    // 2. Scale to the application's resolution.
    if (m_blGeometryChanged)
        AddScaler(list, width, m_dwDeviceLineCount == kUnknownLength, dp.ScanMode,
                  dp.BitsPerPixel);

    // 3. Convert the format when both mode and depth differ.
    if (ap.ScanMode != dp.ScanMode && ap.BitsPerPixel != dp.BitsPerPixel) {
        bool colour = dp.BitsPerPixel == 24 && dp.ScanMode == kKindColor;
        if (dp.BitsPerPixel == 16 && dp.ScanMode == kScanModeYcc422) {
            SetLumaWeights(list.AddYccToColour(kStageTovinYCC422ToC24), ap.PixelNum, pItem);
            colour = true;
        }
        const bool toGrey = ap.ScanMode != kKindGray && ap.BitsPerPixel != 8;
        if (colour) {
            if (ap.ScanMode == kKindColor || ap.BitsPerPixel == 24) {
                // colour stays colour
            } else if (ap.ScanMode == kKindGray && ap.BitsPerPixel == 16) {
                SetGreyWeights(list.AddColorToGray(kStageC24ToG16), ap.PixelNum, ap.ColorFilter);
            } else if (ap.Compression == kCompressionYcc420 && ap.BitsPerPixel == 12) {
                SetLumaWeights(list.AddColourToYcc(), ap.PixelNum, pItem);
            } else {
                SetGreyWeights(list.AddColorToGray(kStageC24ToG8), ap.PixelNum, ap.ColorFilter);
                if (toGrey)
                    AddGreyStep(list, ap.ScanMode, true);
            }
        } else if (dp.BitsPerPixel == 8 && dp.ScanMode == kKindGray && toGrey) {
            AddGreyStep(list, ap.ScanMode, true);
        }
    }

    // 4. Pad the application's lines.
    AddModifyWidth(list);
    return true;
}

bool CScanner::InitializeBackgroundVariables(ScannerDeviceState *pItem)
{
    ModelStageList &list = m_BackgroundStages;
    list.Clear();
    // 1-2. Scale the raster's width to the application's.
    AddBackgroundScaler(list, pItem);
    AddBackgroundFormatSteps(list, pItem);
    return true;
}

void CScanner::AddBackgroundFormatSteps(ModelStageList &list, ScannerDeviceState *pItem)
{
    const SCANPARAMETER_VER200 &ap = m_APScanParameter.Ver200;
    const SCANPARAMETER_VER200 &dp = m_NewScanParameter.Ver200;

    // 3. Convert the format when both kind and depth differ.
    const uint32_t appMode = BackgroundModeKind(ap.ScanMode);
    const uint32_t deviceMode = BackgroundModeKind(dp.ScanMode);
    if (appMode != deviceMode && ap.BitsPerPixel != dp.BitsPerPixel) {
        const bool toGrey = appMode != kKindGray && ap.BitsPerPixel != 8;
        if (deviceMode == kKindColor && dp.BitsPerPixel == 24) {
            if (appMode == kKindColor && ap.BitsPerPixel == 48) {
                list.AddPixel(kStageC24ToC48).Pixel = ap.PixelNum;
            } else if (appMode == kKindGray && ap.BitsPerPixel == 16) {
                SetGreyWeights(list.AddColorToGray(kStageC24ToG16), ap.PixelNum, ap.ColorFilter);
            } else if (appMode == kScanModeYcc422 && ap.BitsPerPixel == 12 && ap.Compression == 0) {
                SetLumaWeights(list.AddColourToYcc(), ap.PixelNum, pItem);
            } else {
                SetGreyWeights(list.AddColorToGray(kStageC24ToG8), ap.PixelNum, ap.ColorFilter);
                if (toGrey)
                    AddGreyStep(list, appMode, true);
            }
        } else if (deviceMode == kKindGray && dp.BitsPerPixel == 8 && toGrey) {
            AddGreyStep(list, appMode, true);
        }
    }

    // 4. Colour backgrounds are kept as three planes.
    if (appMode == kKindColor && ap.BitsPerPixel == 24)
        list.AddPixel(kStageBackgroundColorUnpack).Pixel = ap.PixelNum;
}
