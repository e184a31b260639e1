// BgpLabels - the label mask of a detection: colours marked into it, and
// how the samples of one label meet the others.
//
//   colour box               a colour's centre and extents, 12 words
//   bgpMarkTargetColor       labels the candidates inside a box
//   bgpColorMergeAreaRatio   contacts of a label with a set of labels
//   bgpCheckTexture          relabels a label made mostly of edges
//   bgpDilateTargetColor     grows a label by one sample into a value
//
// Masks hold one byte a sample, rows `stride` bytes apart, addressed at the
// first sample. At the image's edges a neighbour outside is the sample of
// the outer row or column itself.
#pragma once

#include <cstdint>

// A colour box is kBgpBoxWords int32_t: the channel it tests (0..2, or
// kBgpBoxAllChannels), then three centres, a reserved word, three lower
// extents, a reserved word and three upper extents. A value v of channel c
// lies inside when centre - lower <= v <= centre + upper.
constexpr int32_t kBgpBoxWords = 12;
constexpr int32_t kBgpBoxChannel = 0;
constexpr int32_t kBgpBoxCentre = 1;
constexpr int32_t kBgpBoxLower = 5;
constexpr int32_t kBgpBoxUpper = 9;
constexpr int32_t kBgpBoxAllChannels = 3;

// With copyFirst the source mask's rows are first copied to the
// destination. Every sample whose source mask equals candidateValue and
// whose planes lie inside the box (its one channel, or all three) then
// takes `label` in the destination. When fewer than minCount samples were
// labelled, the destination is put back as it was on entry and the count
// is 0. The masks may be one.
//
// 1 with *pCount the samples labelled; -2 for a NULL pointer (a plane the
// box reads), a box channel outside 0..3, a value or label outside 0..255,
// a size below 1 or a stride below the width; -3 when the copy that puts
// the destination back cannot be had.
int32_t bgpMarkTargetColor(int32_t copyFirst, const uint8_t* const pPlanes[3],
                           const uint8_t* pSrcMask, uint8_t* pDstMask, int32_t candidateValue,
                           const int32_t* pBox, int32_t label, int32_t width, int32_t height,
                           int32_t planeStride, int32_t srcMaskStride, int32_t dstMaskStride,
                           int64_t minCount, int64_t* pCount);

// Over the samples of `label`, with their upper, lower, left and right
// neighbours: a sample with a neighbour in pLabels[0 .. labelCount - 1] is
// a contact; a sample with a neighbour that is neither 0 nor `label`
// (a contact among them) is a border sample. Each sample counts once.
//
// 1 with *pContacts and *pBorder; -2 for a NULL mask or output, labels
// missing for a positive count, a negative count, a size below 1 or a
// stride below the width.
int32_t bgpColorMergeAreaRatio(int32_t label, int32_t labelCount, const int32_t* pLabels,
                               const uint8_t* pMask, int32_t width, int32_t height, int32_t stride,
                               int64_t* pContacts, int64_t* pBorder);

// Counts the samples of `label` (*pCount) and those of them with a
// 4-neighbour of another value (*pEdges); when edges / count exceeds
// ratio, every sample of `label` becomes toValue.
//
// 1; -2 for a NULL pointer, a label or toValue outside 0..255, a ratio that
// is NaN, a size below 1 or a stride below the width.
int32_t bgpCheckTexture(uint8_t* pMask, int32_t width, int32_t height, int32_t stride,
                        int32_t label, double ratio, int32_t toValue, int64_t* pCount,
                        int64_t* pEdges);

// Every sample of `value` with a sample of `label` in its 3 x 3
// neighbourhood (in the mask as it was on entry) takes `label`.
//
// The number of samples relabelled (0 or more, held within int32_t); -2 for
// a NULL mask, a value or label outside 0..255, a size below 1 or a stride
// below the width; -3 when the copy of the mask cannot be had.
int32_t bgpDilateTargetColor(uint8_t* pMask, int32_t width, int32_t height, int32_t stride,
                             int32_t value, int32_t label);
