// Helpers for model tests: INQUIRY data and scan requests.
#pragma once

#include "device/InquiryLayout.h"
#include "device/ScanParameter.h"
#include "support/ByteOrder.h"

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

// INQUIRY data of version 2 that states its full kept length, with the
// given bytes set.
inline std::vector<uint8_t> Inquiry(std::initializer_list<std::pair<uint32_t, uint8_t>> bytes = {})
{
    std::vector<uint8_t> data(inquiry::kKeptSize, 0);
    data[inquiry::kVersion] = 2;
    PutDeviceWORD(&data[inquiry::kLength], inquiry::kKeptSize);
    for (const auto &b : bytes)
        data[b.first] = b.second;
    return data;
}

// A request for 8 x 10 inches at the given resolution.
inline SCANPARAMETER_UNION Request(uint32_t scanMode, uint8_t bits, uint16_t resolution, uint16_t method)
{
    SCANPARAMETER_UNION u = {};
    SCANPARAMETER_VER200 &p = u.Ver200;
    p.Version = 200;
    p.Size = 116;
    p.BaseRes = 300;
    p.Width = 2400;  // 8 inch
    p.Length = 3000; // 10 inch
    p.XRes = resolution;
    p.YRes = resolution;
    p.PixelNum = 8u * resolution;
    p.LineNum = 10u * resolution;
    p.ScanMode = scanMode;
    p.BitsPerPixel = bits;
    p.BytesPerLine = p.PixelNum * bits / 8;
    p.ScanMethod = method;
    return u;
}
