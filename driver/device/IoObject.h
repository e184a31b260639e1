// IoObject: the command object of one scanner. The command blocks, the
// typed reads and sends and the transport subclass come with the command
// layer; the scanner item owns one object of it.
#pragma once

#include "support/KWObj.h"

#include <cstdint>

class IoObject : public KWObj {
public:
    // The INQUIRY block used during enumeration: opcode 0xE2, the control
    // id in bytes 1-2 (set by KWInitializeDriver), the allocation length in
    // byte 10.
    static uint8_t bInquiryCommand[12];

    IoObject() = default;
    virtual ~IoObject() = default;
    IoObject(const IoObject &) = delete;
    IoObject &operator=(const IoObject &) = delete;
};
