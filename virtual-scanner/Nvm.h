// The scanner's non-volatile memory record (counters, dates, serial
// number, settings) in the layout READ data type 0x69 sends it, the whole
// record write of SEND 0x85, and the twelve tagged fields of data types
// 0x100 to 0x10B. Version 1 records are 132 bytes, version 2 records 262;
// every multi-byte field is big-endian.
#pragma once

#include "Bytes.h"
#include "Profile.h"

#include <string>

namespace vscan {

class NvmStore {
public:
    explicit NvmStore(const ScannerProfile &profile);

    int version() const { return version_; }

    // The record as READ 0x69 sends it, before the control-id echo: byte 2
    // the version, then the stated size (one byte for version 1, two for
    // version 2).
    Bytes Record() const;

    // SEND 0x85. False (nothing stored) when the block's length is not the
    // write layout of this record's version. note says what was done.
    bool WriteWhole(const Bytes &block, std::string &note);

    // READ of a tag (1 to 12): the field's value; false when this record
    // has no such field.
    bool ReadTag(int tag, Bytes &value) const;

    // SEND of a tag block (bytes 0-1 zero, byte 2 = 1, byte 3 the value's
    // length, the value from byte 4). False when the tag or the length
    // does not fit the field.
    bool WriteTag(int tag, const Bytes &block, std::string &note);

private:
    bool FieldOf(int tag, size_t &offset, size_t &length) const;

    int version_;
    uint16_t statedSize_;
    bool ignoresWrites_;
    Bytes record_;
};

}  // namespace vscan
