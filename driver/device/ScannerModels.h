// The model classes of the family. They differ from CScanner in their
// feature lists, a few constants and the rules that rewrite the scan
// request:
//   CTamric   resolutions 200/300/600, grey for halftone-like modes,
//             YCC 4:2:0 in fast mode, simulated continuous scan
//   COskarn   a CTamric with resolutions 300/600 and the IR/UV modes
//   CVelmor   the base rule (the second line: a rule of its own, grey
//             for halftone-like modes); de-multiplexed duplex; CCD type 3
//   CPridal   a CVelmor with its own list
//   CFalk     a CVelmor with its own list (the model of the device table)
// COskarn and CPridal are first-line models only. Each factory returns a
// new object and throws std::bad_alloc when none can be had.
#pragma once

#include "device/Scanner.h"
#include "support/DriverLine.h"

typedef CScanner *(*ModelFactory)();

class CTamric : public CScanner {
public:
    static constexpr uint32_t kTransferSize = 0x40000;
    static constexpr uint32_t kJpegSizeBoundary = 32;
    static constexpr DeviceDuplexMode kDuplexMode = 7;

    static CScanner *Create();

    explicit CTamric(const uint32_t *pFeatureList = TamricLFeatures);
    ~CTamric() override;

    uint32_t GetJPEGSizeBoundary() override;
    void GetDeMuxDuplexInformation(bool *pblDeMux, uint16_t *pwValue) override;
    void InitializeNewScanParameter() override;

    // Transfer size, quality mode, end-of-page style and duplex mode of a
    // new object.
    virtual void InitializeVariables();

protected:
    // The rule's first steps, shared with COskarn: copy the request, clear
    // the cut fields, correct the background lines for every method.
    void StartNewScanParameter();
    // The rule's last step: store the device counts unless the request
    // gave no length (both 0xFFFF).
    void FinishNewScanParameter();
};

#if QTX_DRIVER_LINE == 1
class COskarn : public CTamric {
public:
    static CScanner *Create();

    COskarn();
    ~COskarn() override;

    void GetIRUVImageProcessVariable(uint32_t *pCount,
                                     const CImageProcess_InitializeParameter **ppList) override;
    void InitializeNewScanParameter() override;
    bool InitializeImageVariables(ScannerDeviceState *pItem) override;
    // Its own conversion, with the IR and UV kinds as grey, and the colour
    // background kept as it is read.
    void AddBackgroundFormatSteps(ModelStageList &list, ScannerDeviceState *pItem) override;

protected:
    ModelStageList m_IRUVStages;
};
#endif

class CVelmor : public CScanner {
public:
    static constexpr uint32_t kTransferSize = 0x40000;
    static constexpr uint32_t kFlashRAMCCDType = 3;
    static constexpr uint32_t kEndorserErrorCancelLevel = 1;

    static CScanner *Create();

    explicit CVelmor(const uint32_t *pFeatureList = VelmorFeatures);

    void GetDeMuxDuplexInformation(bool *pblDeMux, uint16_t *pwValue) override;
    uint32_t GetFlashRAMCCDType() override;
    uint32_t GetEndorserErrorCancelLevel() override;
#if QTX_DRIVER_LINE == 2
    void InitializeNewScanParameter() override;
#endif

    void InitializeVariables();
};

#if QTX_DRIVER_LINE == 1
class CPridal : public CVelmor {
public:
    static CScanner *Create();
    CPridal();
};
#endif

class CFalk : public CVelmor {
public:
    static CScanner *Create();
    CFalk();
};
