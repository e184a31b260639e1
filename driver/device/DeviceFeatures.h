// Device_Features: what a scanner model can do or needs, as ids 1 to 62,
// and the feature list of each model class. A model turns its list into a
// 64-bit map once; CScanner::GetFeature tests it.
#pragma once

#include "kwdriver.h"

#include <cstdint>

enum Device_Features : uint32_t {
    kFeatureYcc150 = 1, // a YCC mode at 150, 200, 300 or 600 dpi vertical
    kFeatureYcc200 = 2,
    kFeatureYcc300 = 3,
    kFeatureYcc600 = 4,
    kFeatureYccAnyResolution = 5,
    kFeatureYccGamma = 6,
    kFeatureYccModes = 7,             // the parameter check takes the YCC modes
    kFeatureBackgroundLines = 8,      // the device's background line count is corrected
    kFeatureListed9 = 9,              // in lists, tested nowhere
    kFeatureCalibratePerWindow = 10,
    kFeatureSimulatedContinuous = 11, // also: no one-inch limit on reads
    kFeaturePageReadOut = 12,
    kFeatureNoBackgroundRead = 13,
    kFeatureRearAsDuplex = 14,
    kFeatureContinuousWindow = 15,
    kFeatureContinuousMatrix = 16,
    kFeatureBackgroundStages = 19,
    kFeatureSimulatedContinuous2 = 20,
    kFeatureMediaCheckPerPage = 21,
    kFeatureR2EndOfPage = 22,
    kFeatureR2EndOfPageByte = 23,
    kFeatureColourCalibrationByFlag = 25,   // unfiltered calibration is colour when its header says so
    kFeatureColourCalibrationByFilter = 26, // calibration without a colour filter is colour
    kFeatureGammaOnEveryChannel = 27, // a grey scan sends its gamma table for all three channels
    kFeatureAppPixelBoundaries = 28, // application-side pixel bounds replace the device's
    kFeatureNvmPerJob = 29,
    kFeatureHalftoneAsGray = 30,
    kFeatureTransferByDepth = 31,
    kFeatureSideMargins = 32, // second line's base rule: a pixel boundary more at each side
    kFeatureInvertedGamma = 33,       // gamma tables go out bit-inverted
    kFeatureForwardMultifeed = 34,    // a multifeed is forwarded to the page end, not raised as a message
    kFeatureUsbPortTexts = 35,
    kFeatureListed36 = 36, // in lists, tested nowhere
    kFeatureDropTailAfterContinuousEnd = 37, // the transfer tail after a continuous page end is dropped
    kFeatureDiffusionAsGray = 38,
    kFeatureInquiryRetry = 41,
    kFeatureNoCalibration = 42,
    kFeatureGrayOnly = 43,
    kFeatureContinuousDuplex = 44,    // continuous duplex scans are read as plain duplex pages
    kFeatureCancelButtonKeepsData = 46, // a read abort with the button byte set counts as read
    kFeatureDeMuxBlockSize = 48,
    kFeatureBackgroundPadding = 59,
    kFeaturePageMode = 60,
    kFeatureReleaseAfterCancel = 61,
    kFeatureIrUv = 62,
};

constexpr uint32_t kFeatureMapBytes = 8; // ids 0 to 63

// The models' lists, each ended by 0.
extern "C" {
KW_API extern const uint32_t TamricLFeatures[];
KW_API extern const uint32_t VelmorFeatures[];
KW_API extern const uint32_t OskarnFeatures[];
KW_API extern const uint32_t PridalFeatures[];
KW_API extern const uint32_t FalkFeatures[];
}
