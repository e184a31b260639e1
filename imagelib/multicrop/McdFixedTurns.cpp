// McdFixedTurns - outputs turned by the amount the option names.
//
// Two shapes serve the several-document options. Straighten then turn:
// set B receives the straightened documents, the work lists their turned
// copies, and the work lists become set B. Copy then turn: the work lists
// receive the bounding-box copies and set B their turned copies, and the
// work lists go. Either way a document's image before and after the turn
// exist together until the path ends.
//
// The single-document paths work on the whole page the same way: set B
// first holds the straightened canvas or a copy of the page, the work
// lists its turned copy, and the work lists become set B.
#include "multicrop/McdFixedTurns.h"

#include "frame/Public.h"
#include "multicrop/McdProducers.h"
#include "multicrop/MultiCrop.h"

#include <cstring>

namespace {

constexpr const char* kNoMemory = "Memory allocate fail";

// Three lists of one kind: images, widths, heights.
struct McdLists {
    uint8_t** image = nullptr;
    uint32_t* width = nullptr;
    uint32_t* height = nullptr;

    // All three allocated (entries each); false when any is missing.
    bool Allocate(McdOutputContext& c, int32_t entries)
    {
        image = static_cast<uint8_t**>(mcdCountList(c, entries, sizeof(uint8_t*)));
        width = static_cast<uint32_t*>(mcdCountList(c, entries, sizeof(uint32_t)));
        height = static_cast<uint32_t*>(mcdCountList(c, entries, sizeof(uint32_t)));
        return image != nullptr && width != nullptr && height != nullptr;
    }
    void Release(int32_t entries)
    {
        MCDFreeMemoryUnsignedChar2D(&image, entries);
        MCDFreeMemoryUnsignedLong(&width);
        MCDFreeMemoryUnsignedLong(&height);
    }
};

// Set B's pointers dropped (not released) and three new lists put there.
bool mcdNewOutputLists(McdOutputContext& c, int32_t entries)
{
    McdLists out;
    const bool made = out.Allocate(c, entries);
    *c.outImage = out.image;
    *c.outWidth = out.width;
    *c.outHeight = out.height;
    return made;
}

// Set B's lists released with their images; the work lists take their place.
void mcdWorkListsBecomeOutputs(McdOutputContext& c, McdLists& work, int32_t entries)
{
    mcdReleaseOutputs(c, entries);
    *c.outImage = work.image;
    *c.outWidth = work.width;
    *c.outHeight = work.height;
    work = McdLists{};
}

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

McdTurn mcdTurnOfOption(int32_t option)
{
    if (option <= 11)
        return McdTurn::QuarterCounterClockwise;
    if (option <= 15)
        return McdTurn::QuarterClockwise;
    return McdTurn::Half;
}

uint64_t mcdImageBytes(const McdOutputContext& c, uint32_t w, uint32_t h)
{
    return static_cast<uint64_t>(c.channels) * w * h;
}

McdPathEnd mcdNoMemory()
{
    return {2, false, kNoMemory};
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

McdPathEnd mcdTurnThePage(McdOutputContext& c, int32_t option)
{
    const bool straighten = option == 14 || option == 18;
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
    work.image = static_cast<uint8_t**>(mcdCountList(c, 1, sizeof(uint8_t*)));
    if (work.image != nullptr)
        work.image[0] = static_cast<uint8_t*>(mcdCountAlloc(c, mcdImageBytes(c, w, h)));
    work.width = static_cast<uint32_t*>(mcdCountList(c, 1, sizeof(uint32_t)));
    work.height = static_cast<uint32_t*>(mcdCountList(c, 1, sizeof(uint32_t)));
    if (work.image == nullptr || work.image[0] == nullptr || work.width == nullptr ||
        work.height == nullptr) {
        mcdReleaseOutputs(c, 1);
        work.Release(1);
        return mcdNoMemory();
    }
    mcdTurnCopy(before, static_cast<int32_t>(w), static_cast<int32_t>(h), c.channels,
                mcdTurnOfOption(option), work.image[0], &work.width[0], &work.height[0]);
    mcdWorkListsBecomeOutputs(c, work, 1);
    return {0, true, nullptr};
}
