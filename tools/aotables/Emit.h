// Emit - writes a table's records as the C++ source its initialiser
// includes (imagelib/orientation/tables/AOdatabase_<xx>_records.inc).
//
//   aot::TableFile         the four tables: manifest name, file suffix, title
//   aot::FindTableFile     one of them by manifest name
//   aot::SkeletonRecords   the records a manifest fixes by itself
//   aot::EmitRecords       the source text of a table's records
//
// The text depends on nothing but its arguments (no date, host or path),
// so the same records give the same bytes on every run. It opens with
// "// clang-format off": generated tables keep their own layout.
#pragma once

#include "Manifest.h"

#include <string>
#include <vector>

namespace aot {

struct TableFile {
    const char* table;   // manifest name: "chinese"
    const char* suffix;  // of AOdatabase_<suffix>_records.inc: "ch"
    const char* title;   // in names and comments: "Chinese"
};

// nullptr for a name that is none of latin, chinese, japanese, korean.
const TableFile* FindTableFile(const std::string& table);

// "AOdatabase_<suffix>_records.inc".
std::string RecordsFileName(const TableFile& file);

// Records by group, as many as the manifest's groups line says.
using GroupRecords = std::vector<std::vector<AOCharRecord>>;

// Each row's record with its name, code and startDirFlag, the rows given
// whole as they are given, every other value 0.
GroupRecords SkeletonRecords(const Manifest& m);

// The source text: a head comment (its fixed lines, then headLines), then
// per group one "static const AOCharRecord" array in table order, then
// the table's AOLanguageTable naming them.
std::string EmitRecords(const TableFile& file, const GroupRecords& groups,
                        const std::vector<std::string>& headLines);

}  // namespace aot
