// AOdatabase_ch - the Chinese reference-character table, slot 0 of the database:
//
//   AOInitChineseCharsDatabase   fills the slot given
//
// Groups by hole count: 0 to 5 and 7, 221 records. The records are constant arrays in
// AOdatabase_ch_records.inc, which tools/aotables writes from its
// manifest; the shared build copies them into the slot's C-heap blocks.
#include "orientation/matcher/AOdatabase.h"
#include "orientation/tables/AOdatabaseBuild.h"

#include "AOdatabase_ch_records.inc"

extern "C" int32_t AOInitChineseCharsDatabase(AOLangSupport* pSlot)
{
    return aoBuildLanguageTable(pSlot, kAOChineseTable);
}
