// McdHookTurns - outputs turned upright by the orientation hook, and the
// one-document page outputs with a turn.
//
// Several documents: each bounding box is copied into a work list and shown
// to the hook (whole degrees x 128 when the document is also straightened,
// else the quantised code). The straightened document is then turned by
// the detected angle less its own skew, the bounding-box copy by the code.
// One document: the page, straightened or copied, becomes set B's only
// entry and is then turned by the hook's code or a fixed quarter turn into
// the work lists, which take set B's place. These paths write no output
// dumps; their size logs are the first halves' only.
#include "multicrop/McdHookTurns.h"

#include "frame/Public.h"
#include "frame/debug.h"
#include "multicrop/McdProducers.h"
#include "multicrop/MultiCrop.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr const char* kAllocFail = "Memory allocate fail";
constexpr int32_t kWholeDegrees = 1;  // hook angle type: degrees x 128
constexpr int32_t kQuantised = 0;     // hook angle type: 0, 11520, 23040, 34560
constexpr int32_t kSlotUnit = 128;    // hook answers in 1/128 degree
// The turn divides by this eight-decimal value, not by the full pi.
constexpr double kMinusPi = -3.14159265;

McdPathEnd mcdAllocFailed()
{
    return {2, false, kAllocFail};
}

// The per-document work lists of a turning path.
struct McdWorkLists {
    uint8_t** image = nullptr;
    uint32_t* width = nullptr;
    uint32_t* height = nullptr;
    int32_t* angle = nullptr;

    // The size lists and, when wanted, the angle list; false when one of
    // them could not be had.
    bool AllocateSizes(McdOutputContext& c, int32_t entries, bool withAngle)
    {
        width = mcdAllocList<uint32_t>(c, entries);
        height = mcdAllocList<uint32_t>(c, entries);
        if (withAngle)
            angle = mcdAllocList<int32_t>(c, entries);
        return width != nullptr && height != nullptr && (!withAngle || angle != nullptr);
    }
    // Releases the lists, the image list with its first entries images.
    void Release(int32_t entries)
    {
        MCDFreeMemoryUnsignedChar2D(&image, entries);
        MCDFreeMemoryUnsignedLong(&width);
        MCDFreeMemoryUnsignedLong(&height);
        MCDFreeMemoryLong(&angle);
    }
    // Set B takes the image and size lists; the angle list goes.
    void HandOver(McdOutputContext& c)
    {
        MCDFreeMemoryLong(&angle);
        *c.outImage = image;
        *c.outWidth = width;
        *c.outHeight = height;
        image = nullptr;
        width = height = nullptr;
    }
};

// Set B's pointers replaced (not released) by new lists of entries each.
bool mcdNewOutputLists(McdOutputContext& c, int32_t entries)
{
    *c.outImage = mcdAllocList<uint8_t*>(c, entries);
    *c.outWidth = mcdAllocList<uint32_t>(c, entries);
    *c.outHeight = mcdAllocList<uint32_t>(c, entries);
    return *c.outImage != nullptr && *c.outWidth != nullptr && *c.outHeight != nullptr;
}

uint8_t* mcdNewImage(McdOutputContext& c, uint32_t w, uint32_t h)
{
    return static_cast<uint8_t*>(mcdCountAlloc(c, mcdBytes(c, w, h)));
}

// Option 4's second half: each document straightened into set B, turned
// into a fresh work image list, which then replaces set B.
McdPathEnd mcdStraightenAndTurn(McdOutputContext& c, McdWorkLists& work)
{
    const int32_t count = *c.outNumber;
    MCDFreeMemoryUnsignedChar2D(&work.image, count);
    const bool listsMade = mcdNewOutputLists(c, count);
    work.image = mcdAllocList<uint8_t*>(c, count);
    if (!listsMade || work.image == nullptr) {
        work.Release(count);
        mcdReleaseOutputs(c, count);
        return mcdAllocFailed();
    }
    for (int32_t i = 0; i < *c.outNumber; ++i) {
        const auto W = static_cast<uint32_t>(c.end_x[i] - c.str_x[i]);
        const auto H = static_cast<uint32_t>(c.end_y[i] - c.str_y[i]);
        (*c.outWidth)[i] = W;
        (*c.outHeight)[i] = H;
        uint8_t* straight = (*c.outImage)[i] = mcdNewImage(c, W, H);
        if (straight == nullptr) {
            work.Release(count);
            mcdReleaseOutputs(c, count);
            return mcdAllocFailed();
        }
        MCDDeskew(c.src, c.xsize, c.ysize, c.str_x[i], c.str_y[i], c.end_x[i], c.end_y[i],
                  *c.outNumber, c.angle[i], straight, i, c.channels, c.backR, c.backG, c.backB,
                  c.backGrey);
        mcdLogSize(__LINE__, i, W, H);
        if ((work.image[i] = mcdNewImage(c, H, W)) == nullptr) {
            work.Release(count);
            mcdReleaseOutputs(c, count);
            return mcdAllocFailed();
        }
        work.angle[i] = mcdDocumentTurn(work.angle[i], c.angle[i]);
        mcdTurnCopy(straight, static_cast<int32_t>(W), static_cast<int32_t>(H), c.channels,
                    mcdTurnOfDegrees(work.angle[i]), work.image[i], &work.width[i],
                    &work.height[i]);
    }
    mcdReleaseOutputs(c, count);
    work.HandOver(c);
    return {0, true, nullptr};
}

