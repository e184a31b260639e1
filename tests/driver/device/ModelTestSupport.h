// Helpers for model tests: INQUIRY data and scan requests.
#pragma once

#include "device/InquiryLayout.h"
#include "device/ScanParameter.h"
#include "device/Scanner.h"
#include "engine/ScannerItem.h"
#include "pipeline/ImageProcess.h"
#include "support/ByteOrder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

// INQUIRY data of version 2 that states its full kept length, with the
// given bytes set.
inline std::vector<uint8_t> Inquiry(const std::vector<std::pair<uint32_t, uint8_t>> &bytes = {})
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

// The device parameters the model's rule makes of a request.
inline SCANPARAMETER_VER200 Rewrite(CScanner &model, const SCANPARAMETER_UNION &request)
{
    model.SetAPScanParameter(request);
    model.InitializeNewScanParameter();
    SCANPARAMETER_UNION device;
    model.GetNewScanParameter(&device);
    return device.Ver200;
}

// A scanner item with the luma weights the colour conversions copy.
struct Item {
    CScannerManagerScannerItem item;
    Item()
    {
        item.fYCCRPart = 0.299;
        item.fYCCGPart = 0.587;
        item.fYCCBPart = 0.114;
    }
};

inline std::vector<uint32_t> Ids(CScanner &model, uint32_t kind)
{
    uint32_t count = 0;
    const CImageProcess_InitializeParameter *list = nullptr;
    model.GetImageProcessVariable(kind, &count, &list);
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < count; ++i)
        ids.push_back(list[i].dwStageId);
    return ids;
}

template <typename Record>
const Record &RecordOf(CScanner &model, uint32_t kind, uint32_t id)
{
    uint32_t count = 0;
    const CImageProcess_InitializeParameter *list = nullptr;
    model.GetImageProcessVariable(kind, &count, &list);
    for (uint32_t i = 0; i < count; ++i)
        if (list[i].dwStageId == id)
            return *static_cast<const Record *>(list[i].pParameter);
    ADD_FAILURE() << "no stage " << id;
    static const Record none{};
    return none;
}

// Builds a chain from a list and checks it accepts it.
inline void ExpectChainBuilds(CScanner &model, uint32_t kind)
{
    uint32_t count = 0;
    const CImageProcess_InitializeParameter *list = nullptr;
    model.GetImageProcessVariable(kind, &count, &list);
    CImageProcess chain;
    EXPECT_TRUE(chain.Initialize(count, list)) << "error " << chain.GetLastError();
}

using Ids_ = std::vector<uint32_t>;
