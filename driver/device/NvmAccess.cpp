// NVM record and tag access through a scanner item.
#include "device/NvmAccess.h"

#include "device/IoObject.h"
#include "device/ItemCommands.h"
#include "device/NvmRecord.h"
#include "device/Scanner.h"
#include "support/ByteOrder.h"
#include "support/DebugLog.h"
#include "support/EntryExitLog.h"

#include <algorithm>
#include <cstring>

namespace {

// Sizes WriteNVMTag's send block; it equals the longest length ElementLength returns.
constexpr uint32_t kLargestTagValue = 24;

// Length of a tag write's value by its element type; 0 for an unknown type.
uint32_t ElementLength(int32_t type)
{
    switch (type) {
    case NVM_TYPE_1_BYTE:
        return 1;
    case NVM_TYPE_2_BYTES:
        return 2;
    case NVM_TYPE_4_BYTES:
        return 4;
    case NVM_TYPE_16_BYTES:
        return 16;
    case NVM_TYPE_24_BYTES:
        return 24;
    case NVM_TYPE_6_BYTES:
        return 6;
    default:
        return 0;
    }
}

// The 1-, 16- and 24-byte types are plain bytes and are never swapped.
nvm::ValueKind ElementKind(int32_t type)
{
    switch (type) {
    case NVM_TYPE_2_BYTES:
        return nvm::ValueKind::Word;
    case NVM_TYPE_4_BYTES:
        return nvm::ValueKind::DWord;
    case NVM_TYPE_6_BYTES:
        return nvm::ValueKind::ThreeWords;
    default:
        return nvm::ValueKind::Bytes;
    }
}

// Sets the item's status and returns false, so a caller can return the result directly.
bool Refuse(ScannerDeviceState *pItem, int32_t status)
{
    pItem->lStatus = status;
    return false;
}

// The field of a tag in the model's record, or none with the item's
// status set: an unknown tag, no record kept, a tag the version lacks.
uint8_t *TagFieldOf(ScannerDeviceState *pItem, int32_t tag, const nvm::TagField **ppField)
{
    // FindTag accepts only tags 1 to kLastTag.
    const nvm::TagField *field = nvm::FindTag(tag);
    if (!field) {
        DbgPrintf(1, "Unknow Tag.");
        Refuse(pItem, -QUIB_PARAMETER_CHECK_ERROR);
        return nullptr;
    }
    CScanner *model = pItem->pScanner;
    uint8_t *record = model ? static_cast<uint8_t *>(model->GetNvmDataPointer()) : nullptr;
    const uint32_t offset = record ? nvm::TagOffset(*field, model->GetNvmVersion()) : 0;
    // An offset of 0 covers three cases alike: no model, no record kept, or no field for this tag
    // in the record's version.
    if (offset == 0) {
        Refuse(pItem, -QUIB_PARAMETER_CHECK_ERROR);
        return nullptr;
    }
    *ppField = field;
    return record + offset;
}

} // namespace

// Reads in two steps: a probe of kProbeSize bytes to learn the version and the record's size, then
// a read of exactly that size. An unknown version, or a size outside the header size to
// kBufferSize, sets -QUIB_UNKNOW_ERROR. A failed read leaves the transport's status instead.
bool ReadNVMDataInternal(ScannerDeviceState *pItem, void *pBuffer, uint8_t *pVersion,
                         uint32_t bufferSize)
{
    EntryExitLog log("=> ReadNVMDataInternal", "<= ReadNVMDataInternal",
                     EntryExitLog::Result::kRet);
    bool ok = false;
    IoObject *io = pItem->pIoObject;
    uint8_t buffer[nvm::kBufferSize] = {};
    if (!io || !io->Read(buffer, nvm::kProbeSize, nvm::kReadType)) {
        StoreTransportFailure(pItem);
    } else {
        const uint8_t version = buffer[nvm::kVersionByteOffset];
        uint32_t size = 0;
        if (version == 1) {
            // Version 1 keeps a one-byte size at byte 3; version 2 keeps a device-order word at
            // bytes 3 and 4.
            size = buffer[3];
        } else if (version == 2) {
            size = GetDeviceWORD(buffer + 3);
        } else {
            DbgPrintf(1, "FW return unknowed version.");
        }
        if (version == 1 || version == 2) {
            if (size < nvm::HeaderSize(version) || size > nvm::kBufferSize) {
                DbgPrintf(1, "NVM record size %u out of range.", size);
            } else {
                // Zeroing before the second read leaves every byte past a short record at 0.
                std::memset(buffer, 0, sizeof buffer);
                if (!io->Read(buffer, size, nvm::kReadType)) {
                    StoreTransportFailure(pItem);
                    return log.Return(false);
                }
                const uint32_t recordSize = nvm::RecordSize(version);
                nvm::SwapRecordFields(buffer, version); // fields past a short record stay 0
                // The version byte is stored as 100 or 200, the form CheckUserNVMData expects.
                buffer[nvm::kVersionByteOffset] = static_cast<uint8_t>(version * 100);
                nvm::LogRecord(buffer, version);
                pItem->pScanner->SetNvmData(buffer, version);
                if (pVersion)
                    *pVersion = version;
                if (pBuffer && bufferSize)
                    std::memcpy(pBuffer, buffer, std::min(bufferSize, recordSize));
                ok = true;
            }
        }
        if (!ok)
            pItem->lStatus = -QUIB_UNKNOW_ERROR;
    }
    return log.Return(ok);
}

