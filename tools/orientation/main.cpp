// FontTemplateGen [--out FILE] [--micr FILE]: writes the font-position
// templates' data unit (by default to standard output) from Liberation Sans
// and Serif Regular and the hand-drawn MICR digits. Exit 0; 1 when an input
// cannot be read or measured or the output not written; 2 for a usage
// fault.
#include "FontTemplateGen.h"

#include "GlyphRaster.h"

#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
    ftg::Inputs inputs;
    inputs.sansPath = qtxtest::font_files::kLiberationSans.path;
    inputs.serifPath = qtxtest::font_files::kLiberationSerif.path;
    inputs.micrPath = FONT_TEMPLATE_GEN_DIR "/micr-digits.txt";
    std::string outPath;
    for (int i = 1; i < argc; ++i) {
        if (i + 1 < argc && std::strcmp(argv[i], "--out") == 0) {
            outPath = argv[++i];
        } else if (i + 1 < argc && std::strcmp(argv[i], "--micr") == 0) {
            inputs.micrPath = argv[++i];
        } else {
            std::cerr << "usage: FontTemplateGen [--out FILE] [--micr FILE]\n";
            return 2;
        }
    }
    try {
        const ftg::Generated generated = ftg::Generate(inputs);
        if (outPath.empty()) {
            std::cout << generated.text;
            return std::cout.flush() ? 0 : 1;
        }
        std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
        out << generated.text;
        out.close();
        if (!out) {
            std::cerr << outPath << ": cannot write\n";
            return 1;
        }
    } catch (const std::exception& e) {
        std::cerr << "FontTemplateGen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
