// BpArAnalysis - a toolbox of grey-image measurements for judging whether
// a page holds a photograph or text (module own; nothing in the library
// calls it yet): histogram peaks and thresholds, photo tests on 6 x 6
// blocks and on objects, edge, flat-area, reduction, mask and combination
// images, text-layout counts and shears, and a numbered debug dump.
//
// Images are one byte a pixel, rows of exactly width bytes, 0 black to 255
// white. Histograms are 256 int32_t counts by level; the "sampled"
// histogram is levels 0, 8, ..., 248 of it, and the block tests use 32 bins
// of 8 levels (bin = level / 8). Helpers looking at eight neighbours skip
// the image's outer frame (images below 3 x 3 have nothing inside it);
// block tests skip the partial blocks at the right and bottom.
//
// An output argument is the address of an image pointer: when it holds
// NULL a new image is allocated under the caller's key (released with
// ZTFreeMemoryAllocatedInASpecifiedFunction or ZTFreeMemoryOfASpecifiedAddress)
// and stored there; otherwise the caller's image is written. Results:
// kBpArOk, kBpArNoMemory (nothing left allocated), kBpArBadArgument (a NULL
// output address and the checks each function names), kBpArBadType.
#pragma once

#include <atomic>
#include <cstdint>

enum : int32_t { kBpArOk = 0, kBpArNoMemory = -2, kBpArBadArgument = -4, kBpArBadType = -5 };

// Source unit named in allocation records.
inline constexpr const char* kBpArAnalysisUnit = "ARanalysis";

// Does nothing; 0.
int32_t ARGetTextGrayLevel();

// Per pixel a = min(255, a + 255 - b), then b = 255 - b. Returns width.
int32_t ARSubOneImageFromTheOther(uint8_t* a, uint8_t* b, int32_t width, int32_t height);

// A total of 0 becomes the sum of the count bins. A count level j rises
// from 0; each step adds the number of bins holding at least j to a sum,
// until the sum reaches (100 - percent) x total / 100 or j reaches the
// largest bin. first and last get the lowest and highest bin holding at
// least that j (-1 both for no bins).
void ARGetLostThreshold(int32_t* total, const int32_t* histogram, int32_t count, int32_t* first,
                        int32_t* last, int32_t percent);

// Total as above; e = the sum of bins start..end (clipped to the bins).
// kBpArBadType when e x 100 > percent x total; otherwise the range grows a
// bin at each end a step (an end at 0 or count - 1 stays) until e reaches
// (100 - percent) x total / 100 or it spans every bin; first and last get
// it.
int32_t ARExpandThreshold(int32_t* total, const int32_t* histogram, int32_t count, int32_t start,
                          int32_t end, int32_t* first, int32_t* last, int32_t percent);

// Where image and other differ by more than limit the image's level is
// counted; everywhere else the image pixel becomes 255. 0.
int32_t ARGrayDiffAfterScaleDownUp(uint8_t* image, int32_t width, int32_t height,
                                   const uint8_t* other, int32_t limit, int32_t* histogram);

// Of the levels 0, 32, ..., 224 exactly two above total / 4 + 1: found 1,
// with L the first of them the levels L and L + 32, the one of smaller
// count as level 1 (L on a tie). Otherwise found 0 and the levels are left.
void ARGetTheGrayLevelNearBgToBeRemoved(const int32_t* histogram, int32_t total, int32_t,
                                        int32_t* level1, int32_t* level2, int32_t, int32_t,
                                        int32_t* found);

// Mode 1: every byte equal to from becomes to; 0. Another mode:
// kBpArBadArgument.
int32_t ARTuneGrayLevel(uint8_t* image, int32_t length, int32_t mode, uint8_t from, uint8_t to);

// Sampled levels above max(M / 100, 10, total / 1000), M the sampled
// histogram's largest count, are added to *count; those above 0 to *n.
void ARAnalysisGrayLevelHistogramOfMostValuedLevel(const int32_t* histogram, int32_t total,
                                                   int32_t* count, int32_t* n);

// Peak 1: the sampled level of the largest count; the second candidate the
// largest one more than 16 levels below it or at least 24 above. Flag 0
// when peak 1's count is 0; 1 with peak 1; 2 with peak 2 as well when peak
// 1's count is below 20 times the candidate's.
void ARHistogram_GetTwoPeak(const int32_t* histogram, int32_t* flag, int32_t* peak1,
                            int32_t* peak2);

// 1 when the sampled levels holding more than 2 form at most three groups
// (two empty levels in a row end a group) each spanning at most 40 levels;
// else 0.
int32_t ARHistogram_AreLessThanThreeGroup(const int32_t* histogram);

