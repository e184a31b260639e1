// KWGetDeviceAbility and the ability record built from INQUIRY data.
//
// Texts and pattern lists sit at offsets the INQUIRY data itself gives;
// an offset past the bytes that came from the device reads as empty, and
// a text runs at most to the end of those bytes.
#include "api/DeviceAbility.h"

#include "api/ExportExchange.h"
#include "api/ExportFrame.h"
#include "device/InquiryLayout.h"
#include "device/InquiryRead.h"
#include "device/IoObject.h"
#include "device/Scanner.h"
#include "support/ByteOrder.h"
#include "support/DriverLine.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <strings.h>

namespace {

// This matches the 8-byte pattern arrays that are copied whole into HalftoneIndex and
// DiffusionIndex.
constexpr uint32_t kMaxPatterns = 8;
// For USB ports with the feature set, this text replaces both the port type and the port address.
const char kUsbPort[] = "USB";

// If building throws, the destructor frees the half-built record and the texts it already holds.
// Setting record to null hands ownership on.
struct OwnedRecord {
    DEVICEABILITY_VER200 *record = nullptr;
    ~OwnedRecord() { DeleteDeviceAbilityDataBuffer(record); }
};

// Each text is allocated with new[] to match the delete[] in DeleteDeviceAbilityDataBuffer. A
// bad_alloc here reaches HandOutAbility.
char *NewText(const char *text, size_t length)
{
    char *copy = new char[length + 1];
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// The text at the offset the word at wordAt gives.
char *NewInquiryText(const uint8_t *inquiry, uint32_t kept, uint32_t wordAt)
{
    // Offset 0 is not treated as absent here, unlike IndexedByte. The text runs until a NUL or the
    // end of the kept bytes: with kept 100 and offset 96 and no NUL, it has 4 characters.
    const uint32_t offset = GetDeviceWORD(inquiry + wordAt);
    if (offset >= kept)
        return NewText("", 0);
    const char *text = reinterpret_cast<const char *>(inquiry + offset);
    return NewText(text, strnlen(text, kept - offset));
}

// A count byte followed by pattern numbers at the offset the word gives;
// at most 8 patterns, and none past the kept data.
uint8_t CopyPatternList(const uint8_t *inquiry, uint32_t kept, uint32_t wordAt, uint8_t *out)
{
    // With kept 100, offset 97 and a count byte of 8, the count stays at 8 after the first clamp
    // and drops to 100 - 97 - 1 = 2 after the second, so two numbers are copied.
    const uint32_t offset = GetDeviceWORD(inquiry + wordAt);
    if (offset == 0 || offset >= kept)
        return 0;
    uint32_t count = inquiry[offset];
    if (count > kMaxPatterns)
        count = kMaxPatterns;
    if (count > kept - offset - 1)
        count = kept - offset - 1;
    std::memcpy(out, inquiry + offset + 1, count);
    return static_cast<uint8_t>(count);
}

// The byte at the offset the word gives; 0 when the word is 0 or points
// past the kept data.
uint8_t IndexedByte(const uint8_t *inquiry, uint32_t kept, uint32_t wordAt)
{
    // LongPageLengthIndex and ResolutionIndex take the first byte of their lists this way.
    const uint32_t offset = GetDeviceWORD(inquiry + wordAt);
    return offset != 0 && offset < kept ? inquiry[offset] : 0;
}

bool Bit(uint8_t byte, unsigned bit)
{
    return (byte >> bit) & 1;
}

// A presence bit that, when set, chooses one of two capability bits.
struct CapabilityChoice {
    // These hold the byte index, the bit positions of the presence and choice bits, and the two
    // values the choice picks between.
    uint8_t byte;
    uint8_t presence;
    uint8_t choice;
    uint32_t whenSet;
    uint32_t whenClear;
};

// One INQUIRY bit that sets one capability bit.
struct CapabilityBit {
    uint8_t byte;
    uint8_t bit;
    uint32_t value;
};

// When an entry's presence bit is clear, it adds neither of its values.
const CapabilityChoice kCapability0Choices[] = {
    {98, 6, 7, 0x00000008, 0x00000004}, {98, 3, 2, 0x00000080, 0x00000040},
    {98, 1, 0, 0x00000200, 0x00000100}, {99, 7, 6, 0x00000800, 0x00000400},
    {99, 5, 4, 0x00002000, 0x00001000}, {99, 3, 2, 0x00008000, 0x00004000},
    {99, 1, 0, 0x00020000, 0x00010000}, {100, 7, 6, 0x00080000, 0x00040000},
    {100, 5, 4, 0x00200000, 0x00100000}, {101, 7, 6, 0x00800000, 0x00400000},
    {100, 3, 2, 0x02000000, 0x01000000}, {100, 1, 0, 0x08000000, 0x04000000},
    {101, 5, 4, 0x20000000, 0x10000000}, {101, 3, 2, 0x80000000, 0x40000000},
};

const CapabilityBit kCapability0Bits[] = {
    {89, 0, 0x00000001}, {90, 4, 0x00000002}, {98, 5, 0x00000010}, {98, 4, 0x00000020},
};

const CapabilityBit kCapability1Bits[] = {
    {88, 7, 0x00000001}, {88, 6, 0x00000002}, {88, 5, 0x00000004}, {88, 2, 0x00000008},
    {88, 1, 0x00000010}, {89, 7, 0x00000020}, {89, 6, 0x00000040}, {89, 4, 0x00000100},
    {89, 3, 0x00000080}, {89, 2, 0x00000400}, {89, 1, 0x00000200}, {90, 5, 0x00000800},
    {90, 3, 0x00001000}, {96, 4, 0x00002000}, {96, 3, 0x00020000}, {96, 2, 0x00040000},
    {91, 1, 0x00080000}, {91, 0, 0x00100000}, {92, 7, 0x00200000}, {92, 6, 0x00400000},
    {97, 7, 0x20000000},
};

// The byte positions are fixed and are not checked against kept. In StoredAbility the buffer
// starts zeroed, so bytes that GetInquiryData does not fill read as clear bits.
uint32_t CollectBits(const uint8_t *inquiry, const CapabilityBit *bits, size_t count)
{
    uint32_t value = 0;
    for (size_t i = 0; i < count; ++i)
        if (Bit(inquiry[bits[i].byte], bits[i].bit))
            value |= bits[i].value;
    return value;
}

// A byte 98 of 0x40 has bit 6 set and bit 7 clear. The first entry then adds 0x00000004, and with
// no other bit of byte 98 set, the result is 0x00000004.
uint32_t Capability0(const uint8_t *inquiry)
{
    uint32_t value = CollectBits(inquiry, kCapability0Bits, std::size(kCapability0Bits));
    for (const CapabilityChoice &c : kCapability0Choices)
        if (Bit(inquiry[c.byte], c.presence))
            value |= Bit(inquiry[c.byte], c.choice) ? c.whenSet : c.whenClear;
    return value;
}

uint32_t Capability1(const uint8_t *inquiry)
{
    uint32_t value = CollectBits(inquiry, kCapability1Bits, std::size(kCapability1Bits));
    // Bit 6 wins when both bits are set; with neither set, no overscan value is added.
    const uint8_t overscan = inquiry[inquiry::kOverscanSupport];
    if (Bit(overscan, 6))
        value |= 0x00008000;
    else if (Bit(overscan, 5))
        value |= 0x00010000;
    // The low six bits land in bits 23 to 28: 0x3F gives 0x1F800000.
    value |= uint32_t{inquiry[inquiry::kEjectDirections] & 0x3Fu} << 23;
    return value;
}

uint32_t Capability2(const uint8_t *inquiry)
{
    // Bits 0 to 2 come from byte 90, bits 4 to 6 from bits 2 to 4 of byte 91, and bits 8 to 11
    // from the high nibble of the capability byte. With 0x05, 0x0C and 0xA0 the result is 0xA35.
    return (inquiry[90] & 0x07u) | (((inquiry[91] >> 2) & 0x07u) << 4) |
           (static_cast<uint32_t>(inquiry[inquiry::kCapability102] >> 4) << 8);
}

void FillPixelBounds(DEVICEABILITY_VER200 &r, const uint8_t *inquiry, bool applicationBounds)
{
    // With the feature set, these fixed bounds are used and the INQUIRY bytes are not read.
    if (applicationBounds) {
        r.LineartPixelBound = 8;
        r.GrayPixelBound = 1;
        r.ColorPixelBound = 1;
        r.HalftonePixelBound = 8;
        r.DiffusionPixelBound = 8;
        r.Gray4bitsPixelBound = 2;
        return;
    }
    r.LineartPixelBound = inquiry[inquiry::kPixelBoundaryLineart];
    r.GrayPixelBound = inquiry[inquiry::kPixelBoundaryGray];
    r.ColorPixelBound = inquiry[inquiry::kPixelBoundaryColor];
    r.HalftonePixelBound = inquiry[inquiry::kPixelBoundaryHalftone];
    r.DiffusionPixelBound = inquiry[inquiry::kPixelBoundaryDiffusion];
    r.Gray4bitsPixelBound = inquiry[inquiry::kPixelBoundaryGray4];
}

void FillPortTexts(DEVICEABILITY_VER200 &r, const CScannerManagerScannerItem &item)
{
    // With no I/O object, both texts are empty. The check compares only the first three characters
    // of the port type, ignoring case.
    const IoObject *io = item.pIoObject;
    const char *type = io ? io->PortType() : "";
    const char *address = io ? io->PortAddress() : "";
    if (strncasecmp(type, "usb", 3) == 0 && item.pScanner &&
        item.pScanner->GetFeature(kFeatureUsbPortTexts)) {
        type = kUsbPort;
        address = kUsbPort;
    }
    // The record gets its own copies, which DeleteDeviceAbilityDataBuffer frees.
    r.pPortType = NewText(type, std::strlen(type));
    r.pPortAddress = NewText(address, std::strlen(address));
}

} // namespace

void DeleteDeviceAbilityDataBuffer(DEVICEABILITY_VER200 *pRecord)
{
    // A null record is ignored. The texts are freed only for a current-version record; otherwise
    // only the record itself is deleted.
    if (!pRecord)
        return;
    if (pRecord->Version == KW_RECORD_VERSION) {
        delete[] pRecord->pVendorName;
        delete[] pRecord->pModelName;
        delete[] pRecord->pFWVersion;
        delete[] pRecord->pPortType;
        delete[] pRecord->pPortAddress;
    }
    delete pRecord;
}

void Inquiry2ToScannerDeviceAbility200(CScannerManagerScannerItem *pItem, const uint8_t *inq,
                                       uint32_t kept)
{
    // The item keeps its old record until the new one is complete, so an exception leaves it
    // untouched.
    OwnedRecord owned;
    owned.record = new DEVICEABILITY_VER200();
    DEVICEABILITY_VER200 &r = *owned.record;
    r.Version = KW_RECORD_VERSION;
    r.Size = sizeof(DEVICEABILITY_VER200);

    r.pVendorName = NewInquiryText(inq, kept, inquiry::kVendorTextAt);
    r.pModelName = NewInquiryText(inq, kept, inquiry::kModelTextAt);
    r.pFWVersion = NewInquiryText(inq, kept, inquiry::kFirmwareTextAt);
    FillPortTexts(r, *pItem);

    r.BaseRes = GetDeviceWORD(inq + inquiry::kBaseRes);
    r.FlatbedMaxWidth = GetDevice24(inq + inquiry::kFlatbedMaxWidth);
    r.FlatbedMaxLength = GetDevice24(inq + inquiry::kFlatbedMaxLength);
    r.ADFMaxWidth = GetDevice24(inq + inquiry::kFeederMaxWidth);
    r.ADFMaxLength = GetDevice24(inq + inquiry::kFeederMaxLength);
    r.XPAMaxWidth = GetDevice24(inq + inquiry::kXpaMaxWidth);
    r.XPAMaxLength = GetDevice24(inq + inquiry::kXpaMaxLength);
    r.FlatbedMinWidth = GetDeviceWORD(inq + inquiry::kMinSizes);
    r.FlatbedMinLength = GetDeviceWORD(inq + inquiry::kMinSizes + 2);
    r.ADFMinWidth = GetDeviceWORD(inq + inquiry::kMinSizes + 4);
    r.ADFMinLength = GetDeviceWORD(inq + inquiry::kMinSizes + 6);
    r.XPAMinWidth = GetDeviceWORD(inq + inquiry::kMinSizes + 8);
    r.XPAMinLength = GetDeviceWORD(inq + inquiry::kMinSizes + 10);
    r.LongPageLengthIndex = IndexedByte(inq, kept, inquiry::kLongPageListAt);
    r.ImageType = GetDevice24(inq + inquiry::kImageTypes);
    r.DeviceType = GetDeviceWORD(inq + inquiry::kDeviceType);
    r.ScanMethod = GetDeviceWORD(inq + inquiry::kScanMethods);
    r.OpticalRes = GetDeviceWORD(inq + inquiry::kOpticalRes);
    r.ADFMotorRes = GetDeviceWORD(inq + inquiry::kFeederMotorRes);
    r.FlatbedMotorRes = GetDeviceWORD(inq + inquiry::kFlatbedMotorRes);
    r.ResolutionIndex = IndexedByte(inq, kept, inquiry::kResolutionListAt);

    // The buffer is cleared between the two lists, so a shorter diffusion list does not carry
    // halftone numbers over.
    uint8_t patterns[kMaxPatterns] = {};
    r.HalftoneNum = CopyPatternList(inq, kept, inquiry::kHalftoneListAt, patterns);
    std::memcpy(r.HalftoneIndex, patterns, sizeof patterns);
    std::memset(patterns, 0, sizeof patterns);
    r.ErrorDiffusionNum = CopyPatternList(inq, kept, inquiry::kDiffusionListAt, patterns);
    std::memcpy(r.DiffusionIndex, patterns, sizeof patterns);

    FillPixelBounds(r, inq,
                    pItem->pScanner && pItem->pScanner->GetFeature(kFeatureAppPixelBoundaries));
    r.ButtonFunctionNumber = inq[inquiry::kButtonFunctions];
    r.Reserved2[0] = inq[77];
    r.YCbCrCapability = inq[inquiry::kYccCapability];
    r.MinimumRes = GetDeviceWORD(inq + inquiry::kMinimumRes);
    // Nine bytes in a row give red, green and blue for the front feeder, the rear feeder and the
    // flatbed.
    const uint32_t colours = inquiry::kBackgroundColours;
    r.FrontADFBackground_R = inq[colours];
    r.FrontADFBackground_G = inq[colours + 1];
    r.FrontADFBackground_B = inq[colours + 2];
    r.RearADFBackground_R = inq[colours + 3];
    r.RearADFBackground_G = inq[colours + 4];
    r.RearADFBackground_B = inq[colours + 5];
    r.FlatbedBackground_R = inq[colours + 6];
    r.FlatbedBackground_G = inq[colours + 7];
    r.FlatbedBackground_B = inq[colours + 8];
    r.ScannerCapability0 = Capability0(inq);
    r.ScannerCapability1 = Capability1(inq);
    r.ScannerCapability2 = Capability2(inq);

    // The new record stands: only now does the old one go.
    DeleteDeviceAbilityDataBuffer(pItem->pDeviceAbility);
    // Clearing owned.record stops its destructor from freeing the record the item now holds.
    pItem->pDeviceAbility = owned.record;
    owned.record = nullptr;
}

namespace {

// Builds the item's record and hands it out; an allocation failure
// answers -2006.
KWLONG HandOutAbility(CScannerManagerScannerItem &item, const uint8_t *inquiry, uint32_t kept,
                      DEVICEABILITY_VER200 **ppAbility)
{
    // On a bad_alloc, *ppAbility is not written and the item's record is as it was. The item's
    // lStatus is set only when the message starts with "DISK_FULL".
    try {
        Inquiry2ToScannerDeviceAbility200(&item, inquiry, kept);
    } catch (const std::bad_alloc &e) {
        DbgPrintf(1, "memory allocation failed : %s", e.what());
        if (std::strncmp(e.what(), "DISK_FULL", 9) == 0) {
            DbgPrintf(1, "Maybe Disk full for allocation");
            item.lStatus = -QUIB_ALLOCATE_MEMORY_FAILED;
        }
        return -QUIB_ALLOCATE_MEMORY_FAILED;
    }
    *ppAbility = item.pDeviceAbility;
    return 0;
}

// The first line answers from the copy the model kept at the opening.
KWLONG StoredAbility(CScannerManagerScannerItem &item, DEVICEABILITY_VER200 **ppAbility)
{
    // Without a scanner model, kept stays 0, so every text is empty, every indirect lookup gives 0
    // and the fixed-position fields read as zero.
    uint8_t inquiry[inquiry::kKeptSize] = {};
    uint32_t kept = 0;
    if (item.pScanner) {
        item.pScanner->GetInquiryData(inquiry);
        kept = item.pScanner->GetInquiryLength();
    }
    return HandOutAbility(item, inquiry, kept, ppAbility);
}

// The second line asks the device again; the model's copy, which the tags
// and the scan set-up read, stays as it was at the opening.
[[maybe_unused]] KWLONG FreshAbility(CScannerManagerScannerItem &item,
                                     DEVICEABILITY_VER200 **ppAbility)
{
    // An INQUIRY would interleave with the job's own exchanges.
    RefuseWhileJobActive(item);
    IoBracket bracket(item);
    IoObject &io = *item.pIoObject;
    uint8_t inquiry[inquiry::kKeptSize];
    const uint32_t kept = ReadInquiry(io, inquiry);
    // The old record is dropped before the checks, so a call that fails on kept or on the version
    // leaves pDeviceAbility null.
    DeleteDeviceAbilityDataBuffer(item.pDeviceAbility);
    item.pDeviceAbility = nullptr;
    // A second phase that failed leaves a valid-looking head: the result,
    // not the version byte, tells.
    if (kept == 0) {
        DbgPrintf(1, "Error , inquiry failed: %d", static_cast<int>(io.GetLastStatus()));
        return -QUIB_PARAMETER_CHECK_ERROR;
    }
    if (inquiry[inquiry::kVersion] != inquiry::kSupportedVersion) {
        DbgPrintf(1, "Error , not support inquiry version: %d", inquiry[inquiry::kVersion]);
        return -QUIB_PARAMETER_CHECK_ERROR;
    }
    return HandOutAbility(item, inquiry, kept, ppAbility);
}

} // namespace

KWLONG KWGetDeviceAbility(DWORD, DWORD *phDevice, DEVICEABILITY_VER200 **ppAbility)
{
    return RunDeviceExport("=> KWGetDeviceAbility", "<= KWGetDeviceAbility", ExitLine::Ret,
                           phDevice, [&](CScannerManagerScannerItem &item) -> KWLONG {
                               // The compile-time switch picks the line: FreshAbility asks the
                               // device again, and StoredAbility uses the copy kept at the
                               // opening.
                               if (!ppAbility)
                                   return -QUIB_PARAMETER_CHECK_ERROR;
                               if constexpr (kAbilityFromFreshInquiry)
                                   return FreshAbility(item, ppAbility);
                               return StoredAbility(item, ppAbility);
                           });
}
