// aotables - the orientation engine's reference-character tables, from
// their manifests to the sources the initialisers include.
//
//   aotables emit --skeleton TABLE [--out DIR] [--manifest FILE]
//   aotables measure TABLE [--out DIR] [--rows G:FIRST-LAST]
//                          [--manifest FILE] [--recipes FILE]
//   aotables halfturn TABLE [--manifest FILE] [--recipes FILE]
//
// TABLE is latin, chinese, japanese or korean. The manifest defaults to
// tools/aotables/manifest/TABLE.txt, the recipes to
// tools/aotables/recipes/TABLE.txt and DIR to imagelib/orientation/tables
// of this source tree. --skeleton writes the records the manifest fixes by
// itself: each row's name, code and startDirFlag, the full rows,
// every other value 0. measure writes every row measured from drawn
// glyphs (Measure.h); with --rows only rows FIRST to LAST of group G, the
// others as the skeleton has them. halfturn measures the table as measure
// does, writes nothing and prints which records vote for text turned half a
// turn (HalfTurn.h).
//
// Exit status: 0 written (halfturn: no record votes more often on the
// turned text than on the upright), 1 an input, a measurement or the
// output failed (halfturn: a record does), 2 usage.
#include "Emit.h"
#include "HalfTurn.h"
#include "Manifest.h"
#include "Measure.h"
#include "Recipes.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

const char kUsage[] = "usage: aotables emit --skeleton TABLE [--out DIR] [--manifest FILE]\n"
                      "       aotables measure TABLE [--out DIR] [--rows G:FIRST-LAST]\n"
                      "                              [--manifest FILE] [--recipes FILE]\n"
                      "       aotables halfturn TABLE [--manifest FILE] [--recipes FILE]\n"
                      "  TABLE: latin, chinese, japanese or korean\n";

int Usage()
{
    std::cerr << kUsage;
    return 2;
}