// 1 when a 6 x 6 block's 32-bin histogram looks like a photograph, else 0;
// the first leaves level 255 out.
int32_t ARIsThereAPhotoViaHistogramExclude255(const uint8_t* image, int32_t width, int32_t height);
int32_t ARIsThereAPhotoViaHistogram(const uint8_t* image, int32_t width, int32_t height);

// Clears count bins; every 8 x 8 block whose highest level is at most 32
// above its lowest is counted and painted 255. kBpArBadArgument when count
// is below 256.
int32_t ARRemoveUniformAreaAndRecordRemovedHistogram(uint8_t* image, int32_t width, int32_t height,
                                                     int32_t* histogram, int32_t count);

// Verdict 1 when the levels (255 left out) inside the box of one of the
// objects made of pixels below 255 do not form at most three narrow groups;
// 0 otherwise, also without an object. kBpArOk, or kBpArNoMemory (verdict
// 0).
int32_t ARAnalysisDilationImg(const uint8_t* image, int32_t width, int32_t height,
                              int32_t* verdict);

// New outputs start all 255. Each pixel off the frame differing by more
// than 23 from one of its eight neighbours (edge) or equal to all of them
// (mass) is copied to the output and its level counted.
int32_t ARGetEdgeHistogramAndImg(const uint8_t* image, int32_t width, int32_t height,
                                 uint8_t** output, int32_t* histogram, const void* key);
int32_t ARGetMassHistogramAndImg(const uint8_t* image, int32_t width, int32_t height,
                                 uint8_t** output, int32_t* histogram, const void* key);

// width / 8 x height / 8: each pixel 8 x the most populated bin of its
// 8 x 8 block (a tie goes to the higher bin, but bin 0 keeps a tie with
// bin 1).
int32_t ARScaledDownViaKeepingMostValuedLevel(const uint8_t* image, int32_t width, int32_t height,
                                              uint8_t** output, int32_t* outWidth,
                                              int32_t* outHeight, const void* key);

// The image with its n lowest bits cleared (n 8 or more clears all, below
// 0 none).
int32_t ARStripLowBitsGrayLevel(const uint8_t* image, int32_t width, int32_t height,
                                uint8_t** output, int32_t n, const void* key);

// New output all 255; the image's pixel wherever the mask is 255.
int32_t ARGetNewImageByMask100dpiImgWithEdge(const uint8_t* image, const uint8_t* mask,
                                             uint8_t** output, int32_t width, int32_t height,
                                             const void* key);

// 255 wherever a, b or c is non-zero; other pixels kept (0 in a new
// output).
int32_t ARCombineHorVerDia(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t** output,
                           int32_t width, int32_t height, const void* key);

// The rectangle at column x0, row y0 of width x height in an image of rows
// stride bytes apart: the 255 pixels of each column and row counted into
// *columns (2 x width bytes) and *rows (2 x height bytes); then the
// rectangle's rows sheared into *work (4 x width x height bytes, rows
// 2 x width apart) for shears -16..16, each replacing the one before: with
// shear s, row r starts r / s bytes right of its place (left for s < 0);
// s 0 moves nothing. kBpArBadArgument for a NULL address, a negative corner
// or size, a column capacity below 2 x width or a row capacity below
// 2 x height.
int32_t ARDoesTextLayout(const uint8_t* image, int32_t stride, int32_t, int32_t x0, int32_t y0,
                         int32_t width, int32_t height, uint16_t** columns, int32_t columnCapacity,
                         uint16_t** rows, int32_t rowCapacity, uint8_t** work, const void* key);

// The output starts as the image; up to 10 passes make each pixel off the
// frame within 1..16 levels of level 1 with a neighbour at level 1 level
// 1 (type 2: then the same for level 2 among the pixels not changed to
// level 1), stopping after a pass that changes nothing. kBpArBadType for
// type 0.
int32_t ARSmoothStrippedImg(const uint8_t* image, int32_t width, int32_t height, uint8_t** output,
                            int32_t type, uint8_t level1, uint8_t level2, const void* key);

// Dilates the two main sampled levels of a copy where they cover much of
// the page, then tests the copy's objects and blocks: 1 photo, 0 none,
// kBpArNoMemory.
int32_t ARIsThereAPhotoViaSpreadBgAndHistogram(const uint8_t* image, int32_t width, int32_t height,
                                               const int32_t* histogram);

// Writes the image (8 bits grey, else 24 bits colour) as "<siCount>.tif"
// into the subfolder "<folderIndex>" of the trusted debug folder when that
// subfolder exists, is no link and is trusted too; siCount advances on
// every call. 0.
extern std::atomic<int32_t> siCount;
int32_t ARClassifyOutputImgD(const uint8_t* image, int32_t width, int32_t height,
                             int32_t folderIndex, int32_t bits);
