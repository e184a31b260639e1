// PhotoGray - the photo grey units' own declarations: the measuring state,
// the histogram helpers, the analysis helpers and the work-image
// resampling. Everything here is internal to the colour module
// (namespace photogray); PhotoGray itself is offered by colour/Colour.h.
//
// Conventions: the work image is packed 8-bit grey, w x h bytes; `nr` is
// the 256-bin histogram of its levels 1..254 (smoothed), `table` the tone
// table applied to the picture (index input level, value output level).
#pragma once

#include <cstddef>
#include <cstdint>

namespace photogray {

// Log levels of the photo grey units (no interface mark).
enum : uint32_t {
    kLvOut = 2,         // PhotoGray's out lines
    kLvEntry = 3,       // entry and exit of the helpers
    kLvInnerEntry = 4,  // entry and exit of CheckEdge and the resamplers
    kLvSet = 6,
    kLvSample = 7,
    kLvCase = 8,  // the case reached and the level values
    kLvValues = 9,
    kLvDetail = 10
};

// Every log line of the units goes to the default log behind this prefix.
constexpr const char* kLogPrefix = "   ";

// Unit names carried in the "[%s:%d]" pair.
constexpr const char* kUnitGrayQuality = "PGgray_quality";
constexpr const char* kUnitInitial = "PGInitial";
constexpr const char* kUnitAutoLevel = "PGauto_level";
constexpr const char* kUnitHighlightUp = "PGhighlight_up";
constexpr const char* kUnitMarkOnIt = "PGMarkOnIt";
constexpr const char* kUnitCheckEdge = "PGCheckEdge";
constexpr const char* kUnitCheckWord = "PGCheckWord";
constexpr const char* kUnitCutCorner = "PGCutCorner";
constexpr const char* kUnitCutCornerBlack = "PGCutCornerBlack";
constexpr const char* kUnitReduceEnlarge = "PGReduceEnlarge";

constexpr int kLevels = 256;

// The level values that `Initial` measures; they carry over from one
// measurement to the next within one PhotoGray call.
struct Levels {
    uint8_t top = 0;              // most frequent level
    uint8_t top_highlight = 255;  // most frequent level above 128
    uint8_t LevelBeg = 255;
    uint8_t LevelEnd = 0;
    uint8_t OriTop = 0;
    uint8_t OriTopHigh = 0;
};

// Everything the case analysis works on.
struct State {
    uint8_t table[kLevels];
    uint32_t nr[kLevels];
    Levels levels;
    int32_t insert_h = 0;  // uniform bottom rows of the work image
    int32_t MarkLow = 0;
    int32_t MarkTop = 0;
    int32_t WhiteMark = 0;
    uint8_t* work = nullptr;  // the work image, new_w x new_h
    uint32_t new_w = 0;
    uint32_t new_h = 0;
    uint8_t* picture = nullptr;  // the caller's picture, mapped by apply
    uint64_t size = 0;           // its pixel count
    int32_t displacement = 0;
    int32_t resolution_option = 0;
    // The ends of a fallback's out and time lines, which differ by the case
    // that ran out of memory.
    const char* fallbackOutEnd = " \n";
    const char* fallbackTimeEnd = " \n";
    uint32_t new_size() const { return new_w * new_h; }
};

// The work size of a width x height picture. times > 0 reduces by times,
// times < 0 enlarges by -times.
struct WorkSize {
    uint32_t new_w;
    uint32_t new_h;
    int32_t times;
    int32_t resolution_option;  // -1 when a side is below 1000
};
WorkSize ChooseWorkSize(uint32_t width, uint32_t height);
// trunc(ln(max(1, width / 1000)) / 0.301): the auto-level margin step.
int32_t Displacement(uint32_t width);

// ---- Measuring and histogram helpers ----

// Measures the work image: option 0 first prepares it in place (inserted
// bottom rows, border bands, white bands). Sets `table` to identity and
// recomputes `nr` and the level values. False when CheckEdge could not
// get its profiles (only with option 0); nothing is measured then.
bool Initial(State& s, int32_t option);
void ScaleSum(const uint32_t nr[kLevels], uint32_t* dark, uint32_t* total);
void FindMax(const uint32_t nr[kLevels], uint8_t* top, uint8_t* top_highlight);
// dst[i] = table[src[i]] for i < size; work, new_size and flag only logged.
void FinalColor(uint8_t* dst, const uint8_t* src, const uint8_t* work, const uint8_t table[kLevels],
                uint64_t size, uint32_t new_size, int32_t flag);

// ---- Case analysis ----

enum class Case {
    A1,
    A21,
    A22,
    B1,
    B21,
    B221a,
    B221b,
    B222A,
    B222B,
    C1,
    C2,
    C3,
    C4,
    C5,
    Fallback  // CheckWord ran out of memory; the picture is unchanged
};
const char* CaseName(Case c);
// Classifies the measured histogram and maps s.picture through the tone
// tables of the case reached.
Case AnalyseCases(State& s);

// ---- Analysis helpers ----

// Slope class of a histogram level (highlight_up, MarkOnIt).
enum SlopeClass : int8_t { kFlat = 0, kRising = 1, kFalling = -1, kPeak = 2, kValley = -2 };

void auto_level(uint32_t size, uint8_t table[kLevels], uint32_t nr[kLevels], uint8_t OriTop,
                uint8_t OriTopHigh, uint8_t top, uint8_t top_highlight, int32_t option,
                int32_t displacement);
void highlight_up(uint8_t table[kLevels], uint32_t nr[kLevels], int32_t v, uint8_t option);
int32_t MarkOnIt(const uint32_t nr[kLevels], int32_t* MarkLow, int32_t* MarkTop, int32_t* WhiteMark,
                 uint8_t top_highlight, uint8_t top);

struct EdgeBands {
    int32_t top = 0;  // band counts of the four sides
    int32_t down = 0;
    int32_t left = 0;
    int32_t right = 0;
    uint8_t MainColor = 0;
    uint8_t MarkedColor = 0;
};
// Needs h and w of at least 4. False when the profile block cannot be
// allocated (bands untouched).
bool CheckEdge(const uint8_t* work, uint32_t h, uint32_t w, EdgeBands* bands);
// -1 low memory, 0 no text-like content, 1 text-like content.
int32_t CheckWord(const uint8_t* work, uint32_t w, uint32_t h, int32_t insert_h, uint8_t v,
                  int32_t option);

// Corner record: height and width of the top-left, top-right, bottom-left
// and bottom-right regions, in that order.
enum { kCornerRecordSize = 8 };
int32_t CutCorner(const uint8_t* image, uint32_t record[kCornerRecordSize], uint32_t h, uint32_t w);
int32_t CutCornerBlack(const uint8_t* image, uint32_t record[kCornerRecordSize], uint32_t h,
                       uint32_t w);

// ---- Resampling ----

struct ReduceEnlargeArgs {
    const uint8_t* source;
    uint8_t* destination;
    uint32_t width;
    uint32_t height;
    uint32_t new_w;
    uint32_t new_h;
    int32_t times;
};
// Fills destination with new_w x new_h bytes: replication by -times when
// times < 0, else ShrinkingOri with steps height / new_h and width / new_w
// (new_w and new_h not 0).
int32_t ReduceEnlarge(ReduceEnlargeArgs args);
// Every x-th row and y-th column of a packed 8- or 24-bit image, interior
// points smoothed; writes height / x rows of width / y pixels.
void ShrinkingOri(const uint8_t* source, uint8_t* destination, int32_t bits, uint32_t width,
                  uint32_t height, uint32_t* rows, uint32_t* cols, uint32_t x, uint32_t y,
                  int32_t reserve);

}  // namespace photogray
