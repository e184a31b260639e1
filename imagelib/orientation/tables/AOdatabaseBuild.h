// AOdatabaseBuild - how a language's table of reference characters goes
// into its slot; the four table initialisers share it.
//
//   AOLanguageTable        a language's constant records by hole group
//   aoBuildLanguageTable   allocates the slot's groups and copies the records
//
// Each group that has records gets one zero-filled C-heap block from
// g_aoTableAllocate, taken in group order; its table pointer and count are
// stored together once the block exists. An empty group below the last
// used one is set to NULL and 0 without an allocation, at its place in
// that order; the groups above the last used one are set to 0 and NULL
// after the last allocation. The records are copied only once every block
// exists, so a failed build leaves the blocks it took all zero, and an
// all-zero record never matches (its residual limit is 0).
#pragma once

#include "orientation/records/AORecords.h"

#include <cstdint>

// records[g] holds count[g] records in table order, NULL where count[g]
// is 0.
struct AOLanguageTable {
    const AOCharRecord* records[AO_HOLE_GROUPS];
    int32_t count[AO_HOLE_GROUPS];
};

// Builds table into *pSlot, whose table pointers and counts it overwrites
// without reading them (an earlier block is not freed); the result list is
// never touched. Returns 0 when every group is built; -2 at once when a
// block cannot be had, the failed group left NULL and 0 and the later ones
// not written; -4 for a NULL slot, which is left alone.
int32_t aoBuildLanguageTable(AOLangSupport* pSlot, const AOLanguageTable& table);
