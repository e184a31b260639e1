// Pixel and line boundaries by image kind.
#include "device/ModeBoundaries.h"

#include "device/InquiryLayout.h"
#include "device/ScanParameter.h"

namespace {

// The enumerator values index kBoundaryBytes, so a new kind must take the same place in both. The
// static_assert below checks only the count, not the order.
enum class ImageKind : uint8_t {
    None,
    Lineart,   // modes 0 and 3
    Halftone,  // mode 1
    Gray4,
    Gray8,
    GrayOther,  // grey of a depth other than 4 and 8
    Color,      // mode 4
    Diffusion,  // mode 5
    JpegGray,
    JpegColor,
};

// No byte of this axis for the kind; offset 0 is never a boundary.
constexpr uint32_t kNoByte = 0;

struct BoundaryBytes {
    uint32_t pixel;
    uint32_t line;
};

// Indexed by ImageKind.
constexpr BoundaryBytes kBoundaryBytes[] = {
    {kNoByte, kNoByte},
    {inquiry::kPixelBoundaryLineart, inquiry::kLineBoundaryLineart},
    {inquiry::kPixelBoundaryHalftone, inquiry::kLineBoundaryHalftone},
    {inquiry::kPixelBoundaryGray4, inquiry::kLineBoundaryGray4},
    {inquiry::kPixelBoundaryGray, inquiry::kLineBoundaryGray},
    {inquiry::kPixelBoundaryGray, kNoByte},
    {inquiry::kPixelBoundaryColor, inquiry::kLineBoundaryColor},
    {inquiry::kPixelBoundaryDiffusion, inquiry::kLineBoundaryDiffusion},
    {kNoByte, inquiry::kLineBoundaryJpegGray},
    {kNoByte, inquiry::kLineBoundaryJpegColor},
};
static_assert(sizeof kBoundaryBytes / sizeof kBoundaryBytes[0] ==
                  static_cast<size_t>(ImageKind::JpegColor) + 1,
              "one row per image kind");

// Maps a mode and depth to an image kind. Grey splits by depth: 4 bits gives Gray4, 8 gives Gray8,
// and any other depth gives GrayOther. kKindIR and kKindUV fall through to the grey cases only
// when sixSevenAsGray is set; otherwise they map to None.
ImageKind KindOf(uint32_t scanMode, uint8_t bitsPerPixel, bool sixSevenAsGray)
{
    switch (scanMode) {
    case kKindLineArt:
    case kKindLineArtAlt:
        return ImageKind::Lineart;
    case kKindHalftone:
        return ImageKind::Halftone;
    case kKindIR:
    case kKindUV:
        if (!sixSevenAsGray)
            return ImageKind::None;
        [[fallthrough]];
    case kKindGray:
        if (bitsPerPixel == 4)
            return ImageKind::Gray4;
        return bitsPerPixel == 8 ? ImageKind::Gray8 : ImageKind::GrayOther;
    case kKindColor:
        return ImageKind::Color;
    case kKindDiffusion:
        return ImageKind::Diffusion;
    case kScanModeJpegColor3:
    case kScanModeJpegColor4:
    case kScanModeJpegColor5:
        return ImageKind::JpegColor;
    case kScanModeJpegGray:
        return ImageKind::JpegGray;
    default:
        return ImageKind::None;
    }
}

// Returns the INQUIRY byte at offset, or 1 when the kind has no byte there or the byte is 0, so a
// boundary is never 0. For example, 12-bit grey is GrayOther, whose line byte is kNoByte, so
// LineBoundaryOfMode gives 1, while its pixel boundary uses the 8-bit grey byte.
uint32_t BoundaryAt(const uint8_t* pInquiry, uint32_t offset)
{
    if (offset == kNoByte || pInquiry[offset] == 0)
        return 1;
    return pInquiry[offset];
}

// An unknown mode maps to None, whose row has no bytes, so both boundaries come out as 1.
const BoundaryBytes& BytesOf(uint32_t scanMode, uint8_t bitsPerPixel, bool sixSevenAsGray)
{
    return kBoundaryBytes[static_cast<size_t>(KindOf(scanMode, bitsPerPixel, sixSevenAsGray))];
}

}  // namespace

uint32_t PixelBoundaryOfMode(const uint8_t* pInquiry, uint32_t scanMode, uint8_t bitsPerPixel,
                             bool sixSevenAsGray)
{
    return BoundaryAt(pInquiry, BytesOf(scanMode, bitsPerPixel, sixSevenAsGray).pixel);
}

uint32_t LineBoundaryOfMode(const uint8_t* pInquiry, uint32_t scanMode, uint8_t bitsPerPixel,
                            bool sixSevenAsGray)
{
    return BoundaryAt(pInquiry, BytesOf(scanMode, bitsPerPixel, sixSevenAsGray).line);
}
