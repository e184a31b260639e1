// KWGeneralOperation: tagged device values.
//
// Read tags 1 to 28 come from the INQUIRY copy (overscan limits, lists,
// support bits), from the item's JPEG tables or from small READ replies;
// write tags 0x400B to 0x400E go out as SEND blocks. The caller names an
// element type and count; the work is in bytes. Lists and blocks are read
// within the data at hand: INQUIRY lists that point past the bytes the
// device gave read as empty.
#include "api/ExportFrame.h"
#include "device/DataTypes.h"
#include "device/InquiryLayout.h"
#include "device/ItemCommands.h"
#include "device/Scanner.h"
#include "support/ByteOrder.h"
#include "support/DriverLine.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kGeneralRecordSize = sizeof(GENERALRECORD); // 260
constexpr uint64_t kLargestByteCount = 0xFFFFFF00; // a READ of it plus a header still fits 32 bits

// Write tags.
// The overscan limit a set support flag gives where no word says more.
constexpr uint16_t kDefaultOverscanLimit = 120;
constexpr DWORD kTagWriteSensorBlock = 0x400B;
constexpr DWORD kTagWriteSensorSwitch = 0x400C;
constexpr DWORD kTagWriteSensorRecord = 0x400D;
constexpr DWORD kTagWriteButtonSettings = 0x400E;

// Element sizes of the types 2 to 15.
constexpr uint8_t kElementSizes[] = {1, 2, 4, 8, 1, 2, 4, 1, 1, 2, 4, 8, 4, 8};

uint64_t ByteCount(DDS_DATA_TYPE type, DWORD count)
{
    const uint32_t size = type >= 2 && type <= 15 ? kElementSizes[type - 2] : 0;
    return uint64_t{count} * size;
}

bool Bit(uint8_t byte, unsigned bit)
{
    return (byte >> bit) & 1;
}

void AppendWord(Bytes &out, uint16_t value)
{
    const uint8_t *b = reinterpret_cast<const uint8_t *>(&value);
    out.insert(out.end(), b, b + sizeof value);
}

void AppendDWord(Bytes &out, uint32_t value)
{
    const uint8_t *b = reinterpret_cast<const uint8_t *>(&value);
    out.insert(out.end(), b, b + sizeof value);
}

// Reverses the 16-bit value and, for type 1, the data words of a 260-byte
// record in place: wire to host order and back.
void SwapGeneralRecord(uint8_t *record)
{
    DeviceToHostWORDPtr(record);
    if (record[2] != 1)
        return;
    const uint32_t words = record[3] / 2u; // at most 127: inside the 254 data bytes
    for (uint32_t i = 0; i < words; ++i)
        DeviceToHostWORDPtr(record + 6 + 2 * i);
}

class TaggedValues {
public:
    TaggedValues(CScannerManagerScannerItem &item) : m_item(item)
    {
        if (item.pScanner) {
            item.pScanner->GetInquiryData(m_inquiry);
            m_kept = item.pScanner->GetInquiryLength();
        }
    }

    // The value of a read tag; false after a failed READ (value empty).
    bool Read(DWORD tag, uint64_t byteCount, Bytes &value);
    bool Send(DWORD tag, uint64_t byteCount, const uint8_t *data);

private:
    uint16_t Word(uint32_t offset) const { return GetDeviceWORD(m_inquiry + offset); }
    uint16_t OverscanLimit(DWORD tag) const;
    uint16_t WholeWordOverscanLimit(DWORD tag) const;
    void InquiryList(uint32_t wordAt, uint32_t entrySize, Bytes &value) const;
    bool ReadReply(uint16_t dataType, uint32_t length, Bytes &reply);
    static void AppendHuffman(const CScannerManagerScannerItem::HuffmanTable &table, bool symbols,
                              Bytes &value);
    bool Refuse(int32_t status)
    {
        m_item.lStatus = status;
        return false;
    }

    CScannerManagerScannerItem &m_item;
    uint8_t m_inquiry[inquiry::kKeptSize] = {};
    uint32_t m_kept = 0;
};

