// AOdatabase_jp - the Japanese reference-character table, slot 1 of the database:
//
//   AOInitJapaneseCharsDatabase   fills the slot given
//
// Groups by hole count: 0, 1 and 2, 111 records.
// Until its records are laid down here the initialiser builds nothing:
// the slot stays unbuilt (every table NULL, every count 0, the result
// list untouched), so the matcher finds no Japanese character there.
#include "orientation/AOdatabase.h"

extern "C" int32_t AOInitJapaneseCharsDatabase(AOLangSupport*)
{
    return 0;
}
