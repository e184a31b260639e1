// BplMeasures - the legacy blank-page detector's measures (module own).
//
//   crop, crop2D        narrow the working area (istr..jend) to the page
//                       lying on a black border, from sampled row and
//                       column profiles; 1 done, 2 out of memory
//   DoG4Coding          bits a two-dimensional fax coding of the working
//                       area would take: 1 below the reference (blank),
//                       0 not blank, 2 out of memory
//   statistics          block binarisation and a run bit count of a grey
//                       page: 1 blank, 0 not blank, 2 out of memory
//   get_bit             one bit of a byte
//
// The working area and the background level are the exported globals of
// BplBlankPage.h. Log lines carry the unit's name, "[BPcrop:<line>] ...".
#pragma once

#include "frame/debug.h"

#include <cstdint>

// Log levels of the legacy detector.
constexpr uint32_t kBplExitLevel = 2;       // entry and exit lines
constexpr uint32_t kBplParameterLevel = 5;  // arguments
constexpr uint32_t kBplDecisionLevel = 8;   // found bounds, verdicts
constexpr uint32_t kBplCountLevel = 9;      // bit counts

#define BPL_LOG(level, unit, fmt, ...)                                                             \
    MDBG((level), "", nullptr, fmt, (unit), __LINE__, ##__VA_ARGS__)

int32_t crop(const unsigned char* input, uint32_t w, uint32_t h, int32_t resolution, int16_t mode,
             uint32_t step1);
int32_t crop2D(unsigned char** input, uint32_t w, uint32_t h, int32_t resolution, int16_t mode,
               uint32_t step1);

int32_t DoG4Coding(unsigned char** BWgray, int32_t width, int32_t high, uint32_t ReferenceSize);

int32_t statistics(const unsigned char* output, const int32_t* w, const int32_t* h,
                   int32_t resolution, int16_t mode);
int32_t get_bit(int32_t value, int32_t position);

// Bits of one run of `length` pixels (white or black): make-up and
// terminating code lengths; a run of 2624 or more pays 12 bits for each
// full 2560 first.
uint32_t bplRunCodeLength(int64_t length, bool white);

// The steps of statistics, on a working image of w x h values.
//   bplStatBlockSize      block side: min(w, h) / 150 above 1000, else 10
//   bplStatBinarise       the grey page's blocks to 0 (ink) or 255; block
//                         holds bsize x bsize values
//   bplStatBitCount       after the inversion (1 black, 0 white): the bits
//                         of rows 1..h - 1 against the row above; next
//                         holds w values
//   bplStatUnpackBits     packed bits (running on across line ends) to
//                         255 for a set bit, 0 for a clear one
//   bplStatIsBlank        the size-class decision
int32_t bplStatBlockSize(int32_t w, int32_t h);
void bplStatBinarise(const unsigned char* page, int32_t w, int32_t h, int32_t* work,
                     int32_t* block);
uint64_t bplStatBitCount(const int32_t* work, int32_t w, int32_t h, int32_t* next);
void bplStatUnpackBits(const unsigned char* bits, uint64_t pixels, int32_t* work);
bool bplStatIsBlank(uint64_t g, int32_t w, int32_t h);

// --- The transition analysis -------------------------------------------
//
//   find_ground     the page's background level and the bottom of the page
//   NINT            nearest integer, halves up
//   color, gray     edge strips and the four quadrant searches: 0 content
//                   found, 1 nothing found, 2 out of memory; write docground
//   ColorCountTransitionNumber, GrayCountTransitionNumber
//                   one quadrant search (cordMode 1..4); release 1 only
//                   releases the page view the searches share
int32_t find_ground(const unsigned char* vec, uint32_t width, uint32_t high, int16_t mode,
                    int32_t* doc_high, int32_t* peak_width);
int32_t NINT(double x);
int32_t color(const unsigned char* vec, uint32_t width, uint32_t high, int32_t resolution,
              int16_t mode, double user, double gamma, int32_t no_check, uint32_t h_ref,
              uint32_t w_ref, uint32_t area, double threshold);
int32_t gray(const unsigned char* vec, uint32_t width, uint32_t high, int32_t resolution,
             int16_t mode, double user, double gamma, int32_t no_check, uint32_t h_ref,
             uint32_t w_ref, uint32_t area, double threshold);

// The settings of one quadrant search.
struct BplQuadrantArgs {
    int32_t ground;  // docground: the background window
    int32_t limit_point, step, user_define, no_check1, back;
    double line;
    uint32_t h_ref, w_ref, area;
    int32_t jump;
    int32_t istr, iend, jstr, jend;
};
int32_t ColorCountTransitionNumber(const unsigned char* vec, uint32_t width, uint32_t high,
                                   int32_t cordMode, const BplQuadrantArgs& args, int32_t release);
int32_t GrayCountTransitionNumber(const unsigned char* vec, uint32_t width, uint32_t high,
                                  int32_t cordMode, const BplQuadrantArgs& args, int32_t release);

// One parameter set of the transition analysis.
struct BplParameters {
    int32_t limit_point, anchor_point, step, back;
    double line, line2;
    int32_t Intline2;
};
// userSet: gamma exactly 1.0; threshold: the density setting t.
BplParameters bplChooseParameters(bool colour, bool userSet, int32_t resolution, int32_t ground,
                                  int32_t peak_width, double threshold);
// Scan columns at the second level of the quadrant search, at most width / 2.
int32_t bplUserDefine(double user, uint32_t width);

// --- The detector's derived values ---------------------------------------
struct BplSizes {
    int32_t no_check;
    uint32_t h_ref, w_ref, area;
};
BplSizes bplDerivedSizes(uint16_t resolution);
// Reduction of the statistics step above 200 dpi: 2 up to 400 dpi, ...,
// 6 up to 1200, 1 beyond.
uint32_t bplStatisticsReduction(uint16_t resolution);
// The pages the small-page route takes.
bool bplSmallPage(uint32_t width, uint32_t high);
