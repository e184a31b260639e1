// BgpLabels - marking colours into a label mask and measuring how the
// labels meet (contracts in BgpLabels.h).
#include "background/detection/BgpLabels.h"

#include "background/common/BgpCommon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

// Unit name passed to BgpLog for each entry point's log lines.
constexpr const char* kUnit = "BGPDetection";

// Labels and candidate values are compared with mask bytes, so they must fit in 0..255.
bool IsByte(int32_t value)
{
    return value >= 0 && value <= 255;
}

bool BadSizes(int32_t width, int32_t height, int32_t stride)
{
    return width < 1 || height < 1 || stride < width;
}

// memmove allows the source and destination to be the same rows, as when the source and
// destination masks are one mask.
void CopyRows(const uint8_t* pSrc, int64_t srcStride, uint8_t* pDst, int64_t dstStride,
              int32_t width, int32_t height)
{
    for (int32_t y = 0; y < height; ++y)
        std::memmove(pDst + y * dstStride, pSrc + y * srcStride, size_t(width));
}

// Calls visit(neighbours) for every sample of `label`, with its four
// neighbours upper, lower, left and right; outside the image the sample of
// the outer row or column stands in.
template <typename Visit>
void ForEachOfLabel(const uint8_t* pMask, int64_t stride, int32_t width, int32_t height,
                    int32_t label, Visit visit)
{
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = pMask + y * stride;
        // On the first and last rows the row itself stands in for the missing neighbour, so at the
        // image's edges the outside neighbour is the sample itself, which equals `label` and so
        // never counts as a contact, border or edge.
        const uint8_t* above = y > 0 ? row - stride : row;
        const uint8_t* below = y + 1 < height ? row + stride : row;
        for (int32_t x = 0; x < width; ++x)
            if (row[x] == label) {
                // Order is upper, lower, left, right; the columns clamp the same way.
                const uint8_t n[4] = {above[x], below[x], row[x > 0 ? x - 1 : x],
                                      row[x + 1 < width ? x + 1 : x]};
                visit(n);
            }
    }
}

}  // namespace

int32_t bgpMarkTargetColor(int32_t copyFirst, const uint8_t* const pPlanes[3],
                           const uint8_t* pSrcMask, uint8_t* pDstMask, int32_t candidateValue,
                           const int32_t* pBox, int32_t label, int32_t width, int32_t height,
                           int32_t planeStride, int32_t srcMaskStride, int32_t dstMaskStride,
                           int64_t minCount, int64_t* pCount)
{
    const BgpLog log(kUnit, __func__, kBgpHelperLevel, __LINE__);
    if (pPlanes == nullptr || pSrcMask == nullptr || pDstMask == nullptr || pBox == nullptr ||
        pCount == nullptr || pBox[kBgpBoxChannel] < 0 ||
        pBox[kBgpBoxChannel] > kBgpBoxAllChannels || !IsByte(candidateValue) || !IsByte(label) ||
        BadSizes(width, height, planeStride) || srcMaskStride < width || dstMaskStride < width)
        return log.WrongParameters(__LINE__);
    const int32_t boxChannel = pBox[kBgpBoxChannel];
    // Channel 3 tests all three planes; any other channel tests only its own plane, and only that
    // plane must be non-NULL.
    const int32_t firstChannel = boxChannel == kBgpBoxAllChannels ? 0 : boxChannel;
    const int32_t lastChannel = boxChannel == kBgpBoxAllChannels ? 2 : boxChannel;
    int32_t lo[3] = {}, hi[3] = {};
    for (int32_t c = firstChannel; c <= lastChannel; ++c) {
        if (pPlanes[c] == nullptr)
            return log.WrongParameters(__LINE__);
        // Inclusive range: centre 120, lower 10 and upper 6 give [110, 126].
        lo[c] = pBox[kBgpBoxCentre + c] - pBox[kBgpBoxLower + c];
        hi[c] = pBox[kBgpBoxCentre + c] + pBox[kBgpBoxUpper + c];
    }

    // The snapshot is taken before the optional copy, so a restore also undoes the copy.
    BgpBlock<uint8_t> entry(uint64_t(width) * uint64_t(height));
    if (!entry)
        return log.NoMemory(__LINE__, entry.bytes());
    CopyRows(pDstMask, dstMaskStride, entry.get(), width, width, height);
    if (copyFirst != 0)
        CopyRows(pSrcMask, srcMaskStride, pDstMask, dstMaskStride, width, height);

    const auto mark = static_cast<uint8_t>(label);
    int64_t count = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = pSrcMask + int64_t{y} * srcMaskStride;
        uint8_t* dst = pDstMask + int64_t{y} * dstMaskStride;
        const int64_t planeRow = int64_t{y} * planeStride;
        for (int32_t x = 0; x < width; ++x) {
            // The source decides, so samples already labelled in the source are never relabelled,
            // even when both masks are one.
            if (src[x] != candidateValue)
                continue;
            bool inside = true;
            for (int32_t c = firstChannel; c <= lastChannel && inside; ++c) {
                const int32_t v = pPlanes[c][planeRow + x];
                // The loop stops at the first channel outside its range.
                inside = lo[c] <= v && v <= hi[c];
            }
            if (inside) {
                dst[x] = mark;
                ++count;
            }
        }
    }
    // Example: minCount 50 with 30 samples marked restores the destination and reports 0; a
    // minCount of 0 or below never restores.
    if (count < minCount) {
        CopyRows(entry.get(), width, pDstMask, dstMaskStride, width, height);
        count = 0;
    }
    *pCount = count;
    return log.Return(__LINE__, kBgpOk);
}