// Bits 15-14 of the word: mode 0 serves the attach tag, mode 1 both tags,
// modes 2 and 3 neither. The value counts base-resolution units and is
// handed out in optical-resolution units.
uint16_t TaggedValues::OverscanLimit(DWORD tag) const
{
    if constexpr (kOverscanByWholeWord)
        return WholeWordOverscanLimit(tag);
    const unsigned supportBit = tag <= 4 ? 0 : 1;
    if (!Bit(m_inquiry[inquiry::kOverscanSupport], supportBit))
        return 0;
    const uint16_t word = Word(inquiry::kOverscanWords + 2 * ((tag - 1) / 2));
    const unsigned mode = word >> 14;
    const bool attach = tag % 2 == 1;
    if (!(mode == 1 || (mode == 0 && attach)))
        return 0;
    const uint32_t base = Word(inquiry::kBaseRes);
    if (base == 0)
        return 0; // no unit to convert from
    return static_cast<uint16_t>(uint32_t{word & 0x3FFFu} * Word(inquiry::kOpticalRes) / base);
}

// The whole-word rule: the attach tags convert the whole word (the flag's
// default when it is 0); the truncate tags are the flag's default.
// The product keeps 16 bits.
uint16_t TaggedValues::WholeWordOverscanLimit(DWORD tag) const
{
    const unsigned supportBit = tag <= 4 ? 0 : 1;
    const uint16_t fallback =
        Bit(m_inquiry[inquiry::kOverscanSupport], supportBit) ? kDefaultOverscanLimit : 0;
    const bool attach = tag % 2 == 1;
    if (!attach)
        return fallback;
    const uint16_t word = Word(inquiry::kOverscanWords + 2 * ((tag - 1) / 2));
    if (word == 0)
        return fallback;
    const uint32_t base = Word(inquiry::kBaseRes);
    if (base == 0)
        return 0; // no unit to convert from
    return static_cast<uint16_t>(uint32_t{word} * Word(inquiry::kOpticalRes) / base);
}

// A count byte and count entries at the offset the word gives; the 16-bit
// words of an entry of 4 bytes, the 32-bit value after the two stored
// bytes of an entry of 6, are converted.
void TaggedValues::InquiryList(uint32_t wordAt, uint32_t entrySize, Bytes &value) const
{
    const uint32_t offset = Word(wordAt);
    if (offset >= m_kept)
        return;
    const uint32_t count =
        std::min<uint32_t>(m_inquiry[offset], (m_kept - offset - 1) / entrySize);
    const uint8_t *entry = m_inquiry + offset + 1;
    for (uint32_t i = 0; i < count; ++i, entry += entrySize) {
        if (entrySize == 4) {
            AppendWord(value, GetDeviceWORD(entry));
            AppendWord(value, GetDeviceWORD(entry + 2));
        } else {
            value.insert(value.end(), entry, entry + 2);
            AppendDWord(value, GetDeviceDWORD(entry + 2));
        }
    }
}

bool TaggedValues::ReadReply(uint16_t dataType, uint32_t length, Bytes &reply)
{
    reply.assign(length, 0);
    return ReadIOCommand(&m_item, reply.data(), length, dataType);
}

void TaggedValues::AppendHuffman(const CScannerManagerScannerItem::HuffmanTable &table,
                                 bool symbols, Bytes &value)
{
    if (!symbols) {
        value.insert(value.end(), table.Counts, table.Counts + sizeof table.Counts);
        return;
    }
    uint32_t length = 0;
    for (uint8_t count : table.Counts)
        length += count;
    length = std::min<uint32_t>(length, sizeof table.Symbols);
    value.insert(value.end(), table.Symbols, table.Symbols + length);
}

