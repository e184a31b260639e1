// McdPageTurns - the whole page turned for one document. Set B first holds the
// straightened canvas or a copy of the page; the work lists receive its turned
// copy and then become set B. Options 6, 7 and 11 also hold a one-entry angle
// list, the hook's slot in 6 and 7 and unused in 11, so the three options
// allocate the same blocks.
#include "multicrop/outputs/McdPageTurns.h"

#include "multicrop/outputs/McdOutputs.h"
#include "multicrop/outputs/McdTurnLists.h"
#include "multicrop/records/McdResults.h"

#include <cstring>

namespace {

constexpr int32_t kQuantised = 0;  // hook angle type: 0, 11520, 23040, 34560

}  // namespace

McdPathEnd mcdTurnThePage(McdOutputContext& c, int32_t option)
{
    const bool straighten = option % 2 == 0;
    const bool byDetector = option == 6 || option == 7;
    if (straighten && mcdKeepsPageUnturned(c.angle[0]))
        return mcdPageAtAngleZero(c);
    if (!mcdNewOutputLists(c, 1)) {
        mcdReleaseOutputs(c, 1);
        return mcdNoMemory();
    }
    uint32_t& w = (*c.outWidth)[0];
    uint32_t& h = (*c.outHeight)[0];
    (*c.outImage)[0] = nullptr;
    uint8_t* before = nullptr;
    if (straighten) {
        before = mcdStraightenedPage(c, &w, &h);
    } else {
        w = static_cast<uint32_t>(c.xsize);
        h = static_cast<uint32_t>(c.ysize);
        before = static_cast<uint8_t*>(mcdCountAlloc(c, mcdImageBytes(c, w, h)));
        if (before != nullptr)
            std::memcpy(before, c.src, static_cast<size_t>(mcdImageBytes(c, w, h)));
    }
    if (before == nullptr) {
        mcdReleaseOutputs(c, 1);
        return mcdNoMemory();
    }
    (*c.outImage)[0] = before;
    if (straighten)
        mcdLogSize(__LINE__, 0, w, h);

    McdLists work;
    int32_t* slot = nullptr;
    work.image = static_cast<uint8_t**>(mcdCountList(c, 1, sizeof(uint8_t*)));
    if (work.image != nullptr)
        work.image[0] = static_cast<uint8_t*>(mcdCountAlloc(c, mcdImageBytes(c, w, h)));
    work.width = static_cast<uint32_t*>(mcdCountList(c, 1, sizeof(uint32_t)));
    work.height = static_cast<uint32_t*>(mcdCountList(c, 1, sizeof(uint32_t)));
    const bool withSlot = byDetector || option == 11;
    if (withSlot)
        slot = static_cast<int32_t*>(mcdCountList(c, 1, sizeof(int32_t)));
    if (work.image == nullptr || work.image[0] == nullptr || work.width == nullptr ||
        work.height == nullptr || (withSlot && slot == nullptr)) {
        mcdReleaseOutputs(c, 1);
        work.Release(1);
        MCDFreeMemoryLong(&slot);
        return mcdNoMemory();
    }
    McdTurn turn = McdTurn::None;
    if (byDetector) {
        mcdDetectTurn(c, before, static_cast<int32_t>(w), static_cast<int32_t>(h), kQuantised,
                      slot);
        turn = mcdTurnOfCode(*slot);
    } else {
        turn = mcdTurnOfOption(option);
    }
    mcdTurnCopy(before, static_cast<int32_t>(w), static_cast<int32_t>(h), c.channels, turn,
                work.image[0], &work.width[0], &work.height[0]);
    MCDFreeMemoryLong(&slot);
    mcdWorkListsBecomeOutputs(c, work, 1);
    return {0, true, nullptr};
}