// Writes text to path through a temporary file beside it, so a failed
// write leaves the old file whole.
bool WriteFile(const std::string& path, const std::string& text)
{
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.close();
        if (!out) {
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

// The whole file, or false.
bool ReadBytes(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    bytes = text.str();
    return static_cast<bool>(in) || in.eof();
}

std::string SourcePath(const std::string& folder, const std::string& table)
{
    return std::string(AOTABLES_SOURCE_DIR) + "/tools/aotables/" + folder + "/" + table + ".txt";
}

// Reads a table's file from folder (the tree's unless path is given),
// keeping its bytes: a manifest or a recipe book, both naming their table.
// False after a message.
template <class Book>
bool LoadTableFile(const char* folder, const std::string& table, std::string path, Book& book,
                   std::string& bytes,
                   bool (*read)(std::istream&, const std::string&, Book&, std::string&))
{
    if (path.empty())
        path = SourcePath(folder, table);
    if (!ReadBytes(path, bytes)) {
        std::cerr << "aotables: cannot read " << path << "\n";
        return false;
    }
    std::istringstream in(bytes);
    std::string error;
    if (!read(in, path, book, error)) {
        std::cerr << "aotables: " << error << "\n";
        return false;
    }
    if (book.table != table) {
        std::cerr << "aotables: " << path << " holds the " << folder << " of " << book.table
                  << "\n";
        return false;
    }
    return true;
}

int Write(const aot::TableFile& file, std::string out, const std::string& text)
{
    if (out.empty())
        out = std::string(AOTABLES_SOURCE_DIR) + "/imagelib/orientation/tables";
    const std::string path = out + "/" + aot::RecordsFileName(file);
    if (!WriteFile(path, text)) {
        std::cerr << "aotables: cannot write " << path << "\n";
        return 1;
    }
    return 0;
}

// The options after the command: "--name value" pairs, each once.
bool Options(int argc, char** argv, std::initializer_list<const char*> names,
             std::vector<std::string>& values)
{
    values.assign(names.size(), std::string());
    std::vector<bool> seen(names.size(), false);
    for (int i = 0; i < argc; ++i) {
        size_t k = 0;
        for (const char* name : names) {
            if (std::strcmp(argv[i], name) == 0)
                break;
            ++k;
        }
        if (k == names.size() || seen[k] || i + 1 >= argc)
            return false;
        seen[k] = true;
        values[k] = argv[++i];
    }
    return true;
}

int Emit(int argc, char** argv)
{
    std::vector<std::string> o;  // --skeleton, --out, --manifest
    if (!Options(argc, argv, {"--skeleton", "--out", "--manifest"}, o) || o[0].empty())
        return Usage();
    const aot::TableFile* file = aot::FindTableFile(o[0]);
    if (file == nullptr)
        return Usage();
    aot::Manifest m;
    std::string bytes;
    if (!LoadTableFile("manifest", o[0], o[2], m, bytes, aot::ReadManifest))
        return 1;
    const std::string text =
        aot::EmitRecords(*file, aot::SkeletonRecords(m),
                         {"Only the full rows carry values; every other record holds its",
                          "name, code and start direction and zero elsewhere (a residual limit",
                          "of 0: it never matches)."});
    return Write(*file, o[1], text);
}

// "G:FIRST-LAST" within the manifest's groups.
bool ParseRows(const std::string& text, const aot::Manifest& m, aot::RowSelection& rows)
{
    int g = -1, first = -1, last = -1, used = 0;
    if (std::sscanf(text.c_str(), "%d:%d-%d%n", &g, &first, &last, &used) != 3 ||
        used != static_cast<int>(text.size()) || g < 0 || g >= AO_HOLE_GROUPS || first < 0 ||
        last < first || last >= m.groups[g])
        return false;
    rows = {g, first, last};
    return true;
}

// The table measured by the command line's options; 0, or the exit status.
int MeasureFromOptions(int argc, char** argv, bool withOutput, aot::MeasureInput& input,
                       aot::MeasureOutput& output, std::string& out)
{
    if (argc < 1)
        return Usage();
    const std::string table = argv[0];
    const aot::TableFile* file = aot::FindTableFile(table);
    std::vector<std::string> o;  // --manifest, --recipes, --out, --rows
    if (file == nullptr)
        return Usage();
    if (withOutput ? !Options(argc - 1, argv + 1, {"--manifest", "--recipes", "--out", "--rows"}, o)
                   : !Options(argc - 1, argv + 1, {"--manifest", "--recipes"}, o))
        return Usage();
    o.resize(4);
    input.file = file;
    if (!LoadTableFile("manifest", table, o[0], input.manifest, input.manifestBytes,
                       aot::ReadManifest) ||
        !LoadTableFile("recipes", table, o[1], input.recipes, input.recipesBytes, aot::ReadRecipes))
        return 1;
    if (!o[3].empty() && !ParseRows(o[3], input.manifest, input.rows)) {
        std::cerr << "aotables: --rows " << o[3] << ": not G:FIRST-LAST of the table's rows\n";
        return 2;
    }
    std::string error;
    if (!aot::MeasureTable(input, output, error)) {
        std::cerr << "aotables: " << table << ": " << error << "\n";
        return 1;
    }
    out = o[2];
    return 0;
}

int Measure(int argc, char** argv)
{
    aot::MeasureInput input;
    aot::MeasureOutput output;
    std::string out;
    if (const int status = MeasureFromOptions(argc, argv, true, input, output, out))
        return status;
    return Write(*input.file, out, aot::EmitRecords(*input.file, output.groups, output.headLines));
}

int HalfTurn(int argc, char** argv)
{
    aot::MeasureInput input;
    aot::MeasureOutput output;
    std::string out;
    if (const int status = MeasureFromOptions(argc, argv, false, input, output, out))
        return status;
    const std::string table = input.file->table;
    aot::HalfTurnText text;
    try {
        text = aot::HalfTurnTextOf(table);
    } catch (const std::exception& e) {
        std::cerr << "aotables: " << e.what() << "\n";
        return 1;
    }
    const std::vector<aot::HalfTurnCount> counts =
        aot::CountHalfTurns(output.groups, aot::SlotOf(table), input.recipes, text);
    std::cout << table << ": matches answering upright on the " << text.characters.size()
              << " most frequent characters, drawn upright and turned 180 degrees\n"
              << aot::HalfTurnReport(output.groups, counts);
    for (const aot::HalfTurnCount& c : counts)
        if (c.Fails())
            return 1;
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "emit") == 0)
        return Emit(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "measure") == 0)
        return Measure(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "halfturn") == 0)
        return HalfTurn(argc - 2, argv + 2);
    return Usage();
}
