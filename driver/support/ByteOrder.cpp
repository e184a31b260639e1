// Byte reversal between the scanner's big-endian words and the host.
#include "support/ByteOrder.h"

#include <algorithm>
#include <cstring>

uint32_t DeviceToHostDWORD(uint32_t value)
{
    // The reversal is unconditional, so the same call converts in either direction.
    return __builtin_bswap32(value);
}

uint16_t DeviceToHostWORD(uint16_t value)
{
    return __builtin_bswap16(value);
}

uint32_t DeviceToHostDWORDPtr(void *p)
{
    uint32_t value;
    // Copying in and out through memcpy avoids reading a uint32_t through a pointer that may be
    // misaligned.
    std::memcpy(&value, p, sizeof value);
    value = DeviceToHostDWORD(value);
    std::memcpy(p, &value, sizeof value);
    return value;
}

uint16_t DeviceToHostWORDPtr(void *p)
{
    uint16_t value;
    std::memcpy(&value, p, sizeof value);
    value = DeviceToHostWORD(value);
    std::memcpy(p, &value, sizeof value);
    return value;
}

void *DeviceToHostQWORDPtr(void *p)
{
    uint8_t *b = static_cast<uint8_t *>(p);
    // The eight bytes are reversed as raw memory, so any alignment works.
    std::reverse(b, b + 8);
    return p;
}
