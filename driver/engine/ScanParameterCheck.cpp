// CheckScanParameter: the scan request against what the device announces.
//
// In order, stopping at the first failure: the scan mode (and for YCC,
// JPEG and JBIG modes the compressions the device announces), the scan
// method, the resolutions, the pixel boundary, the line count of a duplex
// scan and the paper eject direction.
#include "engine/ScanChecks.h"

#include "device/InquiryLayout.h"
#include "device/ScanParameter.h"
#include "device/Scanner.h"
#include "support/ByteOrder.h"
#include "support/DebugLog.h"
#include "support/DriverLine.h"

namespace {

constexpr uint32_t kJbigMode0 = 0x07000000;
constexpr uint32_t kJbigMode1 = 0x07000001;
constexpr uint32_t kJbigMode3 = 0x07000003;
constexpr uint32_t kJbigMode5 = 0x07000005;
// The LineNum value that the duplex line-count check lets through even though its sign bit is set:
// the -1 of a scan to the sheet's end.
constexpr uint32_t kNoLineCount = 0xFFFFFFFF;
// The highest ScanMode that PlainOrIrUv accepts when kHasIrUvPlanes is false.
constexpr uint32_t kLastPlainScanMode = 5;

// Bits of the 24-bit compression word at INQUIRY 51.
constexpr unsigned kCompressionYcc = 10;
constexpr unsigned kCompressionJpegGray = 12;
constexpr unsigned kCompressionJbig03 = 13;
constexpr unsigned kCompressionJbig1 = 14;
constexpr unsigned kCompressionJbig5 = 15;
constexpr unsigned kCompressionJpegColor = 16;

// INQUIRY 93 bits.
constexpr uint8_t kYcc93Jpeg = 0x08;
constexpr uint8_t kYcc93Ycc422 = 0x40;
constexpr uint8_t kYcc93Ycc420 = 0x80;

// Bit 0 is the least significant bit. For example, Bit(0x8000, 15) is true and Bit(0x8000, 14) is
// false.
bool Bit(uint32_t value, unsigned bit)
{
    return (value >> bit) & 1;
}

// All three JPEG colour modes are checked against compression bit 16 and use the colour pixel
// boundary.
bool IsJpegColor(uint32_t mode)
{
    return mode == kScanModeJpegColor3 || mode == kScanModeJpegColor4 || mode == kScanModeJpegColor5;
}

// These modes count as plain in PlainOrIrUv only when kHasIrUvPlanes is set.
bool IsIrUv(uint32_t mode)
{
    switch (mode) {
    case kScanModeIrGray:
    case kScanModeIrColor:
    case kScanModeUvIr:
    case 0x09000002:
    case 0x09000004:
    case kScanModeIrUv:
    case kScanModeBothGray:
    case kScanModeBothColor:
        return true;
    default:
        return false;
    }
}

// The modes that need no compression check. Without IR/UV planes modes 6
// and 7 and the IR/UV families fall to "Unknown scan mode".
bool PlainOrIrUv(uint32_t mode)
{
    // This choice is made at compile time. Without IR/UV planes, only modes 0 to 5 pass. With
    // them, every mode up to kKindUV passes, and so does the IR/UV family.
    if constexpr (!kHasIrUvPlanes)
        return mode <= kLastPlainScanMode;
    return mode <= kKindUV || IsIrUv(mode);
}

bool JpegCompression(uint16_t compression)
{
    // The accepted Compression values are 0 to 4 and 0x81 to 0x84, so 5 and 0x80 both fail.
    return compression <= 4 || (compression >= 0x81 && compression <= 0x84);
}

// The class keeps references to the model and the request, so it must not outlive them.
// ScanParameterFault builds it as a temporary over a local request and uses it in the same
// expression.
class RequestCheck {
public:
    // The INQUIRY buffer is taken once here, and every inquiry offset below is read from it.
    RequestCheck(const CScanner &model, const SCANPARAMETER_VER200 &request)
        : m_model(model), m_inq(model.InquiryData()), m_request(request)
    {
    }

