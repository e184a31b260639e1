// AOdatabase - the reference-character database's storage, its per-page
// clearing and its release.
//
//   g_ao_s_LangSupport    the four language slots
//   bIsDatabaseCreated    built flag, set by AOFourier
//   AOInitResultStruct    the four result lists cleared
//   AOFreeDatabase        tables freed, results cleared, flag cleared
#include "orientation/matcher/AOdatabase.h"

#include "frame/Public.h"

extern "C" {

AOLangSupport g_ao_s_LangSupport[AO_LANG_SLOTS] = {};

int32_t AOInitResultStruct(void)
{
    for (AOLangSupport& slot : g_ao_s_LangSupport)
        slot.result = AOLangResult{};
    return 0;
}

void AOFreeDatabase(AOLangSupport* pSlots)
{
    if (pSlots == nullptr)
        return;
    for (int32_t s = 0; s < AO_LANG_SLOTS; ++s) {
        AOLangSupport& slot = pSlots[s];
        slot.result = AOLangResult{};
        for (int32_t g = 0; g < AO_HOLE_GROUPS; ++g) {
            if (slot.table[g] == nullptr)
                continue;  // a count without its table is left as it is
            FreeMemoryInternal(slot.table[g]);
            slot.table[g] = nullptr;
            slot.count[g] = 0;
        }
    }
    // The next AOFourier builds the tables again.
    bIsDatabaseCreated = 0;
}

}  // extern "C"

int32_t bIsDatabaseCreated = 0;
