// WindowDescriptor.cpp - builds the SET WINDOW data from scan parameters.
#include "device/WindowDescriptor.h"

#include "device/ScanParameter.h"
#include "support/ByteOrder.h"
#include "support/DriverLine.h"

#include <cstring>

namespace {

constexpr uint8_t kWindowVersion = 2;
constexpr uint16_t kWindowUnit = 300;

bool Bit(uint32_t value, unsigned bit)
{
    return (value >> bit) & 1;
}

}  // namespace

// Maps the scan mode's kind, plus the depth for gray and color, to a single bit. Any depth not
// listed gives 0; for example, gray at 12 bits returns 0, as do other kinds.
uint32_t ImageKindBits(uint32_t scanMode, uint8_t bitsPerPixel)
{
    switch (ScanModeKind(scanMode)) {
    case kKindLineArt:
    case kKindLineArtAlt:
        return 0x001;
    case kKindHalftone:
        return 0x002;
    case kKindGray:
        switch (bitsPerPixel) {
        case 4: return 0x008;
        case 8: return 0x010;
        case 16: return 0x020;
        default: return 0;
        }
    case kKindColor:
        switch (bitsPerPixel) {
        case 8: return 0x040;
        case 24: return 0x080;
        case 32: return 0x100;
        case 48: return 0x200;
        default: return 0;
        }
    case kKindDiffusion:
        return 0x004;
    case kKindIR:
        return 0x400;
    case kKindUV:
        return 0x800;
    default:
        return 0;
    }
}

namespace {

// Only the listed scan modes have a nonzero variant. Callers use it only for YCC and JPEG
// families, so other families keep the zeroed byte.
uint8_t FormatVariant(uint32_t scanMode)
{
    switch (scanMode) {
    case 0x01000004: return 1;
    case 0x02000004: return 2;
    case 0x03000004: return 1;
    case 0x04000004: return 2;
    case 0x05000004: return 3;
    case 0x06000002: return 4;
    default: return 0;
    }
}

// Byte 62: skew action (ExtParam0 bits 6-8) in bits 5-7, ultrasonic
// detection in bit 4, multifeed action (bits 4-5) in bits 2-3, then the
// page-mode bits of CtrlMode.
uint8_t ControlA(uint32_t ext, uint16_t ctrl)
{
    // Both tables are indexed by a bit field of ExtParam0: the three-bit skew field picks one of
    // eight entries and the two-bit multifeed field one of four.
    static const uint8_t kSkew[8] = {0x00, 0xA0, 0xE0, 0xC0, 0x80, 0x80, 0x80, 0x80};
    static const uint8_t kMultifeed[4] = {0x00, 0x0C, 0x08, 0x00};
    uint8_t b = kSkew[(ext >> 6) & 7] | kMultifeed[(ext >> 4) & 3];
    if (Bit(ext, 3))
        b |= 0x10;
    // Bit 1 is set when CtrlMode bits 0 and 3 are both set, or when bit 4 is set with bit 0 clear.
    // For example, ctrl 0x09 gives 0x02 and ctrl 0x10 gives 0x03, because bit 0 also comes from
    // the next test.
    if ((Bit(ctrl, 0) && Bit(ctrl, 3)) || (Bit(ctrl, 4) && !Bit(ctrl, 0)))
        b |= 0x02;
    if (!Bit(ctrl, 0) && Bit(ctrl, 2))
        b |= 0x01;
    return b;
}

uint8_t ControlB(uint32_t ext, uint16_t ctrl)
{
    // ExtParam0 bits 0-2 move to bits 5-7 and bit 2 (0x04) is always set; for example, ext 5 gives
    // 0xA4.
    uint8_t b = static_cast<uint8_t>((ext & 7) << 5) | 0x04;
    if (Bit(ext, 10))
        b |= 0x10;
    if (Bit(ext, 9))
        b |= 0x08;
    // Bit 0 is set only when CtrlMode bits 0 and 2 are both clear, so it is the complement of
    // ControlA's bit 0 condition when bit 0 is clear.
    if (!Bit(ctrl, 0) && !Bit(ctrl, 2))
        b |= 0x01;
    return b;
}

uint8_t ControlC(uint32_t ext)
{
    // ExtParam0 bit 11 becomes 0x80 and bit 12 becomes 0x40; every other bit of the byte stays 0.
    return static_cast<uint8_t>((Bit(ext, 11) ? 0x80 : 0) | (Bit(ext, 12) ? 0x40 : 0));
}

}  // namespace