    // The reason of the first failed check, or none.
    const char *FirstFailure() const
    {
        if (const char *reason = ScanMode())
            return reason;
        if (const char *reason = ScanMethod())
            return reason;
        if (const char *reason = Resolutions())
            return reason;
        // PixelBoundary never returns 0, so the remainder is defined. For example, a bilevel mode
        // with application bounds gives 1700 % 8 = 4, which fails.
        if (m_request.PixelNum % PixelBoundary() != 0)
            return "Pixel boundary is error";
        const uint32_t lines = m_request.LineNum;
        // The signed cast rejects every LineNum from 0x80000000 upward, except 0xFFFFFFFF.
        // Non-duplex methods skip this check.
        if (m_request.ScanMethod == kScanMethodDuplex && static_cast<int32_t>(lines) < 0 &&
            lines != kNoLineCount)
            return "Line count is too large";
        // The low three bits of ExtParam0 name the eject direction, and 0 means none was
        // requested. For example, ExtParam0 0x0A gives direction 2, which needs bit 2 (0x04) of
        // the INQUIRY byte.
        const unsigned eject = m_request.ExtParam0 & 0x7;
        if (eject != 0 && !Bit(m_inq[inquiry::kEjectDirections], eject))
            return "FW not support this direction of paper eject";
        return nullptr;
    }

private:
    // The 24-bit word is read in device byte order through GetDevice24.
    uint32_t Compressions() const { return GetDevice24(m_inq + inquiry::kImageTypes); }
    uint16_t Word(uint32_t offset) const { return GetDeviceWORD(m_inq + offset); }
    bool Feature(uint32_t id) const { return m_model.GetFeature(id); }

    const char *ScanMode() const
    {
        const uint32_t mode = m_request.ScanMode;
        const uint8_t ycc = m_inq[inquiry::kYccCapability];
        const uint32_t v = Compressions();
        // Plain and IR/UV modes pass here without any check of Compression or of the INQUIRY bits.
        if (PlainOrIrUv(mode))
            return nullptr;
        if (mode == kScanModeYcc422 || mode == kScanModeYcc420) {
            // Any single source is enough: one of the five features, compression bit 10, or the
            // YCC420 bit of INQUIRY 93. The sub-mode bits checked next still decide the result.
            const bool anyYcc = Feature(kFeatureYccModes) || Feature(kFeatureYcc150) ||
                                Feature(kFeatureYcc200) || Feature(kFeatureYcc300) ||
                                Feature(kFeatureYcc600) || Bit(v, kCompressionYcc) ||
                                (ycc & kYcc93Ycc420) != 0;
            if (!anyYcc)
                return "Not support YCC";
            if (mode == kScanModeYcc422 && !(ycc & kYcc93Ycc422))
                return "Not support YCC422";
            if (mode == kScanModeYcc420 && !(ycc & kYcc93Ycc420))
                return "Not support YCC420";
            // YCC modes refuse any Compression other than 0.
            if (m_request.Compression != 0)
                return "Not support YCC compression argument";
            return nullptr;
        }
        if (IsJpegColor(mode) || mode == kScanModeJpegGray) {
            if (!(ycc & kYcc93Jpeg))
                return "Not support set 0 JPEG";
            // This check fails only when compression bit 16 is clear and BitsPerPixel is not 24.
            // For example, bit 16 clear with 24 bits per pixel passes.
            if (IsJpegColor(mode) && !Bit(v, kCompressionJpegColor) && m_request.BitsPerPixel != 24)
                return "Not supported JPEG(Color mode)";
            if (mode == kScanModeJpegGray && !Bit(v, kCompressionJpegGray) && m_request.BitsPerPixel != 8)
                return "Not supported JPEG(Gray mode)";
            if (!JpegCompression(m_request.Compression))
                return "Not support Jpeg compression argument";
            return nullptr;
        }
        // Each JBIG mode tests its own compression bit, and modes 0 and 3 share bit 13.
        if (mode == kJbigMode0 || mode == kJbigMode3)
            return Bit(v, kCompressionJbig03) ? nullptr : "Not supported JBIG";
        if (mode == kJbigMode1)
            return Bit(v, kCompressionJbig1) ? nullptr : "Not supported JBIG";
        if (mode == kJbigMode5)
            return Bit(v, kCompressionJbig5) ? nullptr : "Not supported JBIG";
        // Any mode not matched above fails here.
        return "Unknown scan mode";
    }

