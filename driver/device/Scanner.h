// CScanner: the base of the scanner model family.
//
// A model object describes one scanner model to the rest of the driver:
// its features, how the application's scan request becomes the request
// the device is told (InitializeNewScanParameter), how much one image read
// moves and how lines and pixels are grouped, and the stage lists the line
// pipeline is built from. It keeps the device's INQUIRY data (265 bytes,
// zero past what the device sent), its NVM record, both scan-parameter
// sets and the hardware image-process records. The scanner item owns one.
//
// Models: CTamric and CVelmor derive from CScanner; COskarn from CTamric;
// CPridal and CFalk from CVelmor (device/ScannerModels.h).
#pragma once

#include "device/DeviceFeatures.h"
#include "device/InquiryLayout.h"
#include "device/ModelStageList.h"
#include "device/ScanParameter.h"
#include "kwdriver.h"
#include "support/KWObj.h"

#include <cstdint>

struct ScannerDeviceState;
struct KW_WindowDataSet_VER2;

// How the device arranges the two sides of a duplex scan: 0 none, 1 to 7
// as READ data type 0xB2 reports it.
using DeviceDuplexMode = uint32_t;
// The last mode where arrangement 7 does not exist; a higher report is
// read as mode 0 there.
constexpr DeviceDuplexMode kLastDuplexModeWithoutArrangement7 = 6;

class CScanner : public KWObj {
public:
    static constexpr uint32_t kDefaultTransferSize = 0x10000;
    static constexpr uint32_t kJpegSizeBoundary = 16;
    // LineNum and Length both this: the request gave no length (the
    // sheet's end decides). CTamric's rule tests the 16-bit marker.
    static constexpr uint32_t kUnknownLength = 0xFFFFFFFF;
    static constexpr uint32_t kUnknownLength16 = 0xFFFF;

    // Kinds of GetImageProcessVariable: 0, 1 the image list; 2, 3 the
    // background list.
    static constexpr uint32_t kImageListFront = 0;
    static constexpr uint32_t kImageListRear = 1;
    static constexpr uint32_t kBackgroundListFront = 2;
    static constexpr uint32_t kBackgroundListRear = 3;

    // Which hardware image-process record: both sides, front, rear.
    static constexpr int kBothSides = 0;
    static constexpr int kFrontSide = 1;
    static constexpr int kRearSide = 2;

    // pFeatureList: ids ended by 0, or none for a model without features.
    explicit CScanner(const uint32_t *pFeatureList = nullptr);
    virtual ~CScanner();
    CScanner(const CScanner &) = delete;
    CScanner &operator=(const CScanner &) = delete;

    // --- Virtual operations, in slot order.
    virtual void GetImageProcessVariable(uint32_t kind, uint32_t *pCount,
                                         const CImageProcess_InitializeParameter **ppList);
    virtual void GetIRUVImageProcessVariable(uint32_t *pCount,
                                             const CImageProcess_InitializeParameter **ppList);
    virtual void SetQualityMode(bool quality);
    virtual uint32_t GetJPEGSizeBoundary();
    // Bytes per image read (see the .cpp for the rule).
    virtual uint32_t GetTransferSize();
    // True when the model's list has the id (1 to 62).
    virtual bool GetFeature(uint32_t featureId) const;
    virtual uint8_t GetQualityMode();
    virtual bool IsR2EOPStyle();
    // Line count granularity of the device ScanMode, at least 1.
    virtual uint32_t GetLineBoundary();
    virtual int32_t GetDuplexMultiFeedStyle();
    virtual void SetDeMuxDuplex(uint16_t value);
    virtual void GetDeMuxDuplexInformation(bool *pblDeMux, uint16_t *pwValue);
    virtual void SetDuplexMode(DeviceDuplexMode mode);
    virtual DeviceDuplexMode GetDuplexMode();
    virtual uint32_t GetFlashRAMCCDType();
    virtual uint32_t GetEndorserErrorCancelLevel();
    virtual void AdjustSendingGammaTable(uint8_t *pTable, uint32_t channel,
                                         const SCANPARAMETER_UNION *pParameters);
    // Rewrites the device scan parameters from the application's.
    virtual void InitializeNewScanParameter();
    // Build the image and the background stage list from the application
    // and the device scan parameters (device/ScannerStageLists.cpp). The
    // item gives the luma weights of the colour conversions.
    virtual bool InitializeImageVariables(ScannerDeviceState *pItem);
    virtual bool InitializeBackgroundVariables(ScannerDeviceState *pItem);
    // The background list's format steps after its scaler: the conversion
    // from the device's kind and depth to the application's, and the
    // colour planes.
    virtual void AddBackgroundFormatSteps(ModelStageList &list, ScannerDeviceState *pItem);

