// PcrSheetScan - LFPCRPatchCodeReader: whether a page is a patch-code sheet
// and which bar pattern it carries.
//
// Method: vertical sample lines every 0.4 inch between 0.6-inch margins,
// visited in groups of four, are each read as a run profile and searched
// for a four-bar group. A pattern is taken once two counted lines in a row
// agree on it, or once it has been counted on more than three lines. A
// group whose first two lines show no pattern of the ten is left at its
// second line: such a group runs beside the sheet's bars.
#include "patchcode/PcrCommon.h"
#include "patchcode/PcrSheet.h"

#include <cstring>

namespace {

constexpr const char* kUnit = "PCRPatchCodeLib";
constexpr int32_t kLinesInGroup = 4;

struct Votes {
    int32_t counts[kPcrPatternValues] = {};
    int32_t last = -1;  // pattern of the previous counted line
    int32_t accepted = 0;

    // Counts a pattern of the ten; true once it is accepted.
    bool Count(int32_t pattern)
    {
        ++counts[pattern];
        if (pattern == last || counts[pattern] > 3) {
            accepted = pattern;
            return true;
        }
        last = pattern;
        return false;
    }
};

}  // namespace

int32_t LFPCRPatchCodeReader(int32_t* plPattern, const uint8_t* pSrc, int32_t lBitsPerChannel,
                             int32_t lChannels, int32_t lWidth, int32_t lHeight, int32_t lStride,
                             int32_t lXResolution, int32_t lYResolution)
{
    PCR_LOG(kPcrLogTrace, kUnit, "In: lBitsPerChannel=%d, lChannels=%d, lWidth=%d, lHeight=%d\n",
            lBitsPerChannel, lChannels, lWidth, lHeight);
    if (plPattern == nullptr) {
        PCR_LOG(kPcrLogError, kUnit, "Error!! Wrong parameters!!\n");
        return kPcrBadParameter;
    }
    const int32_t checked = pcrCheckPage(kUnit, __func__, pSrc, lBitsPerChannel, lChannels, lWidth,
                                         lHeight, lStride, lXResolution, lYResolution);
    if (checked != kPcrOk)
        return checked;
    const int32_t bits = lBitsPerChannel * lChannels;
    *plPattern = 0;
    if (lWidth < lXResolution || lHeight < lYResolution)
        return kPcrTooSmall;

    const int32_t margin = pcrInchesToPixels(lXResolution, kPcrMargin);
    const int32_t step = pcrInchesToPixels(lXResolution, kPcrSampleLineStep);
    int32_t lines = ((lWidth - 2 * margin) / step + 3) / kLinesInGroup * kLinesInGroup;
    if (!(margin + int64_t{lines} * step < lWidth))
        lines -= kLinesInGroup;
    if (lines <= 0)
        return kPcrTooSmall;

    const uint32_t bufferSize = sizeof(int32_t) * kPcrProfileLength;
    auto* pProfile = static_cast<int32_t*>(AllocateMemory(nullptr, bufferSize, 0));
    if (pProfile == nullptr) {
        PCR_LOG(kPcrLogError, kUnit, "Error!! - Memory allocated. AllocatedSize=%u\n", bufferSize);
        return kPcrOk;
    }

    Votes votes;
    int32_t result = kPcrOk;
    bool accepted = false;
    for (int32_t group = 0; group < lines && !accepted && result > 0; group += kLinesInGroup) {
        bool countedInGroup = false;
        for (int32_t j = 0; j < kLinesInGroup && group + j < lines; ++j) {
            const int32_t column = (margin + step / 2 + (group + j) * step) / 8 * 8;
            std::memset(pProfile, 0, bufferSize);
            result = pcrGetLineProjectData(column, pProfile, kPcrProfileLength, kPcrProfileLead,
                                           pSrc, bits, lWidth, lHeight, lStride, lYResolution,
                                           kPcrSamplesPerInch, kPcrEdgeStep, kPcrDarkBelow);
            if (result <= 0)
                break;
            if (result == kPcrNoEdge)
                continue;
            int32_t pattern = 0;
            result = pcrCheckPatchCode(&pattern, pProfile, kPcrProfileLength, kPcrMinRun,
                                       kPcrMaxNarrow, kPcrRunTolerance);
            if (result <= 0)
                break;
            if (pcrTypeOfPattern(pattern) != 0) {
                countedInGroup = true;
                accepted = votes.Count(pattern);
                if (accepted)
                    break;
            } else if (!countedInGroup && j == 1) {
                break;
            }
        }
    }
    FreeMemory(pProfile);
    if (result <= 0)
        return result;
    *plPattern = votes.accepted;
    if (votes.accepted != 0)
        PCR_LOG(kPcrLogTrace, kUnit, "Patch Code Type: %d\n", votes.accepted);
    return kPcrOk;
}
