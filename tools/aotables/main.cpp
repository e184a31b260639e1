// aotables - the orientation engine's reference-character tables, from
// their manifests to the sources the initialisers include.
//
//   aotables emit --skeleton TABLE [--out DIR] [--manifest FILE]
//
// TABLE is latin, chinese, japanese or korean. The manifest defaults to
// tools/aotables/manifest/TABLE.txt and DIR to imagelib/orientation/tables
// of this source tree. --skeleton writes the records the manifest fixes by
// itself: each row's name, code and startDirFlag, the rows given whole,
// every other value 0.
//
// Exit status: 0 written, 1 the manifest or the output failed, 2 usage.
#include "Emit.h"
#include "Manifest.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

namespace {

const char kUsage[] = "usage: aotables emit --skeleton TABLE [--out DIR] [--manifest FILE]\n"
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

int Emit(int argc, char** argv)
{
    std::string table, out, manifestPath;
    bool skeleton = false;
    for (int i = 0; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--skeleton") == 0 && i + 1 < argc && table.empty()) {
            skeleton = true;
            table = argv[++i];
        } else if (std::strcmp(a, "--out") == 0 && i + 1 < argc && out.empty()) {
            out = argv[++i];
        } else if (std::strcmp(a, "--manifest") == 0 && i + 1 < argc && manifestPath.empty()) {
            manifestPath = argv[++i];
        } else {
            return Usage();
        }
    }
    const aot::TableFile* file = aot::FindTableFile(table);
    if (!skeleton || file == nullptr)
        return Usage();
    if (manifestPath.empty())
        manifestPath =
            std::string(AOTABLES_SOURCE_DIR) + "/tools/aotables/manifest/" + table + ".txt";
    if (out.empty())
        out = std::string(AOTABLES_SOURCE_DIR) + "/imagelib/orientation/tables";

    std::ifstream in(manifestPath);
    if (!in) {
        std::cerr << "aotables: cannot read " << manifestPath << "\n";
        return 1;
    }
    aot::Manifest m;
    std::string error;
    if (!aot::ReadManifest(in, manifestPath, m, error)) {
        std::cerr << "aotables: " << error << "\n";
        return 1;
    }
    if (m.table != table) {
        std::cerr << "aotables: " << manifestPath << " is the manifest of " << m.table << "\n";
        return 1;
    }
    const std::string text =
        aot::EmitRecords(*file, aot::SkeletonRecords(m),
                         {"Only the rows given whole carry values; every other record holds its",
                          "name, code and start direction and zero elsewhere (a residual limit",
                          "of 0: it never matches)."});
    const std::string path = out + "/" + aot::RecordsFileName(*file);
    if (!WriteFile(path, text)) {
        std::cerr << "aotables: cannot write " << path << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "emit") == 0)
        return Emit(argc - 2, argv + 2);
    return Usage();
}
