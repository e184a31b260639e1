/*
 * Builds a scanner's NVM record from fixed default counters, dates and texts, then applies the
 * profile's byte overrides. Record() sets the version and stated size on each read. Writes arrive
 * either as a whole block, with a DTQ word dropped, or as tagged field blocks placed through a
 * table of version 2 offsets, each moved one byte earlier for version 1. A profile flag makes both
 * kinds of write report success without storing anything.
 */
#include "Nvm.h"

#include <algorithm>

namespace vscan {
namespace {

constexpr size_t kVersion1Size = 132;
constexpr size_t kVersion2Size = 262;
// The write layouts are two bytes longer than the records because they carry the DTQ word.
constexpr size_t kVersion1WriteSize = 134;
constexpr size_t kVersion2WriteSize = 264;

// Offsets of the version 2 record. A version 1 record has the same fields
// one byte earlier (its size is one byte), up to PowerOnTime.
namespace v2 {
constexpr size_t kPadScanCount = 5;
constexpr size_t kAdfSingleCount = 9;
constexpr size_t kAdfDuplexCount = 13;
constexpr size_t kBornMonth = 33;
constexpr size_t kFirstScanMonth = 39;
constexpr size_t kVerticalMagnification = 45;
constexpr size_t kCcdType = 49;
constexpr size_t kSerial = 51;
constexpr size_t kSerialLength = 24;
constexpr size_t kPowerSavingTime = 75;
constexpr size_t kRollerCount = 78;
constexpr size_t kMultifeedCount = 82;
constexpr size_t kJamCount = 86;
constexpr size_t kIdentifyInfo = 91;
constexpr size_t kFormalName = 107;
constexpr size_t kPreFeed = 124;
constexpr size_t kPreFeedTime = 125;
constexpr size_t kPowerOffTime = 127;
constexpr size_t kPowerOnTime = 129;
constexpr size_t kReverseRollerCount = 133;
constexpr size_t kPickupRollerCount = 137;
}  // namespace v2

// One tagged field: its version 2 offset, its length in bytes, and whether version 1 records have
// it.
struct Tag {
    size_t v2Offset;
    size_t length;
    bool inVersion1;
};

// Tags 1 to 12.
constexpr Tag kTags[12] = {
    {v2::kFormalName, 16, true},      {v2::kIdentifyInfo, 16, true},   {v2::kFirstScanMonth, 6, true},
    {v2::kPadScanCount, 4, true},     {v2::kRollerCount, 4, true},     {v2::kPowerSavingTime, 2, true},
    {v2::kPowerOffTime, 2, true},     {v2::kPreFeed, 1, true},         {v2::kPreFeedTime, 1, true},
    {v2::kPowerOnTime, 4, true},      {v2::kReverseRollerCount, 4, false},
    {v2::kPickupRollerCount, 4, false},
};

// Copies text into room bytes from offset, zero-padding shorter text and cutting longer text, and
// never writes past the record's end.
void PutText(Bytes &b, size_t offset, const std::string &text, size_t room)
{
    for (size_t i = 0; i < room && offset + i < b.size(); ++i)
        b[offset + i] = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
}

}  // namespace

NvmStore::NvmStore(const ScannerProfile &p)
    : version_(p.nvmVersion),
      statedSize_(p.nvmStatedSize ? *p.nvmStatedSize
                                  : static_cast<uint16_t>(p.nvmVersion == 1 ? kVersion1Size : kVersion2Size)),
      ignoresWrites_(p.nvmIgnoresWrites),
      record_(p.nvmVersion == 1 ? kVersion1Size : kVersion2Size, 0)
{
    // Version 1 fields sit one byte before their version 2 places.
    const size_t shift = version_ == 1 ? 1 : 0;
    // Places a big-endian value shifted for the version. The pad scan count 1200 goes to offset 5
    // in version 2 and to offset 4 in version 1.
    auto put = [&](size_t v2Offset, uint64_t value, size_t n) { PutBE(record_, v2Offset - shift, value, n); };
    put(v2::kPadScanCount, 1200, 4);
    put(v2::kAdfSingleCount, 400, 4);
    put(v2::kAdfDuplexCount, 800, 4);
    put(v2::kBornMonth, 1, 2);
    put(v2::kBornMonth + 2, 15, 2);
    put(v2::kBornMonth + 4, 2024, 2);
    put(v2::kFirstScanMonth, 2, 2);
    put(v2::kFirstScanMonth + 2, 1, 2);
    put(v2::kFirstScanMonth + 4, 2024, 2);
    put(v2::kVerticalMagnification, 1000, 2);
    put(v2::kVerticalMagnification + 2, 1000, 2);
    put(v2::kCcdType, 3, 1);
    PutText(record_, v2::kSerial - shift, p.serial, v2::kSerialLength);
    put(v2::kPowerSavingTime, 15, 2);
    put(v2::kRollerCount, 1200, 4);
    put(v2::kMultifeedCount, 3, 4);
    put(v2::kJamCount, 1, 4);
    PutText(record_, v2::kIdentifyInfo - shift, "QTX", 16);
    PutText(record_, v2::kFormalName - shift, p.inquiryModel, 16);
    put(v2::kPowerOffTime, 240, 2);
    put(v2::kPowerOnTime, 5000, 4);
    // The two roller counters lie past the end of a 132-byte version 1 record, so only version 2
    // sets them.
    if (version_ == 2) {
        put(v2::kReverseRollerCount, 1200, 4);
        put(v2::kPickupRollerCount, 1200, 4);
    }
    // Overrides are (offset, bytes) pairs at raw record offsets, without the version shift. They
    // are applied last and cut at the record's end.
    for (const auto &o : p.nvmBytes) {
        for (size_t i = 0; i < o.second.size() && o.first + i < record_.size(); ++i)
            record_[o.first + i] = o.second[i];
    }
}

Bytes NvmStore::Record() const
{
    Bytes r = record_;
    // Bytes 2 onward are rewritten on every read, so overrides and whole-record writes never
    // change the version or stated size that is sent. For version 1, only the stated size's low
    // byte is kept.
    r[2] = static_cast<uint8_t>(version_);
    if (version_ == 1) {
        r[3] = static_cast<uint8_t>(statedSize_);
    } else {
        PutBE(r, 3, statedSize_, 2);
    }
    // A stated size beyond the record reads as zeros after it.
    if (statedSize_ > r.size())
        r.resize(statedSize_, 0);
    return r;
}

bool NvmStore::WriteWhole(const Bytes &block, std::string &note)
{
    const size_t expected = version_ == 1 ? kVersion1WriteSize : kVersion2WriteSize;
    if (block.size() != expected) {
        note = "NVM write of " + std::to_string(block.size()) + " bytes refused (version " +
               std::to_string(version_) + " takes " + std::to_string(expected) + ")";
        return false;
    }
    // The write layout carries a DTQ word between the header and the body;
    // the scanner uses it and does not store it.
    const size_t dtqAt = version_ == 1 ? 4 : 5;
    // The DTQ word follows the header: bytes 4 to 5 in version 1, bytes 5 to 6 in version 2.
    const uint16_t dtq = static_cast<uint16_t>(GetBE(block, dtqAt, 2));
    note = "NVM write, DTQ " + std::to_string(dtq) + " dropped";
    if (ignoresWrites_) {
        note += ", write ignored";
        return true;
    }
    // Everything after the DTQ lands from the record's offset dtqAt. A 134-byte version 1 block
    // fills record bytes 4 to 131, a 264-byte version 2 block fills 5 to 261, and the record's
    // leading bytes are kept.
    std::copy(block.begin() + static_cast<std::ptrdiff_t>(dtqAt + 2), block.end(),
              record_.begin() + static_cast<std::ptrdiff_t>(dtqAt));
    return true;
}

bool NvmStore::FieldOf(int tag, size_t &offset, size_t &length) const
{
    if (tag < 1 || tag > 12)
        return false;
    const Tag &t = kTags[tag - 1];
    if (version_ == 1 && !t.inVersion1)
        return false;
    // For example, tag 1, the formal name, sits at 107 in version 2 and at 106 in version 1.
    offset = t.v2Offset - (version_ == 1 ? 1 : 0);
    length = t.length;
    return true;
}

bool NvmStore::ReadTag(int tag, Bytes &value) const
{
    size_t offset = 0, length = 0;
    if (!FieldOf(tag, offset, length))
        return false;
    // Reads the stored record, so it reflects writes but not the header that Record() rewrites.
    value.assign(record_.begin() + static_cast<std::ptrdiff_t>(offset),
                 record_.begin() + static_cast<std::ptrdiff_t>(offset + length));
    return true;
}

bool NvmStore::WriteTag(int tag, const Bytes &block, std::string &note)
{
    size_t offset = 0, length = 0;
    if (!FieldOf(tag, offset, length)) {
        note = "NVM tag " + std::to_string(tag) + " not in a version " + std::to_string(version_) + " record";
        return false;
    }
    // Byte 3 must equal the field's length exactly, and the value must be present. Bytes 0 to 2
    // are not checked, and bytes past the value are ignored.
    if (block.size() < 4 || block[3] != length || block.size() < 4 + length) {
        note = "NVM tag " + std::to_string(tag) + " block does not carry its " + std::to_string(length) + " bytes";
        return false;
    }
    note = "NVM tag " + std::to_string(tag) + " written";
    if (ignoresWrites_) {
        note += ", write ignored";
        return true;
    }
    std::copy(block.begin() + 4, block.begin() + 4 + static_cast<std::ptrdiff_t>(length),
              record_.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
}

}  // namespace vscan
