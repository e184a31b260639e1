// AOdatabase_en - the Latin reference-character table, slot 3 of the database:
//
//   AOInitEnglishCharsDatabase   fills the slot given
//
// Groups by hole count: 0, 1 and 2, 143 records.
// Until its records are laid down here the initialiser builds nothing:
// the slot stays unbuilt (every table NULL, every count 0, the result
// list untouched), so the matcher finds no Latin character there.
#include "orientation/AOdatabase.h"

extern "C" int32_t AOInitEnglishCharsDatabase(AOLangSupport*)
{
    return 0;
}