bool TaggedValues::Read(DWORD tag, uint64_t byteCount, Bytes &value)
{
    const uint8_t extra = m_inquiry[inquiry::kExtraCapabilities];
    const CScannerManagerScannerItem &item = m_item;
    Bytes reply;
    switch (tag) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 8:
        AppendWord(value, OverscanLimit(tag));
        return true;
    case 9:
        value.assign(item.DQT_Y, item.DQT_Y + sizeof item.DQT_Y);
        return true;
    case 10:
        value.assign(item.DQT_C, item.DQT_C + sizeof item.DQT_C);
        return true;
    case 11: case 12:
        AppendHuffman(item.DHT_Y_AC, tag == 12, value);
        return true;
    case 13: case 14:
        AppendHuffman(item.DHT_Y_DC, tag == 14, value);
        return true;
    case 15: case 16:
        AppendHuffman(item.DHT_C_AC, tag == 16, value);
        return true;
    case 17: case 18:
        AppendHuffman(item.DHT_C_DC, tag == 18, value);
        return true;
    case 19:
        InquiryList(inquiry::kResolutionListAt, 4, value);
        return true;
    case 20:
        value.push_back(Bit(extra, 7));
        return true;
    case 21:
        value.push_back(Bit(extra, 6));
        return true;
    case 23:
        value.push_back(Bit(extra, 5));
        return true;
    case 22:
        if (!Bit(extra, 6))
            return true;
        if (!ReadReply(kDataTypeImprinterPages, 7, reply))
            return false;
        AppendWord(value, GetDeviceWORD(&reply[4]));
        return true;
    case 24:
        if (!Bit(extra, 5))
            return true;
        if (!ReadReply(kDataTypeImprinterPages, 7, reply))
            return false;
        value.push_back(reply[6]);
        return true;
    case 25:
        if (!Bit(extra, 4))
            return true;
        if (!ReadReply(kDataTypeSensorBlock, 20, reply))
            return false;
        value.assign(reply.begin() + 4, reply.end());
        DeviceToHostDWORDPtr(&value[0]);
        DeviceToHostWORDPtr(&value[4]);
        return true;
    case 26:
        if (!Bit(extra, 4))
            return true;
        if (!ReadReply(kDataTypeSensorRecord, 5 + kGeneralRecordSize, reply))
            return false;
        value.assign(reply.begin() + 5, reply.end());
        SwapGeneralRecord(value.data());
        return true;
    case 27:
        if (!Bit(extra, 4) || byteCount % kGeneralRecordSize != 0)
            return true;
        if (!ReadReply(kDataTypeSensorRecords, static_cast<uint32_t>(byteCount + 7), reply))
            return false;
        value.assign(reply.begin() + 7, reply.end());
        for (uint64_t at = 0; at < byteCount; at += kGeneralRecordSize)
            SwapGeneralRecord(&value[at]);
        return true;
    case 28:
        InquiryList(inquiry::kLongPageListAt, 6, value);
        return true;
    default:
        return true; // no value: zeros
    }
}

bool TaggedValues::Send(DWORD tag, uint64_t byteCount, const uint8_t *data)
{
    const bool sensors = Bit(m_inquiry[inquiry::kExtraCapabilities], 4);
    Bytes block;
    uint16_t dataType = 0;
    switch (tag) {
    case kTagWriteSensorBlock:
        if (byteCount != 16 || !sensors)
            return Refuse(-QUIB_PARAMETER_CHECK_ERROR);
        block.assign(20, 0);
        std::memcpy(&block[4], data, 16);
        DeviceToHostDWORDPtr(&block[4]);
        dataType = kDataTypeSensorBlock;
        break;
    case kTagWriteSensorSwitch: {
        if (byteCount != 2 || !sensors)
            return Refuse(-QUIB_PARAMETER_CHECK_ERROR);
        block.assign(6, 0);
        uint16_t value;
        std::memcpy(&value, data, sizeof value);
        PutDeviceWORD(&block[4], value);
        dataType = kDataTypeSensorRecord;
        break;
    }
    case kTagWriteSensorRecord:
        if (byteCount != kGeneralRecordSize || !sensors)
            return Refuse(-QUIB_PARAMETER_CHECK_ERROR);
        block.assign(5 + kGeneralRecordSize, 0);
        std::memcpy(&block[5], data, kGeneralRecordSize);
        SwapGeneralRecord(&block[5]);
        dataType = kDataTypeSensorRecords;
        break;
    case kTagWriteButtonSettings: {
        const uint32_t n = byteCount >= 2 ? data[1] : 0;
        if (!Bit(m_inquiry[inquiry::kCapability97], 7) || byteCount < 2 || byteCount < 8u * n + 2)
            return Refuse(-QUIB_PARAMETER_CHECK_ERROR);
        try {
            block.assign(8u * n + 9, 0);
        } catch (const std::bad_alloc &) {
            return Refuse(-QUIB_ALLOCATE_MEMORY_FAILED);
        }
        block[7] = data[0];
        block[8] = static_cast<uint8_t>(n);
        std::memcpy(&block[9], data + 2, 8u * n);
        block[2] = 1;
        return SendIOCommand(&m_item, block.data(), static_cast<uint32_t>(block.size()),
                             kDataTypeButtonSettings);
    }
    default:
        return true; // nothing to write
    }
    block[2] = 1;
    if (tag == kTagWriteSensorRecord)
        PutDeviceWORD(&block[3], static_cast<uint16_t>(block.size()));
    else
        block[3] = static_cast<uint8_t>(block.size());
    return SendIOCommand(&m_item, block.data(), static_cast<uint32_t>(block.size()), dataType);
}

