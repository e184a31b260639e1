// AOdatabase_kr - the Korean reference-character table, slot 2 of the database:
//
//   AOInitKoreanCharsDatabase   fills the slot given
//
// Groups by hole count: 0, 1 and 2, 153 records. The records are constant arrays in
// AOdatabase_kr_records.inc, which tools/aotables writes from its
// manifest; the shared build copies them into the slot's C-heap blocks.
#include "orientation/matcher/AOdatabase.h"
#include "orientation/tables/AOdatabaseBuild.h"

#include "AOdatabase_kr_records.inc"

extern "C" int32_t AOInitKoreanCharsDatabase(AOLangSupport* pSlot)
{
    return aoBuildLanguageTable(pSlot, kAOKoreanTable);
}
