// CScanner: feature map, kept device data, transfer and line granularity,
// pixel boundaries and the steps the rules that rewrite the scan request
// share (the rules themselves: device/NewScanParameter.cpp).
//
// Units: Width and Length count 1/300 inch here (the request's BaseRes is
// taken as 300), so pixels = XRes x Width / 300 and lines = YRes x Length
// / 300. Products are formed in 64 bits and stored back in 32.
#include "device/Scanner.h"

#include "device/ModeBoundaries.h"
#include "device/RewriteSteps.h"
#include "device/ScanParameter.h"
#include "device/ScannerDeviceState.h"
#include "support/ByteOrder.h"
#include "support/DebugLog.h"
#include "support/DriverLine.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Upper limit that CorrectBackgroundLines keeps: a request for 150 background lines is cut to 100.
constexpr uint8_t kMaxBackgroundLines = 100;
// Any ScanMode above 7 gets this firmware-side pixel boundary. That covers every ScanMode with a
// nonzero family byte, such as 0x01000004.
constexpr uint32_t kFWBoundaryAboveMode7 = 16;
// On the application side a one-bit kind rounds to 8 pixels, one whole byte.
constexpr uint32_t kAPBoundaryOneBit = 8;
// Four-bit grey rounds to 2 pixels, which is also one byte.
constexpr uint32_t kAPBoundaryGray4 = 2;

} // namespace

CScanner::CScanner(const uint32_t *pFeatureList)
{
    // All setup runs in InitObject, so a later InitObject call resets the object to the same state
    // as construction.
    InitObject(pFeatureList);
}

CScanner::~CScanner()
{
    // When no feature list was given or the allocation failed, the map is null and delete[] does
    // nothing.
    delete[] m_pFeatureMap;
}

void CScanner::InitObject(const uint32_t *pFeatureList)
{
    std::memset(m_Inquiry, 0, sizeof m_Inquiry);
    m_dwInquiryLength = 0;
    m_bNvmVersion = 0;
    m_NvmV1 = {};
    m_NvmV2 = {};
    m_APScanParameter = {};
    m_NewScanParameter = {};
    m_blHWImageProcessSet = false;
    m_HWImageProcParm[0] = {};
    m_HWImageProcParm[1] = {};
    m_bR2EOPStyle = 0;
    m_dwDeviceLineCount = 0;
    m_dwDeviceLength = 0;
    m_dwAddedLines = 0;
    m_blGeometryChanged = false;
    m_DuplexMode = 0;
    m_wDeMuxDuplex = 0;
    m_lDuplexMultiFeedStyle = 0;
    m_ImageStages.Clear();
    m_BackgroundStages.Clear();
    Job = {};
    // Quality mode starts at 1, so ResetColourMode does not choose YCC 4:2:0 until
    // SetQualityMode(false) clears it.
    m_bQualityMode = 1;
    m_dwTransferSize = kDefaultTransferSize;

    // The old map is freed before the new one is built, so calling InitObject again replaces the
    // map instead of keeping two.
    delete[] m_pFeatureMap;
    m_pFeatureMap = nullptr;
    if (!pFeatureList)
        return;
    // Without memory the model has no features: every GetFeature is false.
    m_pFeatureMap = new (std::nothrow) uint8_t[kFeatureMapBytes]();
    if (!m_pFeatureMap)
        return;
    // The list ends at a zero id, so id 0 can never be set. Ids past the map are skipped. Example:
    // id 13 sets bit 5 of byte 1.
    for (const uint32_t *id = pFeatureList; *id != 0; ++id)
        if (*id < kFeatureMapBytes * 8)
            m_pFeatureMap[*id / 8] |= static_cast<uint8_t>(1u << (*id % 8));
}

// --- Virtual operations.

void CScanner::GetImageProcessVariable(uint32_t kind, uint32_t *pCount,
                                       const CImageProcess_InitializeParameter **ppList)
{
    const ModelStageList *list = nullptr;
    // Front and rear share one list of each type. Any other kind yields a count of 0 and a null
    // list.
    if (kind == kImageListFront || kind == kImageListRear)
        list = &m_ImageStages;
    else if (kind == kBackgroundListFront || kind == kBackgroundListRear)
        list = &m_BackgroundStages;
    *pCount = list ? list->Count() : 0;
    *ppList = list ? list->Entries() : nullptr;
}

void CScanner::GetIRUVImageProcessVariable(uint32_t *pCount,
                                           const CImageProcess_InitializeParameter **ppList)
{
    *pCount = 0;
    *ppList = nullptr;
}

