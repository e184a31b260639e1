// McdTurnLists - what the turning output paths share: the three lists of
// one kind, set B replaced by new lists or by the work lists, the fixed
// turn of an option and the one failure they report.
//
// Set B's pointers are replaced without releasing what they held: a caller
// that holds lists there releases them first.
#pragma once

#include <cstdint>

#include "multicrop/outputs/McdTurns.h"

// Three lists of one kind: images, widths, heights.
struct McdLists {
    uint8_t** image = nullptr;
    uint32_t* width = nullptr;
    uint32_t* height = nullptr;

    // All three allocated (entries each); false when any is missing.
    bool Allocate(McdOutputContext& c, int32_t entries);
    // The image list with its first entries images, and the size lists.
    void Release(int32_t entries);
};

// Set B's pointers dropped (not released) and three new lists put there;
// false when any is missing.
bool mcdNewOutputLists(McdOutputContext& c, int32_t entries);

// Set B's lists released with their images; the work lists take their place.
void mcdWorkListsBecomeOutputs(McdOutputContext& c, McdLists& work, int32_t entries);

// The turn an option of 8 to 19 names: a quarter counter-clockwise (8 to
// 11), a quarter clockwise (12 to 15), a half (16 to 19).
McdTurn mcdTurnOfOption(int32_t option);

// The bytes of a w x h image of the page's kind.
uint64_t mcdImageBytes(const McdOutputContext& c, uint32_t w, uint32_t h);

// The end of a turning path that ran out of memory.
McdPathEnd mcdNoMemory();
