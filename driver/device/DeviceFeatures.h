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
    kFeatureCalibration25 = 25,
    kFeatureCalibration26 = 26,
    kFeatureGamma27 = 27,
    kFeatureAppPixelBoundaries = 28, // application-side pixel bounds replace the device's
    kFeatureNvmPerJob = 29,
    kFeatureHalftoneAsGray = 30,
    kFeatureTransferByDepth = 31,
    kFeatureGamma33 = 33,
    kFeatureIoThread34 = 34,
    kFeatureUsbPortTexts = 35,
    kFeatureListed36 = 36, // in lists, tested nowhere
    kFeatureIoThread37 = 37,
    kFeatureDiffusionAsGray = 38,
    kFeatureInquiryRetry = 41,
    kFeatureNoCalibration = 42,
    kFeatureGrayOnly = 43,
    kFeatureJobStart44 = 44,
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