void CScanner::SetQualityMode(bool quality)
{
    // Stored as 0 or 1. GetQualityMode returns it, and ResetColourMode tests it for 0.
    m_bQualityMode = quality ? 1 : 0;
}

uint32_t CScanner::GetJPEGSizeBoundary()
{
    return kJpegSizeBoundary;
}

// JPEG and JBIG reads move the transfer size as it is; raw reads scale it
// by the bit depth (24 bits moving the whole size). In the first line a
// continuous feeder scan reads at most one inch of lines at a time, so a
// page end is seen early, unless the model simulates continuous scanning
// or always scales; the second line never limits a read.
uint32_t CScanner::GetTransferSize()
{
    const SCANPARAMETER_VER200 &p = m_NewScanParameter.Ver200;
    // Compressed data has no fixed bytes per line, so depth scaling and the one-inch limit do not
    // apply.
    if (IsCompressedFamily(ScanModeFamily(p.ScanMode)))
        return m_dwTransferSize;
    // Example: a transfer size of 240000 at 8 bits gives 8 × 240000 / 24 = 80000.
    const uint32_t scaled =
        static_cast<uint32_t>(uint64_t{p.BitsPerPixel} * m_dwTransferSize / 24);
    if (kTransferSizeAlwaysByDepth || GetFeature(kFeatureTransferByDepth))
        return scaled;
    if (IsFeederMethod(p.ScanMethod) && IsContinuousScan(p.CtrlMode) &&
        !GetFeature(kFeatureSimulatedContinuous)) {
        // Bytes in one inch of lines. Example: 1000 pixels at 1 bit is 125 bytes per line; at YRes
        // 200 that is 25000 bytes, and the smaller of this and the transfer size is returned.
        const uint64_t oneInch = uint64_t{p.PixelNum} * p.BitsPerPixel / 8 * p.YRes;
        return static_cast<uint32_t>(std::min<uint64_t>(m_dwTransferSize, oneInch));
    }
    return scaled;
}

bool CScanner::GetFeature(uint32_t featureId) const
{
    // A null map (no list, or no memory) or an id beyond the map reads as absent.
    if (!m_pFeatureMap || featureId >= kFeatureMapBytes * 8)
        return false;
    return (m_pFeatureMap[featureId / 8] >> (featureId % 8)) & 1;
}

uint8_t CScanner::GetQualityMode()
{
    return m_bQualityMode;
}

bool CScanner::IsR2EOPStyle()
{
    // The plain feature always selects R2 end of page. The byte feature leaves the choice to
    // m_bR2EOPStyle, which InitObject sets to 0.
    if (GetFeature(kFeatureR2EndOfPage))
        return true;
    if (GetFeature(kFeatureR2EndOfPageByte))
        return m_bR2EOPStyle != 0;
    return false;
}

uint32_t CScanner::GetLineBoundary()
{
    // RoundLineCountToBoundary divides by this value, so it must not be 0.
    const SCANPARAMETER_VER200 &p = m_NewScanParameter.Ver200;
    // The IR and UV modes 6 and 7 count like grey where they exist.
    return LineBoundaryOfMode(m_Inquiry, p.ScanMode, p.BitsPerPixel, kHasIrUvPlanes);
}

int32_t CScanner::GetDuplexMultiFeedStyle()
{
    return m_lDuplexMultiFeedStyle;
}

void CScanner::SetDeMuxDuplex(uint16_t value)
{
    m_wDeMuxDuplex = value;
}

void CScanner::GetDeMuxDuplexInformation(bool *pblDeMux, uint16_t *pwValue)
{
    *pblDeMux = false;
    *pwValue = 0;
}

void CScanner::SetDuplexMode(DeviceDuplexMode mode)
{
    m_DuplexMode = mode;
}

DeviceDuplexMode CScanner::GetDuplexMode()
{
    return m_DuplexMode;
}

uint32_t CScanner::GetFlashRAMCCDType()
{
    return 0;
}

uint32_t CScanner::GetEndorserErrorCancelLevel()
{
    return 1;
}

void CScanner::AdjustSendingGammaTable(uint8_t *, uint32_t, const SCANPARAMETER_UNION *)
{
}

// --- Non-virtual operations.

bool CScanner::TransformScanParameter(ScannerDeviceState *pItem)
{
    // This must run first, because both list builders read m_NewScanParameter and
    // m_blGeometryChanged from it. Both lists are built even when the image list fails.
    InitializeNewScanParameter();
    const bool image = InitializeImageVariables(pItem);
    const bool background = InitializeBackgroundVariables(pItem);
    return image && background;
}

