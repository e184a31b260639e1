// AOdatabase_en - the Latin reference-character table, slot 3 of the database:
//
//   AOInitEnglishCharsDatabase   fills the slot given
//
// Groups by hole count: 0, 1 and 2, 143 records. The records are constant arrays in
// AOdatabase_en_records.inc, which tools/aotables writes from its
// manifest; the shared build copies them into the slot's C-heap blocks.
#include "orientation/matcher/AOdatabase.h"
#include "orientation/tables/AOdatabaseBuild.h"

#include "AOdatabase_en_records.inc"

extern "C" int32_t AOInitEnglishCharsDatabase(AOLangSupport* pSlot)
{
    return aoBuildLanguageTable(pSlot, kAOLatinTable);
}
