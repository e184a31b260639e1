// CropEngineSeam - the crop engine's calls bound into the interface's table.
#include "interface/CropEngineSeam.h"

// constexpr, so that g_lfCropEngine is bound before any dynamic start-up.
constexpr LFCropEngineCalls kLFCropEngine = {
    cdcRun,
    cdcStop,
    cdcPageMode,
    cdcSwitchBgMode,
    cdcResetCDC,
    m2sResetM2S,
    cdcCropDeskewCont,
    cdcReadImage,
    m2sSetCarrierSheetType,
    m2sIsCarrierSheet,
    m2sCarrierSheet,
    m2sCSReadImage,
    m2sCSReadMergedImage,
};

LFCropEngineCalls g_lfCropEngine = kLFCropEngine;
