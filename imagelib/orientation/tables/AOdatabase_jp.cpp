// AOdatabase_jp - the Japanese reference-character table, slot 1 of the database:
//
//   AOInitJapaneseCharsDatabase   fills the slot given
//
// Groups by hole count: 0, 1 and 2, 111 records. The records are constant arrays in
// AOdatabase_jp_records.inc, which tools/aotables writes from its
// manifest; the shared build copies them into the slot's C-heap blocks.
#include "orientation/matcher/AOdatabase.h"
#include "orientation/tables/AOdatabaseBuild.h"

#include "AOdatabase_jp_records.inc"

extern "C" int32_t AOInitJapaneseCharsDatabase(AOLangSupport* pSlot)
{
    return aoBuildLanguageTable(pSlot, kAOJapaneseTable);
}