// A buffer for byteCount bytes: present when anything is asked, and of a
// size one READ can move.
bool UsableBuffer(CScannerManagerScannerItem *pItem, const void *pBuffer, uint64_t byteCount)
{
    if ((byteCount > 0 && !pBuffer) || byteCount > kLargestByteCount) {
        pItem->lStatus = -QUIB_PARAMETER_CHECK_ERROR;
        return false;
    }
    return true;
}

} // namespace

// Reads a tag into the caller's buffer: byteCount bytes, zeroed first,
// then as much of the value as fits.
bool GeneralRead(CScannerManagerScannerItem *pItem, DWORD tag, DDS_DATA_TYPE type, DWORD count,
                 void *pBuffer)
{
    DbgPrintf(1, "GeneralRead:Tag %d,DataType %d, Count%d", tag, type, count);
    const uint64_t byteCount = ByteCount(type, count);
    if (!UsableBuffer(pItem, pBuffer, byteCount))
        return false;
    if (byteCount == 0)
        return true; // nothing asked, nothing copied
    std::memset(pBuffer, 0, byteCount);
    Bytes value;
    if (!TaggedValues(*pItem).Read(tag, byteCount, value))
        return false;
    if (!value.empty())
        std::memcpy(pBuffer, value.data(), std::min<uint64_t>(byteCount, value.size()));
    return true;
}

bool GeneralSend(CScannerManagerScannerItem *pItem, DWORD tag, DDS_DATA_TYPE type, DWORD count,
                 void *pData)
{
    DbgPrintf(1, "GeneralSend:Tag %d,DataType %d, Count%d", tag, type, count);
    const uint64_t byteCount = ByteCount(type, count);
    if (!UsableBuffer(pItem, pData, byteCount))
        return false;
    return TaggedValues(*pItem).Send(tag, byteCount, static_cast<const uint8_t *>(pData));
}

KWLONG KWGeneralOperation(DWORD, DWORD *phDevice, BYTE bOperation, DWORD dwTag,
                          DDS_DATA_TYPE dwDataType, DWORD dwCount, void *pData)
{
    return RunDeviceExport(
        "=> KWGeneralOperation", "<= KWGeneralOperation", ExitLine::Ret, phDevice,
        [&](CScannerManagerScannerItem &item) -> KWLONG {
            const char *name = bOperation == KW_GENERAL_READ    ? "Read"
                               : bOperation == KW_GENERAL_WRITE ? "Write"
                                                                : "Unknow";
            DbgPrintf(1, "  Operation=%s, Tag=%d, DataType=%x , Data Count=%d", name, dwTag,
                      dwDataType, dwCount);
            bool ok = false;
            if (bOperation == KW_GENERAL_READ)
                ok = GeneralRead(&item, dwTag, dwDataType, dwCount, pData);
            else if (bOperation == KW_GENERAL_WRITE)
                ok = GeneralSend(&item, dwTag, dwDataType, dwCount, pData);
            else
                return StatusAfterFailure(item);
            if (!ok)
                FailExport();
            return 0;
        });
}
