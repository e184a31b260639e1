// FakeModel: the scanner model of the driver tests.
//
// Every answer a test leaves unset is the base model's (CScanner); a
// setting the test gives replaces that answer. The features are those of
// the list given at construction and those the test adds.
#pragma once

#include "device/ScanParameter.h"
#include "device/Scanner.h"
#include "pipeline/ImageProcess.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <utility>
#include <vector>

// The device parameters a test gives in place of the model's rule: the
// request copied, then rewritten. Declared outside FakeModel: inside it,
// std::optional would ask whether it can be made before its member
// initializers are complete, and clang answers no.
struct FakeDeviceRule {
    std::function<void(SCANPARAMETER_VER200&)> rewrite;
    bool geometryChanged = false;
    uint32_t deviceLineCount = 0;  // 0: the rewritten LineNum
    uint32_t addedLines = 0;
};

class FakeModel : public CScanner {
public:
    using DeviceRule = FakeDeviceRule;

    explicit FakeModel(const uint32_t* featureList = nullptr) : CScanner(featureList) {}
    ~FakeModel() override
    {
        if (destroyed)
            ++*destroyed;
    }

    std::set<uint32_t> features;
    // Unset: the arrangement the job start read from the device.
    std::optional<DeviceDuplexMode> duplexMode;
    // The block GetDeMuxDuplexInformation answers, never interleaved in
    // lines (the base model answers no interleave, 0).
    uint16_t demuxBlock = 0;
    // Every real model answers style 0.
    int32_t multiFeedStyle = 0;
    std::optional<uint32_t> transferSize;
    std::optional<uint32_t> lineBoundary;
    // Stage lists in place of those the model builds from the parameters.
    std::optional<std::vector<CImageProcess_InitializeParameter>> imageList, backgroundList;
    std::optional<DeviceRule> deviceRule;
    // Every gamma table given to AdjustSendingGammaTable, by channel.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> adjustedTables;
    // Counted up when the model is deleted, for a test that its owner
    // deletes it.
    int* destroyed = nullptr;

    bool GetFeature(uint32_t id) const override
    {
        return features.count(id) != 0 || CScanner::GetFeature(id);
    }
    DeviceDuplexMode GetDuplexMode() override
    {
        return duplexMode ? *duplexMode : CScanner::GetDuplexMode();
    }
    void GetDeMuxDuplexInformation(bool* pblDeMux, uint16_t* pwValue) override
    {
        *pblDeMux = false;
        *pwValue = demuxBlock;
    }
    int32_t GetDuplexMultiFeedStyle() override { return multiFeedStyle; }
    uint32_t GetTransferSize() override
    {
        return transferSize ? *transferSize : CScanner::GetTransferSize();
    }
    uint32_t GetLineBoundary() override
    {
        return lineBoundary ? *lineBoundary : CScanner::GetLineBoundary();
    }
    void GetImageProcessVariable(uint32_t kind, uint32_t* pCount,
                                 const CImageProcess_InitializeParameter** ppList) override
    {
        const auto& given = kind <= kImageListRear ? imageList : backgroundList;
        if (!given) {
            CScanner::GetImageProcessVariable(kind, pCount, ppList);
            return;
        }
        *pCount = static_cast<uint32_t>(given->size());
        *ppList = given->empty() ? nullptr : given->data();
    }
    void AdjustSendingGammaTable(uint8_t* pTable, uint32_t channel,
                                 const SCANPARAMETER_UNION* pParameters) override
    {
        adjustedTables.emplace_back(channel, std::vector<uint8_t>(pTable, pTable + 256));
        CScanner::AdjustSendingGammaTable(pTable, channel, pParameters);
    }
    void InitializeNewScanParameter() override
    {
        if (!deviceRule) {
            CScanner::InitializeNewScanParameter();
            return;
        }
        m_NewScanParameter = m_APScanParameter;
        if (deviceRule->rewrite)
            deviceRule->rewrite(m_NewScanParameter.Ver200);
        m_blGeometryChanged = deviceRule->geometryChanged;
        m_dwDeviceLineCount = deviceRule->deviceLineCount ? deviceRule->deviceLineCount
                                                          : m_NewScanParameter.Ver200.LineNum;
        m_dwAddedLines = deviceRule->addedLines;
    }

    // Both parameter sets; the device set as given (no model rule).
    void SetParameters(const SCANPARAMETER_UNION& app, const SCANPARAMETER_UNION& device)
    {
        m_APScanParameter = app;
        m_NewScanParameter = device;
    }
    void SetParameters(const SCANPARAMETER_UNION& both) { SetParameters(both, both); }
    // The request's CtrlMode alone.
    void SetCtrlMode(uint16_t ctrlMode) { m_APScanParameter.Ver200.CtrlMode = ctrlMode; }
};
