// Emit - a table's records as C++ source. A record whose profile and
// angle function are all zero takes one line; any other record takes four
// (the scalars with ft, distanceFn, curve, the last scalars).
#include "Emit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace aot {

namespace {

// FindTableFile searches these rows in this order. The suffix builds the file name and the title
// builds the array and table names: the chinese row gives AOdatabase_ch_records.inc,
// kAOChineseGroup3 and kAOChineseTable.
constexpr TableFile kTableFiles[] = {
    {"chinese", "ch", "Chinese"},
    {"japanese", "jp", "Japanese"},
    {"korean", "kr", "Korean"},
    {"latin", "en", "Latin"},
};

// A name as a string literal: printable ASCII as it is, other bytes as
// three-digit octal escapes (which no following digit can extend).
std::string NameLiteral(const char* name)
{
    std::string s = "\"";
    // Reading stops after AO_NAME_SIZE bytes as well as at a NUL, so a name that fills its field
    // with no terminator stays bounded.
    for (size_t i = 0; i < AO_NAME_SIZE && name[i] != '\0'; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        if (c == '"' || c == '\\') {
            s += '\\';
            s += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            s += static_cast<char>(c);
        } else {
            char esc[5];
            // esc holds a backslash, three digits and the NUL. An unsigned char is at most octal
            // 377, so three digits always suffice: byte 0xE9 becomes \351.
            std::snprintf(esc, sizeof esc, "\\%03o", c);
            s += esc;
        }
    }
    return s + "\"";
}

std::string DoubleLiteral(double v)
{
    char text[40];
    // A whole value under 1e15 prints with one decimal, so 1234 becomes 1234.0 and stays a double
    // literal. Any other value takes 17 significant digits, enough to read back the same double:
    // 0.1 becomes 0.10000000000000001.
    if (std::nearbyint(v) == v && std::fabs(v) < 1e15)
        std::snprintf(text, sizeof text, "%.1f", v);
    else
        std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// {a, b, ...}, or {} when every entry is 0.
template <typename T>
std::string ArrayLiteral(const T* values, size_t n)
{
    // The all-zero test runs first because EmitRecord compares the result against "{}" to choose
    // the one-line form.
    bool zero = true;
    for (size_t i = 0; i < n; ++i)
        zero = zero && values[i] == 0;
    if (zero)
        return "{}";
    std::string s = "{";
    for (size_t i = 0; i < n; ++i) {
        if (i > 0)
            s += ", ";
        // The cast makes int8_t curve entries print as numbers rather than as characters.
        s += std::to_string(static_cast<int32_t>(values[i]));
    }
    return s + "}";
}

std::string GroupArrayName(const TableFile& file, size_t g)
{
    // For example, the Latin table's group 2 is named kAOLatinGroup2.
    return std::string("kAO") + file.title + "Group" + std::to_string(g);
}

void EmitRecord(std::ostream& out, const AOCharRecord& r, size_t position)
{
    char code[16];
    // The code prints as at least four uppercase hex digits, such as 0x4E2D. The 16 bytes hold 0x,
    // eight digits and the NUL.
    std::snprintf(code, sizeof code, "0x%04X", static_cast<unsigned>(r.code));
    const std::string head = "    {" + NameLiteral(r.name) + ", " + code + ", " +
                             ArrayLiteral(r.ft, 16) + ", " + DoubleLiteral(r.ftNorm2) + ", " +
                             DoubleLiteral(r.residualLimit) + ", " + std::to_string(r.l1Limit) +
                             ", " + std::to_string(r.whRatioMin) + ", " +
                             std::to_string(r.whRatioMax) + ",";
    const std::string profile = ArrayLiteral(r.distanceFn, 128);
    const std::string curve = ArrayLiteral(r.curve, 64);
    const std::string tail = std::to_string(r.curveLimit) + ", " +
                             std::to_string(static_cast<int32_t>(r.startDirFlag)) + ", " +
                             ArrayLiteral(r.reserved, 3) + "},";
    // When both long arrays are empty, the record keeps its zero initialisers inline on its single
    // line.
    if (profile == "{}" && curve == "{}") {
        out << head << " {}, {}, " << tail << "  // " << position << "\n";
        return;
    }
    // Otherwise the position comment ends the scalar line, and the profile, curve and tail each
    // follow on their own indented line.
    out << head << "  // " << position << "\n"
        << "     " << profile << ",\n"
        << "     " << curve << ",\n"
        << "     " << tail << "\n";
}

}  // namespace

// The returned pointer refers to the static table, so it stays valid for the whole run.
const TableFile* FindTableFile(const std::string& table)
{
    for (const TableFile& f : kTableFiles)
        if (table == f.table)
            return &f;
    return nullptr;
}

std::string RecordsFileName(const TableFile& file)
{
    return std::string("AOdatabase_") + file.suffix + "_records.inc";
}

GroupRecords SkeletonRecords(const Manifest& m)
{
    // resize value-initialises each record, so every field that no row sets reads as 0, including
    // the name bytes after a short name.
    GroupRecords groups(AO_HOLE_GROUPS);
    for (size_t g = 0; g < groups.size(); ++g)
        groups[g].resize(static_cast<size_t>(m.groups[g]));
    // Rows must name a group below AO_HOLE_GROUPS and a position below that group's size in the
    // manifest.
    for (const ManifestRow& row : m.rows) {
        AOCharRecord& r = groups[row.group][row.position];
        std::copy(row.name.begin(), row.name.end(), r.name);
        r.code = row.code;
        r.startDirFlag = row.startDirFlag;
    }
    // Full rows are applied after the skeleton rows, so a full row replaces the whole record at
    // its position, including name, code and startDirFlag.
    for (const ManifestFullRow& f : m.fullRows)
        groups[f.group][f.position] = f.record;
    return groups;
}

std::string EmitRecords(const TableFile& file, const GroupRecords& groups,
                        const std::vector<std::string>& headLines)
{
    std::ostringstream out;
    out << "// clang-format off\n"
        << "// " << RecordsFileName(file) << " - the " << file.title << " table's records:\n"
        << "// one constant array a hole group, in table order, and the table naming\n"
        << "// them. Written by tools/aotables from manifest/" << file.table << ".txt;\n"
        << "// regenerate rather than edit.\n";
    // An empty head line becomes a bare "//" with no trailing space.
    for (const std::string& line : headLines)
        out << "//" << (line.empty() ? "" : " ") << line << "\n";

    for (size_t g = 0; g < groups.size(); ++g) {
        // An empty group gets no array, and the table names it as nullptr.
        if (groups[g].empty())
            continue;
        out << "\n// Group " << g << ": " << groups[g].size() << " records.\n"
            << "static const AOCharRecord " << GroupArrayName(file, g) << "[" << groups[g].size()
            << "] = {\n";
        for (size_t p = 0; p < groups[g].size(); ++p)
            EmitRecord(out, groups[g][p], p);
        out << "};\n";
    }

    // The initialiser lists AO_HOLE_GROUPS array pointers in one brace list, then the same number
    // of counts in another. Groups past groups.size() count 0.
    out << "\nstatic const AOLanguageTable kAO" << file.title << "Table = {\n    {";
    for (size_t g = 0; g < AO_HOLE_GROUPS; ++g) {
        const bool used = g < groups.size() && !groups[g].empty();
        out << (g > 0 ? ",\n     " : "") << (used ? GroupArrayName(file, g) : "nullptr");
    }
    out << "},\n    {";
    for (size_t g = 0; g < AO_HOLE_GROUPS; ++g)
        out << (g > 0 ? ", " : "") << (g < groups.size() ? groups[g].size() : 0);
    out << "}};\n"
        << "// clang-format on\n";
    return out.str();
}

}  // namespace aot