int32_t bgpColorMergeAreaRatio(int32_t label, int32_t labelCount, const int32_t* pLabels,
                               const uint8_t* pMask, int32_t width, int32_t height, int32_t stride,
                               int64_t* pContacts, int64_t* pBorder)
{
    const BgpLog log(kUnit, __func__, kBgpHelperLevel, __LINE__);
    if (pMask == nullptr || pContacts == nullptr || pBorder == nullptr || labelCount < 0 ||
        (labelCount > 0 && pLabels == nullptr) || BadSizes(width, height, stride))
        return log.WrongParameters(__LINE__);
    // Lookup indexed by the byte value; entries outside 0..255 are passed over, and duplicates do
    // nothing.
    bool partner[256] = {};
    for (int32_t i = 0; i < labelCount; ++i)
        if (IsByte(pLabels[i]))
            partner[pLabels[i]] = true;

    int64_t contacts = 0, border = 0;
    // A label outside 0..255 matches no sample, so both counts come out 0.
    ForEachOfLabel(pMask, stride, width, height, label, [&](const uint8_t(&n)[4]) {
        bool contact = false, other = false;
        for (const uint8_t v : n) {
            contact = contact || partner[v];
            other = other || (v != 0 && v != label);
        }
        contacts += contact ? 1 : 0;
        // Example: neighbours {label, 0, 7, label} with 7 in pLabels count as a contact and a
        // border sample; with 7 not in pLabels, as a border sample only.
        border += contact || other ? 1 : 0;
    });
    *pContacts = contacts;
    *pBorder = border;
    return log.Return(__LINE__, kBgpOk);
}

int32_t bgpCheckTexture(uint8_t* pMask, int32_t width, int32_t height, int32_t stride,
                        int32_t label, double ratio, int32_t toValue, int64_t* pCount,
                        int64_t* pEdges)
{
    const BgpLog log(kUnit, __func__, kBgpHelperLevel, __LINE__);
    if (pMask == nullptr || pCount == nullptr || pEdges == nullptr || !IsByte(label) ||
        !IsByte(toValue) || std::isnan(ratio) || BadSizes(width, height, stride))
        return log.WrongParameters(__LINE__);
    int64_t count = 0, edges = 0;
    ForEachOfLabel(pMask, stride, width, height, label, [&](const uint8_t(&n)[4]) {
        ++count;
        edges += std::any_of(n, n + 4, [&](uint8_t v) { return v != label; }) ? 1 : 0;
    });
    // The count > 0 check keeps the division from running on an empty label. Example: 60 edges of
    // 100 samples with ratio 0.5 gives 0.6 > 0.5, so the label is refilled; the counts written are
    // those taken before the fill.
    if (count > 0 && double(edges) / double(count) > ratio)
        bgpMaskFillValue(pMask, pMask, width, height, stride, stride, label, toValue);
    *pCount = count;
    *pEdges = edges;
    return log.Return(__LINE__, kBgpOk);
}

int32_t bgpDilateTargetColor(uint8_t* pMask, int32_t width, int32_t height, int32_t stride,
                             int32_t value, int32_t label)
{
    const BgpLog log(kUnit, __func__, kBgpHelperLevel, __LINE__);
    if (pMask == nullptr || !IsByte(value) || !IsByte(label) || BadSizes(width, height, stride))
        return log.WrongParameters(__LINE__);
    // Neighbours are read from the snapshot, so samples relabelled in this pass do not spread the
    // label further; each call grows it by one step.
    BgpBlock<uint8_t> before(uint64_t(width) * uint64_t(height));
    if (!before)
        return log.NoMemory(__LINE__, before.bytes());
    const uint8_t* was = before.get();
    CopyRows(pMask, stride, before.get(), width, width, height);

    int64_t count = 0;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = pMask + int64_t{y} * stride;
        for (int32_t x = 0; x < width; ++x) {
            if (was[int64_t{y} * width + x] != value)
                continue;
            bool near = false;
            // The window is clamped to the image and takes in diagonals and the sample itself;
            // when value equals label, every such sample counts as near.
            for (int32_t yy = std::max(y - 1, 0); yy <= std::min(y + 1, height - 1) && !near; ++yy)
                for (int32_t xx = std::max(x - 1, 0); xx <= std::min(x + 1, width - 1); ++xx)
                    near = near || was[int64_t{yy} * width + xx] == label;
            if (near) {
                row[x] = static_cast<uint8_t>(label);
                ++count;
            }
        }
    }
    // Capped at the int32_t maximum so that a large count cannot wrap into a negative result.
    return log.Return(__LINE__, static_cast<int32_t>(
                                    std::min<int64_t>(count, std::numeric_limits<int32_t>::max())));
}
