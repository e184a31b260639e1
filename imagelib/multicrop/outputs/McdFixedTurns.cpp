// McdFixedTurns - outputs turned by the amount the option names.
//
// Two shapes serve the several-document options. Straighten then turn:
// set B receives the straightened documents, the work lists their turned
// copies, and the work lists become set B. Copy then turn: the work lists
// receive the bounding-box copies and set B their turned copies, and the
// work lists go. Either way a document's image before and after the turn
// exist together until the path ends.
#include "multicrop/outputs/McdFixedTurns.h"

#include "multicrop/outputs/McdProducers.h"
#include "multicrop/outputs/McdTurnLists.h"
#include "multicrop/outputs/McdTurns.h"

#include <cstring>

namespace {

// The work lists, then set B's new lists, count entries each. A failed
// work list releases the work lists and leaves set B alone; a failed output
// list releases both kinds.
bool mcdWorkAndOutputLists(McdOutputContext& c, McdLists& work, int32_t count)
{
    if (!work.Allocate(c, count)) {
        work.Release(count);
        return false;
    }
    if (!mcdNewOutputLists(c, count)) {
        work.Release(count);
        mcdReleaseOutputs(c, count);
        return false;
    }
    return true;
}

// Options 8, 12, 16 (and their pairs): each document straightened into set
// B, turned into the work lists.
McdPathEnd mcdStraightenThenTurn(McdOutputContext& c, int32_t count, McdTurn turn)
{
    McdLists work;
    if (!mcdWorkAndOutputLists(c, work, count))
        return mcdNoMemory();
    auto fail = [&]() {
        work.Release(count);
        mcdReleaseOutputs(c, count);
        return mcdNoMemory();
    };
    for (int32_t i = 0; i < count; ++i) {
        const auto w = static_cast<uint32_t>(c.end_x[i] - c.str_x[i]);
        const auto h = static_cast<uint32_t>(c.end_y[i] - c.str_y[i]);
        (*c.outWidth)[i] = w;
        (*c.outHeight)[i] = h;
        (*c.outImage)[i] = nullptr;
        auto* straight = static_cast<uint8_t*>(mcdCountAlloc(c, mcdImageBytes(c, w, h)));
        if (straight == nullptr)
            return fail();
        (*c.outImage)[i] = straight;
        MCDDeskew(c.src, c.xsize, c.ysize, c.str_x[i], c.str_y[i], c.end_x[i], c.end_y[i], count,
                  c.angle[i], straight, i, c.channels, c.backR, c.backG, c.backB, c.backGrey);
        mcdLogSize(__LINE__, i, w, h);
        work.image[i] = static_cast<uint8_t*>(mcdCountAlloc(c, mcdImageBytes(c, w, h)));
        if (work.image[i] == nullptr)
            return fail();
        mcdTurnCopy(straight, static_cast<int32_t>(w), static_cast<int32_t>(h), c.channels, turn,
                    work.image[i], &work.width[i], &work.height[i]);
    }
    mcdWorkListsBecomeOutputs(c, work, count);
    return {0, true, nullptr};
}

// Options 9, 13, 17 (and their pairs): each bounding box copied into the
// work lists, turned into set B.
McdPathEnd mcdCopyThenTurn(McdOutputContext& c, int32_t count, McdTurn turn)
{
    McdLists work;
    if (!mcdWorkAndOutputLists(c, work, count))
        return mcdNoMemory();
    for (int32_t i = 0; i < count; ++i) {
        const auto w = static_cast<uint32_t>(c.max_x[i] + 1 - c.min_x[i]);
        const auto h = static_cast<uint32_t>(c.max_y[i] + 1 - c.min_y[i]);
        work.width[i] = w;
        work.height[i] = h;
        work.image[i] = static_cast<uint8_t*>(mcdCountAlloc(c, mcdImageBytes(c, w, h)));
        if (work.image[i] == nullptr) {
            // The documents turned so far stay in set B for the caller.
            work.Release(count);
            return mcdNoMemory();
        }
        MCDCropOnly(c.src, c.xsize, c.ysize, c.min_x[i], c.min_y[i], c.max_x[i] + 1, c.max_y[i] + 1,
                    count, work.image[i], i, c.channels);
        mcdLogSize(__LINE__, i, w, h);
        (*c.outImage)[i] = nullptr;
        auto* turned = static_cast<uint8_t*>(mcdCountAlloc(c, mcdImageBytes(c, w, h)));
        if (turned == nullptr) {
            work.Release(count);
            mcdReleaseOutputs(c, count);
            return mcdNoMemory();
        }
        (*c.outImage)[i] = turned;
        mcdTurnCopy(work.image[i], static_cast<int32_t>(w), static_cast<int32_t>(h), c.channels,
                    turn, turned, &(*c.outWidth)[i], &(*c.outHeight)[i]);
    }
    work.Release(count);
    return {0, true, nullptr};
}

}  // namespace

McdPathEnd mcdTurnEachDocument(McdOutputContext& c, int32_t option)
{
    const int32_t count = *c.outNumber;
    const McdTurn turn = mcdTurnOfOption(option);
    // Even options straighten, odd ones copy the bounding box.
    if (option % 2 == 0)
        return mcdStraightenThenTurn(c, count, turn);
    return mcdCopyThenTurn(c, count, turn);
}
