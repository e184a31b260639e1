// AOdatabase_ch - the Chinese reference-character table, slot 0 of the database:
//
//   AOInitChineseCharsDatabase   fills the slot given
//
// Groups by hole count: 0 to 5 and 7, 221 records.
// Until its records are laid down here the initialiser builds nothing:
// the slot stays unbuilt (every table NULL, every count 0, the result
// list untouched), so the matcher finds no Chinese character there.
#include "orientation/AOdatabase.h"

extern "C" int32_t AOInitChineseCharsDatabase(AOLangSupport*)
{
    return 0;
}
