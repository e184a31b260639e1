// Byte order of JPEG and Exif fields. JPEG stores every field most
// significant byte first; Exif blocks say their own order ("MM" or "II").
#pragma once

#include <cstdint>

inline uint32_t jpgGetWord(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 8) | p[1];
}

inline uint32_t jpgGetDWord(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

inline uint32_t jpgGetWordIntel(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[1]) << 8) | p[0];
}

inline uint32_t jpgGetDWordIntel(const uint8_t* p)
{
    return (static_cast<uint32_t>(p[3]) << 24) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[1]) << 8) | p[0];
}

// Writes the value's two low bytes, most significant first, at p[*pos] and
// advances *pos by 2.
inline void jpgPutWord(uint32_t value, uint8_t* p, int32_t* pos)
{
    p[*pos] = static_cast<uint8_t>(value >> 8);
    p[*pos + 1] = static_cast<uint8_t>(value);
    *pos += 2;
}