// Option 5's second half: each bounding-box copy turned by its code into
// new set B lists.
McdPathEnd mcdTurnCopies(McdOutputContext& c, McdWorkLists& work)
{
    const int32_t count = *c.outNumber;
    if (!mcdNewOutputLists(c, count)) {
        work.Release(count);
        mcdReleaseOutputs(c, count);
        return mcdAllocFailed();
    }
    for (int32_t i = 0; i < *c.outNumber; ++i) {
        uint8_t* turned = (*c.outImage)[i] = mcdNewImage(c, work.width[i], work.height[i]);
        if (turned == nullptr) {
            work.Release(count);
            mcdReleaseOutputs(c, count);
            return mcdAllocFailed();
        }
        mcdTurnCopy(work.image[i], static_cast<int32_t>(work.width[i]),
                    static_cast<int32_t>(work.height[i]), c.channels, mcdTurnOfCode(work.angle[i]),
                    turned, &(*c.outWidth)[i], &(*c.outHeight)[i]);
    }
    work.Release(count);
    return {0, true, nullptr};
}

}  // namespace

int32_t mcdDocumentTurn(int32_t slot, double skew)
{
    const int32_t q = slot / kSlotUnit;
    const double turn = q + skew * 180.0 / kMinusPi;
    if (std::isnan(turn))
        return q;
    if (turn <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (turn >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(turn);
}

McdTurn mcdTurnOfDegrees(int32_t degrees)
{
    const auto within45 = [degrees](int64_t centre) {
        return std::llabs(static_cast<int64_t>(degrees) - centre) < 45;
    };
    if (within45(90))
        return McdTurn::QuarterCounterClockwise;
    if (within45(270))
        return McdTurn::QuarterClockwise;
    if (within45(180))
        return McdTurn::Half;
    return McdTurn::None;
}

McdPathEnd mcdDocumentsTurnedByDetector(McdOutputContext& c, bool straighten)
{
    const int32_t count = *c.outNumber;
    McdWorkLists work;
    work.image = mcdAllocList<uint8_t*>(c, count);
    if (!work.AllocateSizes(c, count, true) || work.image == nullptr) {
        work.Release(count);
        return mcdAllocFailed();
    }
    for (int32_t i = 0; i < *c.outNumber; ++i) {
        const auto w = static_cast<uint32_t>(c.max_x[i] + 1 - c.min_x[i]);
        const auto h = static_cast<uint32_t>(c.max_y[i] + 1 - c.min_y[i]);
        work.width[i] = w;
        work.height[i] = h;
        uint8_t* copy = work.image[i] = mcdNewImage(c, w, h);
        if (copy == nullptr) {
            work.Release(count);
            return mcdAllocFailed();
        }
        MCDCropOnly(c.src, c.xsize, c.ysize, c.min_x[i], c.min_y[i], c.max_x[i] + 1, c.max_y[i] + 1,
                    *c.outNumber, copy, i, c.channels);
        mcdLogSize(__LINE__, i, w, h);
        work.angle[i] = 0;
        if (straighten && c.detectAngle != nullptr)
            MDBG_IMG(copy, static_cast<int32_t>(w), static_cast<int32_t>(h), c.channels + 1,
                     c.resolutionX, "CropOnly.tif");
        mcdDetectTurn(c, copy, static_cast<int32_t>(w), static_cast<int32_t>(h),
                      straighten ? kWholeDegrees : kQuantised, &work.angle[i]);
    }
    return straighten ? mcdStraightenAndTurn(c, work) : mcdTurnCopies(c, work);
}

McdPathEnd mcdPageTurned(McdOutputContext& c, int32_t option)
{
    const bool straighten = option == 6 || option == 10;
    const bool byDetector = option == 6 || option == 7;
    if (straighten && mcdPageStaysAsItIs(c.angle[0]))
        return mcdAngleZeroCopy(c);

    if (!mcdNewOutputLists(c, 1)) {
        mcdReleaseOutputs(c, 1);
        return mcdAllocFailed();
    }
    uint32_t w = 0, h = 0;
    uint8_t* page = nullptr;
    if (straighten) {
        page = mcdPageCanvas(c, c.angle[0], &w, &h);
    } else {
        w = static_cast<uint32_t>(c.xsize);
        h = static_cast<uint32_t>(c.ysize);
        if ((page = mcdNewImage(c, w, h)) != nullptr)
            std::memcpy(page, c.src, static_cast<size_t>(mcdBytes(c, w, h)));
    }
    (*c.outWidth)[0] = w;
    (*c.outHeight)[0] = h;
    if (page == nullptr) {
        mcdReleaseOutputs(c, 1);
        return mcdAllocFailed();
    }
    (*c.outImage)[0] = page;
    if (straighten)
        mcdLogSize(__LINE__, 0, w, h);

    // The turn goes into one-entry work lists, which then replace set B;
    // the fixed turn of option 10 has no use for an angle entry.
    McdWorkLists work;
    bool made = (work.image = mcdAllocList<uint8_t*>(c, 1)) != nullptr &&
                (work.image[0] = mcdNewImage(c, w, h)) != nullptr &&
                work.AllocateSizes(c, 1, option != 10);
    if (!made) {
        mcdReleaseOutputs(c, 1);
        work.Release(1);
        return mcdAllocFailed();
    }
    McdTurn turn = McdTurn::QuarterCounterClockwise;
    if (byDetector) {
        mcdDetectTurn(c, page, static_cast<int32_t>(w), static_cast<int32_t>(h), kQuantised,
                      &work.angle[0]);
        turn = mcdTurnOfCode(work.angle[0]);
    }
    mcdTurnCopy(page, static_cast<int32_t>(w), static_cast<int32_t>(h), c.channels, turn,
                work.image[0], &work.width[0], &work.height[0]);
    mcdReleaseOutputs(c, 1);
    work.HandOver(c);
    return {0, true, nullptr};
}