void CScanner::SetAPScanParameter(const SCANPARAMETER_UNION &parameters)
{
    m_APScanParameter = parameters;
}

void CScanner::GetAPScanParameter(SCANPARAMETER_UNION *pParameters) const
{
    *pParameters = m_APScanParameter;
}

void CScanner::GetNewScanParameter(SCANPARAMETER_UNION *pParameters) const
{
    *pParameters = m_NewScanParameter;
}

void CScanner::SetAPHWImageProcParm(const HWIMAGEPROCPARAMETER_UNION &record, int index)
{
    // kBothSides writes both slots. Slot 0 is the front and slot 1 the rear.
    if (index == kBothSides || index == kFrontSide)
        m_HWImageProcParm[0] = record;
    if (index == kBothSides || index == kRearSide)
        m_HWImageProcParm[1] = record;
}

void CScanner::GetAPHWImageProcParm(HWIMAGEPROCPARAMETER_UNION *pRecord, int index) const
{
    // The getter takes the raw slot number. Any other index returns a zeroed record.
    if (index == 0 || index == 1)
        *pRecord = m_HWImageProcParm[index];
    else
        *pRecord = {};
}

bool CScanner::SetInquiryData(const uint8_t *pData, uint32_t available)
{
    // Data too short to hold the version byte is rejected before that byte is read.
    if (!pData || available <= inquiry::kVersion)
        return false;
    if (pData[inquiry::kVersion] != inquiry::kSupportedVersion) {
        DbgPrintf(1, "Error , not support inquiry version: %d", pData[inquiry::kVersion]);
        return false;
    }
    // The device's big-endian length word is used only if both of its bytes were received.
    // Otherwise everything received is taken.
    uint32_t length = available > inquiry::kLength + 1 ? GetDeviceWORD(pData + inquiry::kLength)
                                                        : available;
    // Example: the word says 96 but only 40 bytes arrived, so 40 are kept. The memset zeroes the
    // rest, so missing fields read as 0.
    length = std::min({length, available, inquiry::kKeptSize});
    std::memset(m_Inquiry, 0, sizeof m_Inquiry);
    std::memcpy(m_Inquiry, pData, length);
    m_dwInquiryLength = length;
    return true;
}

void CScanner::GetInquiryData(uint8_t *pData) const
{
    std::memcpy(pData, m_Inquiry, sizeof m_Inquiry);
}

bool CScanner::SetNvmData(const void *pData, uint8_t version)
{
    if (!pData)
        return false;
    // The copy takes a whole record of that version from pData. An unknown version leaves the
    // previous record and its version as they were.
    if (version == 1)
        std::memcpy(&m_NvmV1, pData, sizeof m_NvmV1);
    else if (version == 2)
        std::memcpy(&m_NvmV2, pData, sizeof m_NvmV2);
    else
        return false;
    m_bNvmVersion = version;
    return true;
}

void *CScanner::GetNvmDataPointer()
{
    if (m_bNvmVersion == 1)
        return &m_NvmV1;
    if (m_bNvmVersion == 2)
        return &m_NvmV2;
    // Stays null until SetNvmData succeeds, because InitObject sets the version to 0.
    return nullptr;
}

uint32_t CScanner::GetPixelBoundaryFWSide(const ScannerDeviceState *pItem,
                                          const SCANPARAMETER_UNION &parameters)
{
    const SCANPARAMETER_VER200 &p = parameters.Ver200;
    if (p.ScanMode > kKindUV)
        return kFWBoundaryAboveMode7;
    const CScanner *model = pItem ? pItem->pScanner : nullptr;
    // Without a device state there is no INQUIRY data to look up.
    if (!model)
        return 1; // no INQUIRY data: every byte reads as 0
    return PixelBoundaryOfMode(model->InquiryData(), p.ScanMode, p.BitsPerPixel, true);
}

uint32_t CScanner::GetPixelBoundaryAPSide(const ScannerDeviceState *pItem,
                                          const SCANPARAMETER_UNION &parameters)
{
    const CScanner *model = pItem ? pItem->pScanner : nullptr;
    // Only models with the application-boundary feature use the fixed byte-aligned values below.
    // Every other model gets the firmware boundary.
    if (!model || !model->GetFeature(kFeatureAppPixelBoundaries))
        return GetPixelBoundaryFWSide(pItem, parameters);
    const SCANPARAMETER_VER200 &p = parameters.Ver200;
    switch (p.ScanMode) {
    // Kinds 0, 1, 3 and 5 are the one-bit kinds: line art, halftone, the other line art and
    // diffusion.
    case 0:
    case 1:
    case 3:
    case 5:
        return kAPBoundaryOneBit;
    case 2:
    // Grey, IR and UV need a boundary only at 4 bits. A ScanMode with a family byte falls to the
    // default of 1.
    case 6:
    case 7:
        return p.BitsPerPixel == 4 ? kAPBoundaryGray4 : 1;
    default:
        return 1;
    }
}

