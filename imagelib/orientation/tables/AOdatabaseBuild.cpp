// AOdatabaseBuild - how a language's table of reference characters goes
// into its slot.
#include "orientation/tables/AOdatabaseBuild.h"

#include "orientation/records/AOTableAllocate.h"

#include "frame/ZTresources.h"

#include "lumenforge.h"

#include <cstring>

namespace {

uint32_t GroupBytes(int32_t count)
{
    return static_cast<uint32_t>(count) * static_cast<uint32_t>(sizeof(AOCharRecord));
}

}  // namespace

int32_t aoBuildLanguageTable(AOLangSupport* pSlot, const AOLanguageTable& table)
{
    if (pSlot == nullptr)
        return ZT_BAD_ARGUMENT;
    // Stays -1 when every group is empty; then nothing is allocated and all groups end as 0 and
    // NULL.
    int32_t lastUsed = -1;
    for (int32_t g = 0; g < AO_HOLE_GROUPS; ++g)
        if (table.count[g] > 0)
            lastUsed = g;

    for (int32_t g = 0; g <= lastUsed; ++g) {
        AOCharRecord* block = nullptr;
        // An empty group below lastUsed gets NULL and 0 with no allocation.
        if (table.count[g] > 0) {
            block = static_cast<AOCharRecord*>(
                g_aoTableAllocate(nullptr, GroupBytes(table.count[g]), LF_ALLOC_ZEROFILL));
            // Earlier blocks stay in the slot, still zero-filled because copying has not started;
            // later groups keep whatever they held.
            if (block == nullptr) {
                pSlot->table[g] = nullptr;
                pSlot->count[g] = 0;
                return ZT_NO_MEMORY;
            }
        }
        pSlot->table[g] = block;
        pSlot->count[g] = block != nullptr ? table.count[g] : 0;
    }
    for (int32_t g = lastUsed + 1; g < AO_HOLE_GROUPS; ++g)
        pSlot->count[g] = 0;
    for (int32_t g = lastUsed + 1; g < AO_HOLE_GROUPS; ++g)
        pSlot->table[g] = nullptr;

    // Copies only after every block exists. The count read back is 0 exactly where the table is
    // NULL, so no NULL destination reaches memcpy.
    for (int32_t g = 0; g <= lastUsed; ++g)
        if (pSlot->count[g] > 0)
            std::memcpy(pSlot->table[g], table.records[g], GroupBytes(pSlot->count[g]));
    return ZT_OK;
}
