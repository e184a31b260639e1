// BpCall - one call of the blank-page test, from its entry to its verdict.
//
// The entry fills in the source page, the values derived from it and the
// thresholds, and allocates the point and group tables. The first stage
// adds the working page G: the page reduced to about 50 dpi, w x h bytes
// without gaps between rows, 0 black to 255 white, with the visible
// backing painted white where it could tell it from the paper; beside it
// the levels it found, the route it took and the edge margin the verdict
// keeps clear. The verdict adds its marker and stretched images and the
// values it found. The call owns the tables and the images and releases
// them when it ends or when bpReleaseCall empties it.
#pragma once

#include <cstdint>

// The least working page the stage and the verdict can read: the centre
// profile reads column w / 2 + 20, the border blocks five rows at each
// end, and the verdict keeps a margin of up to 11 clear on every side.
constexpr int32_t kBpLeastWorkingWidth = 41;
constexpr int32_t kBpLeastWorkingHeight = 23;

// Levels of a working page.
constexpr int kBpLevels = 256;

// The point table (BPInfoData) and the group table (BPInfoClass): 3001
// records of seven signed 32-bit words, zero-filled at entry.
constexpr int32_t kBpInfoRecords = 3001;
constexpr int kBpInfoWords = 7;
struct BpInfoRecord {
    int32_t lWord[kBpInfoWords];
};
static_assert(sizeof(BpInfoRecord) == 28, "seven 32-bit words");

// The words of a point record: its group (0 until grouped) and its place
// on the working page.
enum BpPointWord : int { kBpPointGroup = 0, kBpPointX = 1, kBpPointY = 2 };
// The words of a group record (ids from 1; record 0 is never used): its
// point count, the point that opened it and the box of its points.
enum BpGroupWord : int {
    kBpGroupCount = 0,
    kBpGroupSeedX = 1,
    kBpGroupSeedY = 2,
    kBpGroupMinX = 3,
    kBpGroupMinY = 4,
    kBpGroupMaxX = 5,
    kBpGroupMaxY = 6,
};

// At most this many points are recorded, however many are counted.
constexpr int32_t kBpMostRecordedPoints = kBpInfoRecords - 1;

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

// What the verdict found, kept beside the call after its blocks are gone.
struct BpVerdictValues {
    int32_t NumInfo = 0;         // content points counted (0 after the symmetry override)
    int32_t H2[kBpLevels] = {};  // levels of G's interior
    int32_t H2Mode = 0;          // the level whose count first became the largest
    bool bSymmetryTested = false;
    int32_t IsSymmetry = 0;
    int64_t Temp = 0;         // interior pixels far on the ink side of the paper peak
    int32_t SecondCount = 0;  // dark-page route: steps of the stretched page
    int32_t N = 0;            // dark-page route: the larger of the two counts
    int32_t nGroups = 0;
    int32_t InfoDataClassNumMax = 0;  // points of the largest group
    int32_t nLargestGroup = 0;        // its id (0: no group)
};

struct BpCall;
// Releases the tables, G, K and S and empties the call's blocks; safe to
// repeat.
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

    // From the verdict: the marker image K (255 nothing, 0 a recorded
    // point, a group's mark for a grouped one) and, on the dark-page route,
    // the stretched page S (0 or 255), both w x h.
    uint8_t* K = nullptr;
    uint8_t* S = nullptr;
    BpVerdictValues verdict;
};
