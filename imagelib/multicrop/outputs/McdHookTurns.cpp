// McdHookTurns - outputs turned upright by the orientation hook, one a
// document.
//
// Each bounding box is copied into the work lists and shown to the hook
// (whole degrees x 128 when the document is also straightened, else the
// quantised code). Straightened documents go to set B and their turned
// copies, by the detected angle less the document's own skew, to fresh
// work lists, which then become set B; bounding-box copies are turned by
// the code straight into set B. No output dumps; the size logs show the
// images before the turn.
#include "multicrop/outputs/McdHookTurns.h"

#include "frame/debug.h"
#include "multicrop/outputs/McdProducers.h"
#include "multicrop/outputs/McdTurnLists.h"
#include "multicrop/records/McdResults.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

constexpr int32_t kWholeDegrees = 1;  // hook angle type: degrees x 128
constexpr int32_t kQuantised = 0;     // hook angle type: 0, 11520, 23040, 34560
constexpr int32_t kSlotUnit = 128;    // hook answers in 1/128 degree
// The turn divides by this eight-decimal value, not by the full pi.
constexpr double kMinusPi = -3.14159265;

// The work lists of the path: three of one kind and the hook's slots,
// later the turns.
struct McdWork : McdLists {
    int32_t* angle = nullptr;

    bool Allocate(McdOutputContext& c, int32_t entries)
    {
        const bool lists = McdLists::Allocate(c, entries);
        angle = static_cast<int32_t*>(mcdCountList(c, entries, sizeof(int32_t)));
        return lists && angle != nullptr;
    }
    void Release(int32_t entries)
    {
        McdLists::Release(entries);
        MCDFreeMemoryLong(&angle);
    }
};

uint8_t* mcdNewImage(McdOutputContext& c, uint32_t w, uint32_t h)
{
    return static_cast<uint8_t*>(mcdCountAlloc(c, mcdImageBytes(c, w, h)));
}

// Every list the path holds released, and its end.
McdPathEnd mcdReleaseAll(McdOutputContext& c, McdWork& work, int32_t count)
{
    work.Release(count);
    mcdReleaseOutputs(c, count);
    return mcdNoMemory();
}

// Option 4's second half: each document straightened into set B, turned
// into a fresh work image list, which then replaces set B.
McdPathEnd mcdStraightenAndTurn(McdOutputContext& c, McdWork& work)
{
    const int32_t count = *c.outNumber;
    MCDFreeMemoryUnsignedChar2D(&work.image, count);
    const bool listsMade = mcdNewOutputLists(c, count);
    work.image = static_cast<uint8_t**>(mcdCountList(c, count, sizeof(uint8_t*)));
    if (!listsMade || work.image == nullptr)
        return mcdReleaseAll(c, work, count);
    for (int32_t i = 0; i < *c.outNumber; ++i) {
        const auto W = static_cast<uint32_t>(c.end_x[i] - c.str_x[i]);
        const auto H = static_cast<uint32_t>(c.end_y[i] - c.str_y[i]);
        (*c.outWidth)[i] = W;
        (*c.outHeight)[i] = H;
        uint8_t* straight = (*c.outImage)[i] = mcdNewImage(c, W, H);
        if (straight == nullptr)
            return mcdReleaseAll(c, work, count);
        MCDDeskew(c.src, c.xsize, c.ysize, c.str_x[i], c.str_y[i], c.end_x[i], c.end_y[i],
                  *c.outNumber, c.angle[i], straight, i, c.channels, c.backR, c.backG, c.backB,
                  c.backGrey);
        mcdLogSize(__LINE__, i, W, H);
        if ((work.image[i] = mcdNewImage(c, H, W)) == nullptr)
            return mcdReleaseAll(c, work, count);
        work.angle[i] = mcdDocumentTurn(work.angle[i], c.angle[i]);
        mcdTurnCopy(straight, static_cast<int32_t>(W), static_cast<int32_t>(H), c.channels,
                    mcdTurnOfDegrees(work.angle[i]), work.image[i], &work.width[i],
                    &work.height[i]);
    }
    MCDFreeMemoryLong(&work.angle);
    mcdWorkListsBecomeOutputs(c, work, count);
    return {0, true, nullptr};
}

// Option 5's second half: each bounding-box copy turned by its code into
// new set B lists.
McdPathEnd mcdTurnCopies(McdOutputContext& c, McdWork& work)
{
    const int32_t count = *c.outNumber;
    if (!mcdNewOutputLists(c, count))
        return mcdReleaseAll(c, work, count);
    for (int32_t i = 0; i < *c.outNumber; ++i) {
        uint8_t* turned = (*c.outImage)[i] = mcdNewImage(c, work.width[i], work.height[i]);
        if (turned == nullptr)
            return mcdReleaseAll(c, work, count);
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
    McdWork work;
    if (!work.Allocate(c, count)) {
        work.Release(count);
        return mcdNoMemory();
    }
    for (int32_t i = 0; i < *c.outNumber; ++i) {
        const auto w = static_cast<uint32_t>(c.max_x[i] + 1 - c.min_x[i]);
        const auto h = static_cast<uint32_t>(c.max_y[i] + 1 - c.min_y[i]);
        work.width[i] = w;
        work.height[i] = h;
        uint8_t* copy = work.image[i] = mcdNewImage(c, w, h);
        if (copy == nullptr) {
            work.Release(count);
            return mcdNoMemory();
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