// Asks the scanner for one tag, using data type kFirstTagType + tag - 1 (tag 3 uses kFirstTagType
// + 2). The value follows kTagHeaderSize header bytes. It is swapped to host order by the tag's
// kind and then overwrites the model's field.
bool ReadNVMTag(ScannerDeviceState *pItem, int32_t tag, void **ppField)
{
    const nvm::TagField *field = nullptr;
    uint8_t *at = TagFieldOf(pItem, tag, &field);
    if (!at)
        return false;
    uint8_t reply[64] = {};
    if (!ReadIOCommand(pItem, reply, nvm::kTagHeaderSize + field->length,
                       static_cast<uint16_t>(nvm::kFirstTagType + tag - 1)))
        return false;
    nvm::SwapValue(reply + nvm::kTagHeaderSize, field->kind);
    std::memcpy(at, reply + nvm::kTagHeaderSize, field->length);
    if (ppField)
        *ppField = at;
    return true;
}

// The value may be shorter than the field: a 1-byte type on the 2-byte tag 6 writes only the
// field's first byte. The record copy is made before the swap, so the model keeps host order while
// the caller's buffer and the sent block carry wire order. Without send, only the record changes.
bool WriteNVMTag(ScannerDeviceState *pItem, int32_t tag, int32_t type, void *pValue,
                 bool send)
{
    const uint32_t length = ElementLength(type);
    if (length == 0) {
        DbgPrintf(1, "Unknow Type.");
        return Refuse(pItem, -QUIB_PARAMETER_CHECK_ERROR);
    }
    const nvm::TagField *field = nullptr;
    uint8_t *at = TagFieldOf(pItem, tag, &field);
    if (!at)
        return false;
    // A longer value would spill into the next fields of the record.
    if (length > field->length || !pValue)
        return Refuse(pItem, -QUIB_PARAMETER_CHECK_ERROR);

    uint8_t *value = static_cast<uint8_t *>(pValue);
    std::memcpy(at, value, length);
    nvm::SwapValue(value, ElementKind(type)); // the caller's copy now holds the wire form
    if (!send)
        return true;
    uint8_t block[nvm::kTagHeaderSize + kLargestTagValue] = {};
    // Header bytes 2 and 3 carry 1 and the value's length; the data type names the tag as in
    // ReadNVMTag.
    block[2] = 1;
    block[3] = static_cast<uint8_t>(length);
    std::memcpy(block + nvm::kTagHeaderSize, value, length);
    return SendIOCommand(pItem, block, nvm::kTagHeaderSize + length,
                         static_cast<uint16_t>(nvm::kFirstTagType + tag - 1));
}

// Builds the wire block from the host-order record, with dtq inserted after the header, and sends
// it inside the I/O bracket. A null record, or a version other than 1 or 2, is refused with
// -QUIB_PARAMETER_CHECK_ERROR.
bool WriteNVMDataInternalWithDTQ(ScannerDeviceState *pItem, const void *pRecord,
                                 uint8_t version, uint16_t dtq)
{
    EntryExitLog log("=> WriteNVMDataInternal", "<= WriteNVMDataInternal",
                     EntryExitLog::Result::kRet);
    bool ok = false;
    if (!pRecord || (version != 1 && version != 2)) {
        Refuse(pItem, -QUIB_PARAMETER_CHECK_ERROR);
    } else {
        uint8_t block[264];
        nvm::BuildWriteBlock(static_cast<const uint8_t *>(pRecord), version, dtq, block);
        ok = SendIOCommand(pItem, block, nvm::WriteBlockSize(version), nvm::kWriteType);
    }
    return log.Return(ok);
}

// Checks the record's own version byte: it must be 100 or 200 and equal version times 100, so
// version 2 with a record byte of 100 fails. The record is logged only when it passes. A null
// record returns false with nothing logged.
bool CheckUserNVMData(const void *pRecord, uint8_t version)
{
    EntryExitLog log("=> CheckUserNVMData", "<= CheckUserNVMData", EntryExitLog::Result::kRet);
    bool ok = false;
    if (pRecord) {
        const uint8_t *record = static_cast<const uint8_t *>(pRecord);
        const uint8_t given = record[nvm::kVersionByteOffset];
        if (given != 100 && given != 200)
            DbgPrintf(1, "Not support user version = %d", given);
        else if (given != version * 100)
            DbgPrintf(1, " Version not match!");
        else
            ok = true;
        if (ok)
            nvm::LogRecord(record, version);
    }
    return log.Return(ok);
}
