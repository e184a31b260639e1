// NVM record layout, byte order, write block and field log.
#include "device/NvmRecord.h"

#include "support/ByteOrder.h"
#include "support/DebugLog.h"
#include "support/DriverLine.h"

#include <cstddef>
#include <cstring>
#include <iterator>

namespace nvm {
namespace {

// Number fields are byte-swapped and logged as integers; Text fields are never swapped and are
// logged as strings.
enum class FieldKind { Number, Text };

struct Field {
    const char *name; // as the log names it
    uint32_t offset;
    uint32_t width;
    FieldKind kind;
};

// Brace initializers for the Field rows of the two tables; both macros are undefined after them.
#define NUM(name, offset, width) {name, offset, width, FieldKind::Number}
#define TEXT(name, offset, width) {name, offset, width, FieldKind::Text}

// The version-1 layout. Its Size field is one byte, so from PadScanCount on each offset is one
// less than in kFields200. Version 2 also has no AutoFeed and adds two roller counts at the end.
const Field kFields100[] = {
    NUM("CtrlID", 0, 2),
    NUM("Version", 2, 1),
    NUM("Size", 3, 1),
    NUM("PadScanCount", 4, 4),
    NUM("ADFSingleModeScanCount", 8, 4),
    NUM("ADFDuplexModeScanCount", 12, 4),
    NUM("FletbedScanCount", 16, 4),
    NUM("LeadingEdgeFletbed", 20, 2),
    NUM("SideEdgeFletbed", 22, 2),
    NUM("LeadingEdgeADFFrontPage", 24, 2),
    NUM("SideEdgeADFFrontPage", 26, 2),
    NUM("LeadingEdgeADFRearPage", 28, 2),
    NUM("SideEdgeADFRearPage", 30, 2),
    NUM("BornMonth", 32, 2),
    NUM("BornDay", 34, 2),
    NUM("BornYear", 36, 2),
    NUM("FirstScanMonth", 38, 2),
    NUM("FirstScanDay", 40, 2),
    NUM("FirstScanYear", 42, 2),
    NUM("VerticalMagnification", 44, 2),
    NUM("HorizontalMagnification", 46, 2),
    NUM("CCDType", 48, 1),
    NUM("ScanSpeed", 49, 1),
    TEXT("SN", 50, 24),
    NUM("PowerSavingTime", 74, 2),
    NUM("AutoFeed", 76, 1),
    NUM("RollerCount", 77, 4),
    NUM("MultifeedCount", 81, 4),
    NUM("JamCount", 85, 4),
    NUM("ReserveForFirmware", 89, 1),
    TEXT("IdentifyInfo", 90, 16),
    TEXT("FormalName", 106, 16),
    NUM("byte122", 122, 1),
    NUM("PreFeed", 123, 1),
    NUM("PreFeedTime", 124, 1),
    NUM("FunctionIndex", 125, 1),
    NUM("PowerOffTime", 126, 2),
    NUM("PowerOnTime", 128, 4),
};

const Field kFields200[] = {
    NUM("CtrlID", 0, 2),
    NUM("Version", 2, 1),
    NUM("Size", 3, 2),
    NUM("PadScanCount", 5, 4),
    NUM("ADFSingleModeScanCount", 9, 4),
    NUM("ADFDuplexModeScanCount", 13, 4),
    NUM("FletbedScanCount", 17, 4),
    NUM("LeadingEdgeFletbed", 21, 2),
    NUM("SideEdgeFletbed", 23, 2),
    NUM("LeadingEdgeADFFrontPage", 25, 2),
    NUM("SideEdgeADFFrontPage", 27, 2),
    NUM("LeadingEdgeADFRearPage", 29, 2),
    NUM("SideEdgeADFRearPage", 31, 2),
    NUM("BornMonth", 33, 2),
    NUM("BornDay", 35, 2),
    NUM("BornYear", 37, 2),
    NUM("FirstScanMonth", 39, 2),
    NUM("FirstScanDay", 41, 2),
    NUM("FirstScanYear", 43, 2),
    NUM("VerticalMagnification", 45, 2),
    NUM("HorizontalMagnification", 47, 2),
    NUM("CCDType", 49, 1),
    NUM("ScanSpeed", 50, 1),
    TEXT("SN", 51, 24),
    NUM("PowerSavingTime", 75, 2),
    NUM("RollerCount", 78, 4),
    NUM("MultifeedCount", 82, 4),
    NUM("JamCount", 86, 4),
    NUM("ReserveForFirmware", 90, 1),
    TEXT("IdentifyInfo", 91, 16),
    TEXT("FormalName", 107, 16),
    NUM("FunctionCode", 123, 1),
    NUM("PreFeed", 124, 1),
    NUM("PreFeedTime", 125, 1),
    NUM("FunctionIndex", 126, 1),
    NUM("PowerOffTime", 127, 2),
    NUM("PowerOnTime", 129, 4),
    NUM("ReverseRollerCount", 133, 4),
    NUM("PickupRollerCount", 137, 4),
};

#undef NUM
#undef TEXT

// Compile-time checks that the record structs place these members at bytes 128 and 137, offsets
// the tables also use.
static_assert(offsetof(NVMDATA_VER100, PrintOutCount) == 128, "");
static_assert(offsetof(NVMDATA_VER200, PickupRollerCount) == 137, "");

// Columns are the offset in the version-1 record, the offset in the version-2 record, the value
// length and the swap kind; the offsets match kFields100 and kFields200. Tags 11 and 12 have 0 as
// their version-1 offset, which TagFieldOf refuses as a missing field.
const TagField kTags[kLastTag] = {
    {106, 107, 16, ValueKind::Bytes},     // 1 FormalName
    {90, 91, 16, ValueKind::Bytes},       // 2 IdentifyInfo
    {38, 39, 6, ValueKind::ThreeWords},   // 3 first-scan month, day, year
    {4, 5, 4, ValueKind::DWord},          // 4 PadScanCount
    {77, 78, 4, ValueKind::DWord},        // 5 RollerCount
    {74, 75, 2, ValueKind::Word},         // 6 PowerSavingTime
    {126, 127, 2, ValueKind::Word},       // 7 PowerOffTime
    {123, 124, 1, ValueKind::Bytes},      // 8 PreFeed
    {124, 125, 1, ValueKind::Bytes},      // 9 PreFeedTime
    {128, 129, 4, ValueKind::DWord},      // 10 PowerOnTime
    {0, 133, 4, ValueKind::DWord},        // 11 ReverseRollerCount
    {0, 137, 4, ValueKind::DWord},        // 12 PickupRollerCount
};

// Lets a range-for walk a field table between two pointers.
struct FieldList {
    const Field *first;
    const Field *last;
    const Field *begin() const { return first; }
    const Field *end() const { return last; }
};

// Any version other than 1 gets the version-2 table.
FieldList FieldsOf(uint8_t version)
{
    if (version == 1)
        return {std::begin(kFields100), std::end(kFields100)};
    return {std::begin(kFields200), std::end(kFields200)};
}

// Only 2- and 4-byte fields are swapped; 1-byte numbers need no swap.
void SwapField(uint8_t *at, uint32_t width)
{
    if (width == 2)
        DeviceToHostWORDPtr(at);
    else if (width == 4)
        DeviceToHostDWORDPtr(at);
}

} // namespace

// Tags start at 1, so tag 1 is kTags[0]. Zero, negatives and anything above kLastTag give null.
const TagField *FindTag(int32_t tag)
{
    return tag >= 1 && tag <= kLastTag ? &kTags[tag - 1] : nullptr;
}

// The same swap serves both directions: ReadNVMDataInternal uses it to turn a wire record into
// host order, and BuildWriteBlock uses it to turn a host copy back into wire order.
void SwapRecordFields(uint8_t *pRecord, uint8_t version)
{
    for (const Field &f : FieldsOf(version))
        if (f.kind == FieldKind::Number)
            SwapField(pRecord + f.offset, f.width);
}

// ThreeWords swaps three adjacent 2-byte words in place, as for the month, day and year of tag 3;
// Bytes is left as it is.
void SwapValue(uint8_t *pValue, ValueKind kind)
{
    switch (kind) {
    case ValueKind::Word:
        DeviceToHostWORDPtr(pValue);
        break;
    case ValueKind::DWord:
        DeviceToHostDWORDPtr(pValue);
        break;
    case ValueKind::ThreeWords:
        for (int i = 0; i < 3; ++i)
            DeviceToHostWORDPtr(pValue + 2 * i);
        break;
    case ValueKind::Bytes:
        break;
    }
}

// The block is the wire-order header, then dtq as a device-order word, then the rest of the
// record, so every byte past the header sits 2 bytes later than in the record. The caller's record
// is not changed: swapping happens in a local copy sized for the larger version.
void BuildWriteBlock(const uint8_t *pRecord, uint8_t version, uint16_t dtq, uint8_t *pBlock)
{
    const uint32_t header = HeaderSize(version);
    const uint32_t size = WriteBlockSize(version);
    uint8_t record[sizeof(NVMDATA_VER200)];
    std::memcpy(record, pRecord, RecordSize(version));
    SwapRecordFields(record, version); // host to wire

    std::memset(pBlock, 0, size);
    std::memcpy(pBlock, record, 2); // control id, already big-endian
    // The version byte is taken from the record itself (100 or 200) and goes out as 1 or 2.
    pBlock[2] = static_cast<uint8_t>(pRecord[kVersionByteOffset] / 100);
    if constexpr (kNvmWriteKeepsReadSize) {
        // The record's own size field, as the scanner reported it.
        std::memcpy(pBlock + kSizeOffset, record + kSizeOffset, header - kSizeOffset);
    } else if (version == 1) {
        // Without the kept read size, the size field carries the write block's size: one byte in
        // version 1, a device-order word in version 2.
        pBlock[kSizeOffset] = static_cast<uint8_t>(size);
    } else {
        PutDeviceWORD(pBlock + kSizeOffset, static_cast<uint16_t>(size));
    }
    PutDeviceWORD(pBlock + header, dtq);
    std::memcpy(pBlock + header + 2, record + header, RecordSize(version) - header);
}

// Reads numbers with memcpy as stored, so it expects a host-order record. Text prints up to its
// width or up to the first zero byte, whichever comes first.
void LogRecord(const uint8_t *pRecord, uint8_t version)
{
    for (const Field &f : FieldsOf(version)) {
        const uint8_t *at = pRecord + f.offset;
        if (f.kind == FieldKind::Text) {
            const char *text = reinterpret_cast<const char *>(at);
            DbgPrintf(2, "NVMData.%s = %.*s", f.name, static_cast<int>(strnlen(text, f.width)), text);
            continue;
        }
        uint32_t value = at[0];
        if (f.width == 2) {
            uint16_t word;
            std::memcpy(&word, at, sizeof word);
            value = word;
        } else if (f.width == 4) {
            std::memcpy(&value, at, sizeof value);
        }
        DbgPrintf(2, "NVMData.%s = %i", f.name, static_cast<int>(value));
    }
}

} // namespace nvm