// --- Rule steps.

void CScanner::CopyRequestToDevice(bool clearCuts)
{
    // The device request starts as the application request. Its line count and length follow it
    // until a rule changes them.
    m_NewScanParameter = m_APScanParameter;
    const SCANPARAMETER_VER200 &p = m_NewScanParameter.Ver200;
    m_dwAddedLines = 0;
    m_dwDeviceLineCount = p.LineNum;
    m_dwDeviceLength = p.Length;
    // Clearing the cut and the added pixels stops values from the previous job carrying into this
    // one.
    if (clearCuts) {
        Job.dwCutLeft = 0;
        Job.dwAddedPixels = 0;
    }
}

void CScanner::CorrectBackgroundLines(uint8_t linesWhenZero)
{
    SCANPARAMETER_VER200 &p = m_NewScanParameter.Ver200;
    // A 0 asks for the default of the mode. Any value over the limit is capped.
    if (p.byBackgroundLines == 0) {
        p.byBackgroundLines = linesWhenZero;
        DbgPrintf(2, "Reset Background Line to %d", p.byBackgroundLines);
    } else if (p.byBackgroundLines > kMaxBackgroundLines) {
        p.byBackgroundLines = kMaxBackgroundLines;
        DbgPrintf(2, "Reset Background Line to %d", p.byBackgroundLines);
    }
}

// YCC wants an even count; JPEG and JBIG need none.
void CScanner::ResetBackgroundLines()
{
    const uint32_t family = ScanModeFamily(m_NewScanParameter.Ver200.ScanMode);
    // YCC gives 2, JPEG and JBIG give 0, and a plain raster gives 1. The default is used only when
    // the request asked for 0 lines.
    CorrectBackgroundLines(IsYccFamily(family) ? 2 : IsEncodedFamily(family) ? 0 : 1);
}

void CScanner::RearPageAsDuplex()
{
    SCANPARAMETER_VER200 &p = m_NewScanParameter.Ver200;
    if (p.ScanMethod == kScanMethodFeederRear && GetFeature(kFeatureRearAsDuplex)) {
        p.ScanMethod = kScanMethodDuplex;
        DbgPrintf(2, "Device does not support rear page reset to duplex to simulate");
    }
}

bool CScanner::ScanAtFixedResolution()
{
    SCANPARAMETER_VER200 &p = m_NewScanParameter.Ver200;
    // Only family-0 kinds up to colour are changed. Examples: 150 becomes 200, 250 becomes 300,
    // and 400 or 1200 become 600.
    if (p.ScanMode > kKindColor || p.XRes == 200 || p.XRes == 300 || p.XRes == 600)
        return false;
    const uint16_t resolution = p.XRes < 200 ? 200 : p.XRes < 300 ? 300 : 600;
    p.XRes = resolution;
    p.YRes = resolution;
    // Setting this flag makes the stage lists add a scaler back to the requested resolution.
    m_blGeometryChanged = true;
    return true;
}

bool CScanner::RewriteHalftoneLikeAsGrey()
{
    SCANPARAMETER_VER200 &p = m_NewScanParameter.Ver200;
    // Halftone and diffusion each turn grey under their own feature. The grey-only feature also
    // catches line art.
    if ((p.ScanMode == kKindHalftone && GetFeature(kFeatureHalftoneAsGray)) ||
        (p.ScanMode == kKindDiffusion && GetFeature(kFeatureDiffusionAsGray)) ||
        ((p.ScanMode == kKindLineArt || p.ScanMode == kKindHalftone ||
          p.ScanMode == kKindDiffusion) &&
         GetFeature(kFeatureGrayOnly))) {
        MakeGray(p);
        return true;
    }
    return false;
}

void CScanner::StoreNewPixelCount(uint32_t pixels, bool equalScales)
{
    SCANPARAMETER_VER200 &p = m_NewScanParameter.Ver200;
    if (!m_blGeometryChanged) {
        // If the geometry is unchanged, fewer pixels (or equal ones when equalScales) mark it as
        // changed. More pixels count as padding: a request of 1000 stored as 1008 adds 8.
        if (pixels < p.PixelNum || (equalScales && pixels == p.PixelNum))
            m_blGeometryChanged = true;
        else
            Job.dwAddedPixels += pixels - p.PixelNum;
    }
    p.PixelNum = pixels;
}

