// Byte order of the scanner's data.
//
// The scanner sends and expects every multi-byte number most significant
// byte first; the host is little-endian, so each conversion is a byte
// reversal and serves both directions. The *Ptr forms convert in place and
// take untyped pointers, so a field inside a packed record or a byte buffer
// can be passed without forming a misaligned typed pointer.
//
// The inline Get/Put helpers read and write big-endian fields of a byte
// buffer (a command block, a reply) without any alignment assumption.
#pragma once

#include "kwdriver.h"

#include <cstdint>
#include <cstring>

extern "C" {
KW_API uint32_t DeviceToHostDWORD(uint32_t value);
KW_API uint16_t DeviceToHostWORD(uint16_t value);
// Reverse the 32-bit (16-bit) word at p in place; return the new value.
KW_API uint32_t DeviceToHostDWORDPtr(void *p);
KW_API uint16_t DeviceToHostWORDPtr(void *p);
// Reverse the eight bytes at p in place; return p.
KW_API void *DeviceToHostQWORDPtr(void *p);
}

inline uint16_t GetDeviceWORD(const void *p)
{
    const uint8_t *b = static_cast<const uint8_t *>(p);
    return static_cast<uint16_t>((b[0] << 8) | b[1]);
}

inline uint32_t GetDevice24(const void *p)
{
    const uint8_t *b = static_cast<const uint8_t *>(p);
    return (uint32_t{b[0]} << 16) | (uint32_t{b[1]} << 8) | b[2];
}

inline uint32_t GetDeviceDWORD(const void *p)
{
    const uint8_t *b = static_cast<const uint8_t *>(p);
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}

inline void PutDeviceWORD(void *p, uint16_t value)
{
    uint8_t *b = static_cast<uint8_t *>(p);
    b[0] = static_cast<uint8_t>(value >> 8);
    b[1] = static_cast<uint8_t>(value);
}

inline void PutDevice24(void *p, uint32_t value)
{
    uint8_t *b = static_cast<uint8_t *>(p);
    b[0] = static_cast<uint8_t>(value >> 16);
    b[1] = static_cast<uint8_t>(value >> 8);
    b[2] = static_cast<uint8_t>(value);
}

inline void PutDeviceDWORD(void *p, uint32_t value)
{
    uint8_t *b = static_cast<uint8_t *>(p);
    b[0] = static_cast<uint8_t>(value >> 24);
    b[1] = static_cast<uint8_t>(value >> 16);
    b[2] = static_cast<uint8_t>(value >> 8);
    b[3] = static_cast<uint8_t>(value);
}