void BuildWindowDescriptor(uint16_t wCtrlID, const SCANPARAMETER_VER200& p, KW_WindowDataSet_VER2* w)
{
    // Zeroing first leaves every unnamed byte and every field the chosen format does not set at 0,
    // such as bCompression outside JPEG.
    std::memset(w, 0, sizeof *w);
    PutDeviceWORD(w->CtrlID, wCtrlID);
    w->bVersion = kWindowVersion;
    PutDeviceWORD(w->Length, sizeof *w);
    PutDeviceWORD(w->Unit, kWindowUnit);

    PutDeviceDWORD(w->Left, p.Left);
    PutDeviceDWORD(w->Top, p.Top);
    PutDeviceDWORD(w->Width, p.Width);
    PutDeviceDWORD(w->ScanLength, p.Length);
    PutDeviceWORD(w->XRes, p.XRes);
    PutDeviceWORD(w->YRes, p.YRes);
    PutDeviceDWORD(w->PixelNum, p.PixelNum);
    PutDeviceDWORD(w->LineNum, p.LineNum);
    // The product is taken in 64 bits so a wide page cannot overflow before the division; for
    // example, 2550 pixels at 24 bits gives 7650 bytes.
    PutDeviceDWORD(w->BytesPerLine, static_cast<uint32_t>(uint64_t{p.PixelNum} * p.BitsPerPixel / 8));

    // Without IR/UV planes the window names no kind for the IR and UV modes.
    const uint32_t kind = ScanModeKind(p.ScanMode);
    const bool noKind = !kHasIrUvPlanes && IsIrUvKind(kind);
    PutDeviceDWORD(w->ImageKind, noKind ? 0 : ImageKindBits(p.ScanMode, p.BitsPerPixel));
    PutDeviceWORD(w->ScanMethod, p.ScanMethod);

    // CtrlMode bit 1 moves each format to its next number; for example, a JPEG family with bit 1
    // set gives 4.
    const uint8_t formatStep = Bit(p.CtrlMode, 1) ? 1 : 0;
    const uint32_t family = ScanModeFamily(p.ScanMode);
    if (IsYccFamily(family)) {
        w->bDataFormat = 1 + formatStep;
        w->bFormatVariant = FormatVariant(p.ScanMode);
    } else if (IsJpegFamily(family)) {
        w->bDataFormat = 3 + formatStep;
        w->bFormatVariant = FormatVariant(p.ScanMode);
        w->bCompression = static_cast<uint8_t>(p.Compression);
    } else if (IsJbigFamily(family)) {
        w->bDataFormat = 5 + formatStep;
    }

    // The byte keeps the difference modulo 256: Contrast 200 gives 72 and Contrast 100 gives 228.
    w->bContrast = static_cast<uint8_t>(p.Contrast - 128);
    w->bBrightness = static_cast<uint8_t>(p.Brightness - 128);
    w->bDitherIndex = p.DitherIndex;
    w->bHighlight = p.Highlight;
    w->bShadow = p.Shadow;
    w->bSpeedFilterInvert = static_cast<uint8_t>(((p.SpeedMode & 7) << 5) | ((p.ColorFilter & 0xF) << 1) |
                                                 (p.Invert != 0 ? 1 : 0));
    w->bThreshold = p.Threshold;
    // A duplex job counts sheets, rounding up, so 5 pages give 3 sheets; other methods pass
    // JobPages through.
    const uint64_t sheets = p.ScanMethod == kScanMethodDuplex ? (uint64_t{p.JobPages} + 1) / 2 : p.JobPages;
    PutDeviceWORD(w->JobPages, static_cast<uint16_t>(sheets));
    w->bBackgroundLines = p.byBackgroundLines;
    // The margin is written only when a detect length is given; otherwise the zeroed bytes stay.
    if (p.DetectFeedLength != 0)
        PutDeviceWORD(w->FeedLengthMargin, static_cast<uint16_t>(p.DetectFeedLength - p.Length));

    w->bControlA = ControlA(p.ExtParam0, p.CtrlMode);
    w->bControlB = ControlB(p.ExtParam0, p.CtrlMode);
    w->bControlC = ControlC(p.ExtParam0);
    w->bModeThree = ScanModeKind(p.ScanMode) == kKindLineArtAlt ? 1 : 0;
}