void CScanner::ResetColourMode(bool yccAsCompression)
{
    SCANPARAMETER_VER200 &p = m_NewScanParameter.Ver200;
    const bool ycc = HasYccSupport();
    // YCC 4:2:0 at 12 bits is chosen only for plain colour, at a resolution the model supports,
    // with quality mode off. yccAsCompression puts it in Compression instead of ScanMode.
    if (p.ScanMode == kKindColor && ycc && m_bQualityMode == 0) {
        if (yccAsCompression)
            p.Compression = kCompressionYcc420;
        else
            p.ScanMode = kScanModeYcc420;
        p.BitsPerPixel = 12;
        DbgPrintf(2, "Reset Scan Mode to YCC4:2:0");
    } else if (p.ScanMode == kKindIR && !ycc) {
        p.ScanMode = kKindColor;
        p.BitsPerPixel = 24;
        DbgPrintf(2, "Reset Scan mode to RGB24");
    }
}

void CScanner::SimulateContinuousScan()
{
    if (!GetFeature(kFeatureSimulatedContinuous) && !GetFeature(kFeatureSimulatedContinuous2))
        return;
    SCANPARAMETER_VER200 &p = m_NewScanParameter.Ver200;
    p.Top = 0;
    // The length becomes the feeder's maximum, read from the 24-bit INQUIRY field. Example: 4200
    // units at YRes 300 gives 4200 lines.
    m_dwDeviceLength = GetDevice24(m_Inquiry + inquiry::kFeederMaxLength);
    m_dwDeviceLineCount = LinesAt(p.YRes, m_dwDeviceLength);
    DbgPrintf(2, "Simulate continuous scan: reset length to %d/%dLine", m_dwDeviceLength,
              m_dwDeviceLineCount);
}

// An unknown count (the sheet's end decides) has nothing to round; adding
// to it would wrap it to a small count.
void CScanner::RoundLineCountToBoundary()
{
    if (m_dwDeviceLineCount == kUnknownLength)
        return;
    const uint32_t boundary = GetLineBoundary();
    // Example: 1001 lines with a boundary of 8 leaves 1. Adding 7 gives 1008, and m_dwAddedLines
    // grows by 7.
    const uint32_t remainder = m_dwDeviceLineCount % boundary;
    if (remainder != 0) {
        m_dwDeviceLineCount += boundary - remainder;
        m_dwAddedLines += boundary - remainder;
    }
}

// YCC data comes in pairs of lines.
void CScanner::MakeYccCountsEven()
{
    if (!IsYccFamily(ScanModeFamily(m_NewScanParameter.Ver200.ScanMode)))
        return;
    MakeLineCountEven();
    MakeBackgroundLinesEven();
}

// An unknown count stays unknown.
void CScanner::MakeLineCountEven()
{
    // Example: 2199 lines become 2200, and one added line is recorded.
    if (m_dwDeviceLineCount != kUnknownLength && m_dwDeviceLineCount % 2 != 0) {
        ++m_dwDeviceLineCount;
        ++m_dwAddedLines;
    }
}

void CScanner::MakeBackgroundLinesEven()
{
    SCANPARAMETER_VER200 &p = m_NewScanParameter.Ver200;
    // Example: 3 background lines become 4.
    if (p.byBackgroundLines % 2 != 0)
        ++p.byBackgroundLines;
}

void CScanner::StoreDeviceCounts(uint32_t unknownMarker)
{
    SCANPARAMETER_VER200 &p = m_NewScanParameter.Ver200;
    // Only when both fields hold the marker does the request stay unknown. If only one holds it,
    // both are overwritten with the device counts.
    if (!(p.LineNum == unknownMarker && p.Length == unknownMarker)) {
        p.LineNum = m_dwDeviceLineCount;
        p.Length = m_dwDeviceLength;
    }
}

bool CScanner::HasYccSupport() const
{
    // The any-resolution feature wins. Otherwise the device YRes must be 150, 200, 300 or 600 and
    // have its own feature; any other YRes has no YCC.
    if (GetFeature(kFeatureYccAnyResolution))
        return true;
    switch (m_NewScanParameter.Ver200.YRes) {
    case 150:
        return GetFeature(kFeatureYcc150);
    case 200:
        return GetFeature(kFeatureYcc200);
    case 300:
        return GetFeature(kFeatureYcc300);
    case 600:
        return GetFeature(kFeatureYcc600);
    default:
        return false;
    }
}
