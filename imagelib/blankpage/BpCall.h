// BpCall - one call of the blank-page test, from its entry to its verdict.
//
// The entry fills in the source page, the values derived from it and the
// thresholds, and allocates the point and group tables. The first stage
// adds the working page G: the page reduced to about 50 dpi, w x h bytes
// without gaps between rows, 0 black to 255 white, with the visible
// backing painted white where it could tell it from the paper; beside it
// the levels it found, the route it took and the edge margin the verdict
// keeps clear. The call owns the tables and G and releases them when it
// ends or when bpReleaseCall empties it.
#pragma once

#include <cstdint>

// The least working page the stage and the verdict can read: the centre
// profile reads column w / 2 + 20, the border blocks five rows at each
// end, and the verdict keeps a margin of up to 11 clear on every side.
constexpr int32_t kBpLeastWorkingWidth = 41;
constexpr int32_t kBpLeastWorkingHeight = 23;

// The point table (BPInfoData) and the group table (BPInfoClass): 3001
// records of seven signed 32-bit words, zero-filled at entry.
constexpr int32_t kBpInfoRecords = 3001;
constexpr int kBpInfoWords = 7;
struct BpInfoRecord {
    int32_t lWord[kBpInfoWords];
};
static_assert(sizeof(BpInfoRecord) == 28, "seven 32-bit words");

// The page as the caller hands it over. Grey rows are exactly width bytes
// and colour rows 3 x width bytes (R, G, B); only 1-bit pages use the
// bytes per line. A 1-bit page has a clear bit black.
struct BpSourcePage {
    const uint8_t* pSrc = nullptr;
    int32_t lBytesPerLine = 0;
    int32_t lWidth = 0;
    int32_t lHeight = 0;
    int32_t lXRes = 0;  // the resolution argument: sets the reduction
    uint8_t bits = 0;   // 1, 8 or 24
    double thr = 0.0;   // the caller's blank threshold
    // From the page record: InImage.XRes (the millimetre distances) and
    // InImage.BackgroundColor (128 or more: a light backing).
    uint16_t wXRes = 0;
    uint8_t BackgroundColor = 0;
};

inline bool bpLightBacking(uint8_t BackgroundColor)
{
    return BackgroundColor >= 128;
}

// What a content point and its group must reach in the verdict.
struct BpThresholds {
    int32_t LevelTH = 0;       // least level step of a content point
    int32_t TransitionTH = 0;  // least step of a counted transition
    double AreaTH = 0.0;       // least content area, full-resolution pixels
    int32_t DensityTH = 0;     // least content density, percent
};

// Distances at the page's resolution and the reduction.
struct BpDerived {
    int32_t MinWidth = 0;     // pixels a millimetre
    int32_t Width10mm = 0;    // 10 mm in pixels
    int32_t Width5mm = 0;     // 5 mm in pixels
    int32_t scale = 0;        // reduction factor, xRes / 50
    int32_t new_width1 = 0;   // planned reduced size: width / scale
    int32_t new_height1 = 0;  // and height / scale
    int32_t W_dif8 = 0;       // new_width1 >> 4
    int32_t H_dif8 = 0;       // new_height1 >> 4
};

// How the first stage told paper from backing.
enum class BpRoute : uint8_t {
    NoPeak,         // no peak, or three and more: nothing painted, margin 6
    BorderBlocks,   // one peak: the margin from the border blocks
    SpikeSplit,     // one peak and a spike: backing at the spike, then the blocks
    CentreProfile,  // two peaks, or an extreme page: the centre rows decide
};

// The levels of the working page's histogram, as the stage leaves them.
struct BpLevels {
    int32_t NumberOfExtreme = 0;  // pixels at 0..2 and 240..255
    int32_t NumOfPeak = 0;
    int32_t FirstPeakLevel = 0;
    int32_t FirstPeakNum = 0;
    int32_t SecondPeakLevel = 0;
    int32_t SecondPeakNum = 0;
    int32_t ValleyLevel = 0;
    int32_t SpikeLevel = 255;  // 255: no spike
    int32_t nMaxHistValue = 0;
    int32_t nMaxHistIndex = 0;  // the verdict's reference level
    int32_t PaperLevel = 0;
    int32_t BackLevel = 0;
};

struct BpCall;
// Releases the tables and G and empties the call's blocks; safe to repeat.
void bpReleaseCall(BpCall* pCall);

struct BpCall {
    BpCall() = default;
    ~BpCall() { bpReleaseCall(this); }
    BpCall(const BpCall&) = delete;
    BpCall& operator=(const BpCall&) = delete;

    // From the entry.
    BpSourcePage source;
    BpDerived derived;
    BpThresholds thresholds;
    int32_t lStartTime = 0;  // milliseconds, read only while logging
    BpInfoRecord* BPInfoData = nullptr;
    BpInfoRecord* BPInfoClass = nullptr;

    // From the first stage.
    uint8_t* G = nullptr;
    int32_t w = 0;
    int32_t h = 0;  // the reduction's height, less a trimmed bottom band
    bool bExtreme = false;
    BpRoute route = BpRoute::NoPeak;
    bool bBackingFilled = false;  // the mask was built and the fill ran
    BpLevels levels;
    int32_t EdgeMargin = 6;
};
