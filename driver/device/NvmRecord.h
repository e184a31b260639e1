// The scanner's NVM record in its two versions: the field layout, the
// byte order between wire (big-endian) and memory (host order), the
// whole-record write block, the twelve tagged fields and the field log.
//
// On the wire byte 2 holds the version (1 or 2) and the size follows (one
// byte in version 1, two in version 2); in memory the version byte holds
// 100 or 200 (NVMDATA_VER100, NVMDATA_VER200 of kwdriver.h).
#pragma once

#include "device/DataTypes.h"
#include "kwdriver.h"

#include <cstdint>

namespace nvm {

constexpr uint16_t kReadType = kDataTypeNvmRead;   // READ of the whole record
constexpr uint16_t kWriteType = kDataTypeNvmWrite; // SEND of the whole record
constexpr uint16_t kFirstTagType = 0x100; // tag t is data type 0x100 + t - 1
constexpr uint16_t kDtq = 20;             // the DTQ word of every write
constexpr uint32_t kBufferSize = 512;     // the largest record the driver reads
constexpr uint32_t kProbeSize = 5;        // header bytes read first
constexpr uint32_t kTagHeaderSize = 4;    // before a tag's value
constexpr int32_t kLastTag = 12;

constexpr uint8_t kVersionByteOffset = 2;
constexpr uint8_t kSizeOffset = 3; // one byte in version 1, a word in version 2

inline uint32_t RecordSize(uint8_t version)
{
    return version == 1 ? sizeof(NVMDATA_VER100) : sizeof(NVMDATA_VER200);
}
inline uint32_t HeaderSize(uint8_t version)
{
    return version == 1 ? 4 : 5;
}
inline uint32_t WriteBlockSize(uint8_t version)
{
    return version == 1 ? 134 : 264;
}

// How a tag's value is laid out.
enum class ValueKind { Bytes, Word, DWord, ThreeWords };

struct TagField {
    uint32_t offset100; // 0: not in a version 1 record
    uint32_t offset200;
    uint32_t length;
    ValueKind kind;
};

// Tags 1 to 12; none for any other.
const TagField *FindTag(int32_t tag);
inline uint32_t TagOffset(const TagField &field, uint8_t version)
{
    return version == 1 ? field.offset100 : field.offset200;
}

// Reverses every multi-byte field of a record of the version (1 or 2) in
// place, the header's included: wire to host order and back.
void SwapRecordFields(uint8_t *pRecord, uint8_t version);
// Reverses a value of the kind in place.
void SwapValue(uint8_t *pValue, ValueKind kind);

// The SEND 0x85 block of a record in host order: control id, version / 100,
// the block size, the DTQ word, then the body big-endian. pBlock holds
// WriteBlockSize(version) bytes.
void BuildWriteBlock(const uint8_t *pRecord, uint8_t version, uint16_t dtq, uint8_t *pBlock);

// Logs every field of a record in host order ("NVMData.CtrlID = %i", ...).
void LogRecord(const uint8_t *pRecord, uint8_t version);

} // namespace nvm
