// AOdatabase_kr - the Korean reference-character table, slot 2 of the database:
//
//   AOInitKoreanCharsDatabase   fills the slot given
//
// Groups by hole count: 0, 1 and 2, 153 records.
// Until its records are laid down here the initialiser builds nothing:
// the slot stays unbuilt (every table NULL, every count 0, the result
// list untouched), so the matcher finds no Korean character there.
#include "orientation/AOdatabase.h"

extern "C" int32_t AOInitKoreanCharsDatabase(AOLangSupport*)
{
    return 0;
}