    // --- Non-virtual operations.
    // The job start's step: device parameters, then both stage lists.
    bool TransformScanParameter(ScannerDeviceState *pItem);

    // The SET WINDOW data of the device scan parameters, or of the given
    // ones, with the control id every command block carries.
    void GetWindowDescriptor(ScannerDeviceState *pItem, KW_WindowDataSet_VER2 *pWindow) const;
    void GetWindowDescriptor(ScannerDeviceState *pItem, KW_WindowDataSet_VER2 *pWindow,
                             const SCANPARAMETER_UNION &parameters) const;

    void SetAPScanParameter(const SCANPARAMETER_UNION &parameters);
    void GetAPScanParameter(SCANPARAMETER_UNION *pParameters) const;
    void GetNewScanParameter(SCANPARAMETER_UNION *pParameters) const;

    // index 0 both sides, 1 front, 2 rear.
    void SetAPHWImageProcParm(const HWIMAGEPROCPARAMETER_UNION &record, int index);
    // index 0 front, 1 rear.
    void GetAPHWImageProcParm(HWIMAGEPROCPARAMETER_UNION *pRecord, int index) const;
    bool IsHWImageProcessSet() const { return m_blHWImageProcessSet; }
    void SetHWImageProcessSet(bool set) { m_blHWImageProcessSet = set; }

    // Keeps INQUIRY data of version 2: the smaller of its stated length,
    // available and 265 bytes; the rest of the copy is 0. Another version
    // logs and returns false (the copy stays as it was).
    bool SetInquiryData(const uint8_t *pData, uint32_t available = inquiry::kKeptSize);
    // Copies the 265 kept bytes out.
    void GetInquiryData(uint8_t *pData) const;
    const uint8_t *InquiryData() const { return m_Inquiry; }
    // Bytes of the copy that came from the device.
    uint32_t GetInquiryLength() const { return m_dwInquiryLength; }

    // version 1 keeps an NVMDATA_VER100, version 2 an NVMDATA_VER200.
    bool SetNvmData(const void *pData, uint8_t version);
    // The record of the kept version, none before one was kept.
    void *GetNvmDataPointer();
    uint8_t GetNvmVersion() const { return m_bNvmVersion; }

    // Pixel granularity the device needs (FW side) and the application may
    // ask for (AP side); a device byte of 0 counts as 1.
    static uint32_t GetPixelBoundaryFWSide(const ScannerDeviceState *pItem,
                                           const SCANPARAMETER_UNION &parameters);
    static uint32_t GetPixelBoundaryAPSide(const ScannerDeviceState *pItem,
                                           const SCANPARAMETER_UNION &parameters);

    // Resets everything to the state of a new object with this list.
    void InitObject(const uint32_t *pFeatureList);

    // Device-side results of InitializeNewScanParameter.
    uint32_t DeviceLineCount() const { return m_dwDeviceLineCount; }
    uint32_t DeviceLength() const { return m_dwDeviceLength; }
    uint32_t AddedLines() const { return m_dwAddedLines; }
    bool IsGeometryChanged() const { return m_blGeometryChanged; }

