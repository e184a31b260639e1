// BgpRecords - the records background processing passes between its steps.
//
//   BGPSettings    the settings an entry fills (every field zero first) and
//                  hands to its pipeline
//   BGPCOIRecord   one dominant colour found by the detection
//   kBgpRecordArraySize   the length of a detection's record array
//
// Both stay inside the module: plain int32_t words (bytes where a setting
// is a byte), no fixed layout.
#pragma once

#include <cstdint>

struct BGPSettings {
    // Background processing: 0 smooth, 1 remove. Colour detection: its mode
    // + 3, so 3 to 8 (the colour family of the candidates).
    int32_t lMode;
    int32_t lDoRemoveAll;          // removal: replace every background colour (0 or 1)
    int32_t lDisableHatchRemoval;  // 1: the 150-dpi reduction samples single pixels
    // 0 quality (foreground by binarisation), 1 fast (fixed threshold), 2 fast
    // with the threshold detected from the page.
    int32_t lPerformanceMode;
    uint8_t byThreshold;  // gray threshold of the fast foreground modes
    int32_t lPadWithBG;   // with lDoRemoveAll: fill with the dominant background colour
    int32_t lFillR;       // fill colour, 0..255
    int32_t lFillG;
    int32_t lFillB;
    int32_t lRegionSize100In2;        // smallest background region, hundredths of a square inch
    uint8_t byForegroundSensitivity;  // 0..20
    uint8_t byBackgroundSensitivity;  // 0..20
    int32_t lColorDetectRange;        // channel-difference range of the colour families
    int32_t lErosionIterations;       // erosion passes over the foreground mask
};

// The types of a colour (lType).
constexpr int32_t kBgpUnclassified = 0;
constexpr int32_t kBgpChromatic = 1;
constexpr int32_t kBgpNeutral = 2;

// A colour's centre and box in LCC: lower bounds centre - lower extent (at
// least 0), upper bounds centre + upper extent + 1 (at most 256), so a
// value v lies in the box when min <= v < max.
struct BGPCOIRecord {
    int32_t lValid;        // 1 for a detected colour
    int32_t lLabel;        // the colour's number k: its value in the label mask
    int32_t lGroup;        // k, or the group of the earlier colour it joined
    int32_t lType;         // kBgpUnclassified, kBgpChromatic or kBgpNeutral
    int32_t lAreaPercent;  // marked samples x 100 / candidates (9999 when none)
    int32_t lHueRatio;     // 100 x C1 / C2 of the centre (9999 when C2 is 0)
    int32_t lR;            // the centre in RGB, each 0..255
    int32_t lG;
    int32_t lB;
    int32_t lL;  // the centre in LCC
    int32_t lC1;
    int32_t lC2;
    int32_t lLMin;  // lower bounds
    int32_t lC1Min;
    int32_t lC2Min;
    int32_t lLMax;  // upper bounds
    int32_t lC1Max;
    int32_t lC2Max;
};

// The most colours a detection is asked for: labels 1..16 in a label mask.
constexpr int32_t kBgpMaxColours = 16;
// A detection's records sit at positions 1 .. colour limit; position 0
// holds nothing. The colour after the limit is written at colour limit + 1
// before the detection decides whether it joins an earlier colour or is
// undone, so the array holds kBgpMaxColours + 2 records.
constexpr int32_t kBgpRecordArraySize = kBgpMaxColours + 2;
