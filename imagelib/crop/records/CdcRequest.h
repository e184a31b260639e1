// CdcRequest - what one analysis call asks of the crop engine: the request
// records CDCParameters and CDCSideParameters and the flag word, and the
// one place where the fronts build them from their arguments.
//
//   cdcSwitchFlags        the flag word's bits of the single switches
//   cdcRequestParameters  CDCParameters: identity, settings and flag word
//   cdcSetOutputs         its padding, fill colour and extra crops
//   cdcSideRequest        CDCSideParameters: the side and its shadows
//
// Both records are built zero-filled on the caller's stack and only read by
// the analysis. Lengths are in resolution units: lResolutionUnit of them
// make one inch.
#pragma once

#include <cstdint>

// Bits of CDCParameters::nFlags; bits not listed are never set.
enum CDCFlag : uint32_t {
    CDC_FLAG_CROP = 0x1,                  // DoCrop
    CDC_FLAG_DESKEW = 0x2,                // DoDeskew
    CDC_FLAG_KEEP_SHADOW = 0x4,           // DoKeepShadow
    CDC_FLAG_SWITCH_BACKGROUND = 0x8,     // DoSwitchBackground
    CDC_FLAG_PAGE_MODE = 0x10,            // IsPageMode: a whole page, nothing carried
    CDC_FLAG_USE_BACKGROUND_LUM = 0x20,   // DoUseBackgroundLum
    CDC_FLAG_USE_BACKGROUND_CHR = 0x40,   // DoUseBackgroundChr
    CDC_FLAG_NO_OUTPUT = 0x80,            // IsNoOutput
    CDC_FLAG_DESKEW_REFER_FRONT = 0x100,  // DoDeskewReferFront: the rear takes the front's angle
    CDC_FLAG_CARRIER_SHEET = 0x200,       // a carrier sheet is expected
    CDC_FLAG_MERGE = 0x400,               // merge front and rear into one image
    CDC_FLAG_VERTICAL_MERGE = 0x800,      // the sides one above the other
    CDC_FLAG_A5_SHEET = 0x2000,           // the A5 kind of carrier sheet
    CDC_FLAG_FILL_BAD_PIXELS = 0x4000,    // DoFillBadPixels
    CDC_FLAG_ERODE_DARK_BORDER = 0x8000,  // DoErodeDarkBorder: only with crop and deskew
    CDC_FLAG_CROP_REFER_FRONT = 0x10000,  // DoCropReferFront: the rear's size follows the front
    CDC_FLAG_MERGE_ONLY_ON_SHEET =
        0x20000,  // with CDC_FLAG_MERGE: no merge without a carrier sheet
    CDC_FLAG_NO_SIDE_RECOGNITION = 0x40000,  // do not recognise which side is the front
    CDC_FLAG_SIDE_INVERT = 0x80000           // with the above: the sides are swapped
};

struct CDCParameters {
    uint16_t wVID;  // USB vendor id: with wPID it selects the per-device rules
    uint16_t wPID;
    int32_t nDoInternalSettings;  // 1: no product settings, the engine's own device defaults
    int32_t nIsFirstDoc;          // 1: learn the side's background and state afresh
    uint32_t nFlags;              // CDCFlag bits
    int32_t lResolutionUnit;      // units per inch, at least 1
    int32_t lEOPGapUnits;         // end-of-page gap; below 1 means 0.04 inch
    int32_t nDoSetPaddedColor;    // padding mode 0, 1 or 2
    int32_t byFillR;              // padding colour, low byte used
    int32_t byFillG;
    int32_t byFillB;
    int32_t nGetRotateAngle;    // two-side merge only: turn the merged rear by 180
    int32_t lOrientationAngle;  // degrees, any integer (cdcReduceOrientation)
    int32_t lExtraCrop_Top;     // positive moves the found border outward
    int32_t lExtraCrop_Left;
    int32_t lExtraCrop_Right;
    int32_t lExtraCrop_Bottom;
    int32_t nDoRoughCrop;       // for the per-device rules; 0 from every builder
    int32_t nDoRoughCropForCS;  // set by the carrier-sheet analysis in its own copy
};

struct CDCSideParameters {
    int32_t nIsRearSide;  // 1 the rear; any other value the front
    int32_t lShadow_Top;  // shadow margin kept outside the border, resolution units
    int32_t lShadow_Left;
    int32_t lShadow_Right;
    int32_t lShadow_Bottom;
};

// The switches of a request that each have a bit of their own in the flag
// word; non-zero is on. A front ors a one-shot mode into its switch.
struct CdcSwitches {
    int crop = 0, cropReferFront = 0, deskew = 0, deskewReferFront = 0, keepShadow = 0;
    int switchBackground = 0, fillBadPixels = 0, erodeDarkBorder = 0, pageMode = 0;
    int useBackgroundLum = 0, useBackgroundChr = 0, a5Sheet = 0;
};

uint32_t cdcSwitchFlags(const CdcSwitches& switches);

// A zero-filled request with the identity, the flag word and the analysis
// settings; internalSettings and firstDoc count as 1 for any non-zero
// value. The outputs are set by cdcSetOutputs.
CDCParameters cdcRequestParameters(uint16_t vid, uint16_t pid, int internalSettings, int firstDoc,
                                   uint32_t flags, int resolutionUnit, int eopGapUnits,
                                   int orientationAngle);

// Padding mode, fill colour (low byte each) and the four extra crops, in
// the order top, bottom, left, right.
void cdcSetOutputs(CDCParameters* params, int paddedColor, int fillR, int fillG, int fillB, int top,
                   int bottom, int left, int right);

// The side (rear for any non-zero value) and its shadows, in the order
// top, bottom, left, right.
CDCSideParameters cdcSideRequest(int rear, int top, int bottom, int left, int right);
