// CropEngineSeam - the crop engine's front, its carrier-sheet twin and their
// readers as the strip crop calls (DeskewCropCont, GetDeskewCropContImage
// and the whole-page calls built on them) reach them.
//
//   LFCropEngineCalls   one table of the calls, in the fronts' own signatures
//   kLFCropEngine       the table bound to the engine
//   g_lfCropEngine      the table the interface calls through; starts as
//                       kLFCropEngine
//
// The table is a seam in the manner of g_lfResetModules: a test replaces
// entries to record the arguments the interface passes and to script the
// engine's answers, then puts kLFCropEngine back. The busy mark (run/stop)
// stays bound to the engine in such tests, so a waiting caller still waits.
#pragma once

#include "crop/Crop.h"

struct LFCropEngineCalls {
    void (*run)();                                       // cdcRun: takes the busy mark
    void (*stop)();                                      // cdcStop
    int (*pageMode)(int flag);                           // cdcPageMode: one-shot page mode
    int (*switchBgMode)(int flag);                       // cdcSwitchBgMode: one-shot switch
    void (*resetCDC)();                                  // cdcResetCDC
    int (*resetM2S)();                                   // m2sResetM2S
    decltype(&cdcCropDeskewCont) cropDeskewCont;         // plain analysis
    decltype(&cdcReadImage) readImage;                   // plain output
    int (*setCarrierSheetType)(int set, unsigned type);  // m2sSetCarrierSheetType
    int (*isCarrierSheet)();                             // m2sIsCarrierSheet
    decltype(&m2sCarrierSheet) carrierSheet;             // carrier-sheet analysis
    decltype(&m2sCSReadImage) csReadImage;               // one side's output
    decltype(&m2sCSReadMergedImage) csReadMergedImage;   // merged sheet's output
};

extern const LFCropEngineCalls kLFCropEngine;
extern LFCropEngineCalls g_lfCropEngine;