    // Fields the scan engine reads and writes directly for a job.
    struct JobFields {
        uint32_t dwField0;
        uint32_t dwField1;
        uint32_t dwCutLeft;     // pixels cut at the left of each line
        uint32_t dwAddedPixels; // pixels added to the device line, cut at the right
        uint32_t dwCutTop;      // lines cut at the top
        uint32_t dwField5;
    } Job = {};

protected:
    // Steps of the rules that rewrite the scan request, in the order the
    // rules run them (device/NewScanParameter.cpp).
    // Copies the request: no added lines, the request's line count and
    // length; clearCuts also empties the left cut and the added pixels.
    void CopyRequestToDevice(bool clearCuts);
    // A byBackgroundLines of 0 becomes linesWhenZero, one above 100 becomes
    // 100; both are logged. ResetBackgroundLines chooses the first line's
    // count by the mode family.
    void CorrectBackgroundLines(uint8_t linesWhenZero);
    void ResetBackgroundLines();
    // A rear-only feeder scan becomes duplex on a model with feature 14.
    void RearPageAsDuplex();
    // Modes 0 to 4 are scanned at 200, 300 or 600 dpi; true (with the
    // geometry flag) when the resolution changed.
    bool ScanAtFixedResolution();
    // Halftone (feature 30), error diffusion (38) and, with feature 43, line
    // art too are scanned as 8-bit grey; true when one of them was.
    bool RewriteHalftoneLikeAsGrey();
    // A recomputed pixel count. Unless the resolution changed, fewer pixels
    // (or as many, with equalScales) are scaled back by the pipeline and
    // more are cut again at the right.
    void StoreNewPixelCount(uint32_t pixels, bool equalScales);
    // Fast colour is scanned as YCC 4:2:0 where the device has it at this
    // resolution (as the mode, or as Compression 0x0102 with
    // yccAsCompression); mode 6 without YCC becomes RGB24.
    void ResetColourMode(bool yccAsCompression);
    // Features 11 and 20: the longest page the feeder takes.
    void SimulateContinuousScan();
    void RoundLineCountToBoundary();
    void MakeYccCountsEven();
    void MakeLineCountEven();
    void MakeBackgroundLinesEven();
    // LineNum and Length take the device counts unless both hold the marker.
    void StoreDeviceCounts(uint32_t unknownMarker);
#if QTX_DRIVER_LINE == 2
    // The rule of CVelmor; CTamric's adds the fixed resolutions. Only the
    // second line's request rules (variant/device/NewScanParameter.cpp)
    // define it.
    void RewriteByVelmorRule(bool fixedResolutions);
#endif
    // True when the model has a YCC mode at the device's vertical resolution.
    bool HasYccSupport() const;
    // Stage-list steps shared by the models (device/ScannerStageLists.cpp).
    // The scaler to the application's size; the device ScanMode and depth
    // state the pixel depth of the scaled data.
    void AddScaler(ModelStageList &list, uint32_t srcWidth, bool byRate, uint32_t scanMode,
                   uint8_t bitsPerPixel) const;
    void AddGreyStep(ModelStageList &list, uint32_t appMode, bool countPatterns) const;
    void AddModifyWidth(ModelStageList &list) const;
    void AddBackgroundScaler(ModelStageList &list, const ScannerDeviceState *pItem) const;
    // The background raster's width in device pixels.
    uint32_t BackgroundRasterWidth(const ScannerDeviceState *pItem) const;
    // The built-in halftone matrix for a DitherIndex; false when the model
    // offers fewer patterns and countPatterns asks to check.
    bool HalftoneTableIndex(uint8_t ditherIndex, bool countPatterns, uint8_t *pIndex) const;

    uint8_t m_Inquiry[inquiry::kKeptSize] = {};
    uint32_t m_dwInquiryLength = 0;
    uint8_t m_bNvmVersion = 0;
    NVMDATA_VER100 m_NvmV1 = {};
    NVMDATA_VER200 m_NvmV2 = {};
    SCANPARAMETER_UNION m_APScanParameter = {};
    SCANPARAMETER_UNION m_NewScanParameter = {};
    bool m_blHWImageProcessSet = false;
    HWIMAGEPROCPARAMETER_UNION m_HWImageProcParm[2] = {}; // front, rear
    uint8_t m_bQualityMode = 1;
    uint8_t m_bR2EOPStyle = 0;
    uint32_t m_dwTransferSize = kDefaultTransferSize;
    uint32_t m_dwDeviceLineCount = 0;
    uint32_t m_dwDeviceLength = 0;
    uint32_t m_dwAddedLines = 0;
    bool m_blGeometryChanged = false;
    DeviceDuplexMode m_DuplexMode = 0;
    uint16_t m_wDeMuxDuplex = 0;
    int32_t m_lDuplexMultiFeedStyle = 0;
    ModelStageList m_ImageStages;
    ModelStageList m_BackgroundStages;
    uint8_t *m_pFeatureMap = nullptr; // kFeatureMapBytes, or none
};
