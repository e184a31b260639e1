// McdTurnLists - the list handling and the small rules the turning output
// paths share.
#include "multicrop/outputs/McdTurnLists.h"

#include "multicrop/records/McdResults.h"

bool McdLists::Allocate(McdOutputContext& c, int32_t entries)
{
    // All three lists are attempted even after one fails, so a partial set can exist and must
    // still be released.
    image = static_cast<uint8_t**>(mcdCountList(c, entries, sizeof(uint8_t*)));
    width = static_cast<uint32_t*>(mcdCountList(c, entries, sizeof(uint32_t)));
    height = static_cast<uint32_t*>(mcdCountList(c, entries, sizeof(uint32_t)));
    return image != nullptr && width != nullptr && height != nullptr;
}

void McdLists::Release(int32_t entries)
{
    MCDFreeMemoryUnsignedChar2D(&image, entries);
    MCDFreeMemoryUnsignedLong(&width);
    MCDFreeMemoryUnsignedLong(&height);
}

bool mcdNewOutputLists(McdOutputContext& c, int32_t entries)
{
    // The pointers are stored even when Allocate fails, so set B holds whatever was made and the
    // caller's release covers it.
    McdLists out;
    const bool made = out.Allocate(c, entries);
    *c.outImage = out.image;
    *c.outWidth = out.width;
    *c.outHeight = out.height;
    return made;
}

void mcdWorkListsBecomeOutputs(McdOutputContext& c, McdLists& work, int32_t entries)
{
    // Set B's old lists and images go first; work is then reset so that it no longer holds the
    // lists it handed over.
    mcdReleaseOutputs(c, entries);
    *c.outImage = work.image;
    *c.outWidth = work.width;
    *c.outHeight = work.height;
    work = McdLists{};
}

McdTurn mcdTurnOfOption(int32_t option)
{
    // Any option up to 11, values below 8 included, gives the quarter counter-clockwise turn.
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
    return {2, false, "Memory allocate fail"};
}