    const char *ScanMethod() const
    {
        const uint8_t methods = m_inq[inquiry::kScanMethodBits];
        uint8_t needed = 0; // one of these bits
        // Each ScanMethod selects bits of which any one is enough. For example, method 1 passes
        // with any of 0x40, 0x20 or 0x10. Methods above 5 leave needed at 0, so they always fail.
        switch (m_request.ScanMethod) {
        case 0:
            needed = 0x80 | 0x20;
            break;
        case 1:
            needed = 0x40 | 0x20 | 0x10;
            break;
        case 2:
        case 3:
            needed = 0x08;
            break;
        case 4:
        case 5:
            needed = 0x04;
            break;
        default:
            break;
        }
        return (methods & needed) != 0 ? nullptr : "Device does not support this scan method";
    }

    const char *Resolutions() const
    {
        // The Y limit is the flatbed motor resolution for a flatbed scan and the feeder motor
        // resolution otherwise. X is always checked against the optical resolution.
        const uint16_t maxY = m_request.ScanMethod == kScanMethodFlatbed ? Word(inquiry::kFlatbedMotorRes)
                                                                         : Word(inquiry::kFeederMotorRes);
        if (m_request.XRes > Word(inquiry::kOpticalRes) || m_request.YRes > maxY)
            return "Resolution exceed device's Maxmum resolution";
        const uint16_t minimum = Word(inquiry::kMinimumRes);
        // The minimum applies to both axes, so for example 50 by 300 fails against a minimum of
        // 75.
        if (minimum > m_request.XRes || minimum > m_request.YRes)
            return "Resolution exceed device's Minimum resolution";
        // Differing X and Y resolutions pass only when the capability bit is set.
        if (m_request.XRes != m_request.YRes &&
            !(m_inq[inquiry::kCapabilities] & inquiry::kResolutionsMayDiffer))
            return "Device does not support X/Y resolution different";
        return nullptr;
    }

    // The granularity PixelNum must keep: the application-side bounds with
    // feature 28, else the device's; 1 where none applies. A device byte of
    // 0 counts as 1.
    uint32_t PixelBoundary() const
    {
        const uint32_t mode = m_request.ScanMode;
        const bool gray4 = m_request.BitsPerPixel == 4;
        // IR/UV kinds take the gray boundary bytes.
        const bool grayMode = mode == kKindGray || IsIrUvKind(mode);
        uint32_t boundary = 1;
        // With this feature, only bilevel modes (8) and 4-bit gray (2) get a boundary, and the
        // INQUIRY bytes are ignored.
        if (Feature(kFeatureAppPixelBoundaries)) {
            if (IsBiLevelKind(mode))
                boundary = 8;
            else if (mode == kKindGray && gray4)
                boundary = 2;
        } else {
            uint32_t offset = 0;
            if (IsLineArtKind(mode))
                offset = inquiry::kPixelBoundaryLineart;
            else if (mode == kKindHalftone)
                offset = inquiry::kPixelBoundaryHalftone;
            else if (grayMode)
                offset = gray4 ? inquiry::kPixelBoundaryGray4 : inquiry::kPixelBoundaryGray;
            else if (mode == kKindColor || IsJpegColor(mode))
                offset = inquiry::kPixelBoundaryColor;
            else if (mode == kKindDiffusion)
                offset = inquiry::kPixelBoundaryDiffusion;
            else if (mode == kScanModeJpegGray)
                offset = inquiry::kPixelBoundaryGray;
            // An offset of 0 means no INQUIRY byte applies to this mode, so the boundary stays 1.
            if (offset != 0)
                boundary = m_inq[offset];
        }
        return boundary != 0 ? boundary : 1;
    }

    const CScanner &m_model;
    const uint8_t *m_inq;
    const SCANPARAMETER_VER200 &m_request;
};

} // namespace

const char *ScanParameterFault(const CScanner &model)
{
    SCANPARAMETER_UNION request;
    model.GetAPScanParameter(&request);
    // The result is a string literal or nullptr, so the caller frees nothing.
    return RequestCheck(model, request.Ver200).FirstFailure();
}

bool CheckScanParameter(CScannerManagerScannerItem *pItem)
{
    const CScanner *model = pItem->pScanner;
    // A missing model is refused without logging.
    if (!model)
        return false;
    const char *reason = ScanParameterFault(*model);
    if (reason) {
        DbgPrintf(1, "Check Scan Parameter error = %s", reason);
        return false;
    }
    return true;
}
