// A scanner item for engine tests without USB: a scripted command object,
// a model whose features, scan parameters and INQUIRY data the test sets,
// and a gamma store of identity ramps.
#pragma once

#include "FakeModel.h"
#include "ScriptedIo.h"
#include "device/InquiryLayout.h"
#include "device/ScanParameter.h"
#include "device/Scanner.h"
#include "engine/Background.h"
#include "engine/HostImageSend.h"
#include "engine/ScannerItem.h"
#include "support/ByteOrder.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

// INQUIRY data of version 2 with the given bytes set.
inline std::vector<uint8_t> TestInquiry(std::initializer_list<std::pair<uint32_t, uint8_t>> bytes = {})
{
    std::vector<uint8_t> data(inquiry::kKeptSize, 0);
    data[inquiry::kVersion] = 2;
    PutDeviceWORD(&data[inquiry::kLength], inquiry::kKeptSize);
    for (const auto &b : bytes)
        data[b.first] = b.second;
    return data;
}

// A scan request of pixels x lines.
inline SCANPARAMETER_UNION TestRequest(uint32_t scanMode, uint8_t bits, uint32_t pixels, uint32_t lines,
                                       uint16_t method, uint16_t resolution = 300)
{
    SCANPARAMETER_UNION u = {};
    SCANPARAMETER_VER200 &p = u.Ver200;
    p.Version = 200;
    p.Size = 116;
    p.BaseRes = 300;
    p.XRes = resolution;
    p.YRes = resolution;
    p.PixelNum = pixels;
    p.LineNum = lines;
    p.ScanMode = scanMode;
    p.BitsPerPixel = bits;
    p.BytesPerLine = pixels * bits / 8;
    p.ScanMethod = method;
    return u;
}

class EngineTestItem {
public:
    static constexpr uint32_t kGammaEntries = 256;

    ScriptedIo *io;
    FakeModel *model;
    CScannerManagerScannerItem item;

    EngineTestItem() : io(new ScriptedIo), model(new FakeModel)
    {
        // The model answers what the test says, never from the parameters:
        // one 64 KiB transfer, lines of any count, no stage lists and no
        // duplex arrangement until the test gives them.
        model->transferSize = 0x10000;
        model->lineBoundary = 1;
        model->imageList.emplace();
        model->backgroundList.emplace();
        model->duplexMode = 0;
        item.pIoObject = io;
        item.pScanner = model;
        // Two heads of four identity tables.
        item.wGammaHeadSize = 4 * kGammaEntries;
        item.pGammaStore = new uint8_t[2 * item.wGammaHeadSize];
        for (uint32_t t = 0; t < 8; ++t)
            for (uint32_t i = 0; i < kGammaEntries; ++i)
                item.pGammaStore[t * kGammaEntries + i] = static_cast<uint8_t>(i);
        model->SetInquiryData(TestInquiry().data());
    }
    ~EngineTestItem()
    {
        // The buffers a job may leave behind, then the test's own.
        DoClearBackground(&item);
        FreeSendBuffer(item);
        delete[] item.pGammaStore;
        delete io;
        delete model;
    }
    EngineTestItem(const EngineTestItem &) = delete;
    EngineTestItem &operator=(const EngineTestItem &) = delete;

    uint8_t *GammaTable(uint32_t table) { return item.pGammaStore + table * kGammaEntries; }
};
