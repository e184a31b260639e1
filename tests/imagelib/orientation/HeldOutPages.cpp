/*
 * Builds the held-out test pages from a fixed table of faces. HeldOutPassage loads a text through
 * LoadHeldOutText, caches it per text name and cuts out the face's share. LayOutHeldOutText sets
 * that text with the face's GlyphFace, which OpenFace also caches. Skewed turns a finished page by
 * a small angle, and TableFaceDigests collects the sha256 digests named in the provenance headers.
 * Every file is found through SourceDir, and the caches are function-local statics that live for
 * the process.
 */
#include "HeldOutPages.h"

#include "ProseSources.h"
#include "TempDir.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace aoheldout {

namespace {

constexpr const char* kNotoCore = "fonts-noto-core";
constexpr const char* kNotoCjk = "fonts-noto-cjk";
constexpr const char* kSansCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
constexpr const char* kSerifCjk = "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc";

// Each FontFile pairs a package name with a font path; a CJK collection file is shared by several
// faces, which the family name tells apart.
constexpr qtxtest::FontFile kNotoSans{kNotoCore,
                                      "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"};
constexpr qtxtest::FontFile kNotoSerif{kNotoCore,
                                       "/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf"};
constexpr qtxtest::FontFile kNotoSansCjk{kNotoCjk, kSansCjk};
constexpr qtxtest::FontFile kNotoSerifCjk{kNotoCjk, kSerifCjk};
constexpr qtxtest::FontFile kVlGothic{"fonts-vlgothic",
                                      "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf"};
constexpr qtxtest::FontFile kVlPGothic{"fonts-vlgothic",
                                       "/usr/share/fonts/truetype/vlgothic/VL-PGothic-Regular.ttf"};
constexpr qtxtest::FontFile kNanumGothic{"fonts-nanum",
                                         "/usr/share/fonts/truetype/nanum/NanumGothic.ttf"};
constexpr qtxtest::FontFile kNanumMyeongjo{"fonts-nanum",
                                           "/usr/share/fonts/truetype/nanum/NanumMyeongjo.ttf"};

// The provenance headers: the measured tables and the templates.
constexpr const char* kProvenanceSources[] = {
    "imagelib/orientation/tables/AOdatabase_en_records.inc",
    "imagelib/orientation/tables/AOdatabase_ch_records.inc",
    "imagelib/orientation/tables/AOdatabase_jp_records.inc",
    "imagelib/orientation/tables/AOdatabase_kr_records.inc",
    "imagelib/orientation/recognition/AOCPR_FontTemplates.cpp"};

// Only these four characters count as white space, so any other space character stays in the text.
bool IsWhite(char32_t c)
{
    return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r';
}

// The bytes go into the string unchanged; decoding is left to the caller.
std::string ReadText(const std::string& path)
{
    const std::vector<uint8_t> bytes = qtxtest::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

const char* ScriptName(Script script)
{
    switch (script) {
    case Script::Latin:
        return "Latin";
    case Script::Chinese:
        return "Chinese";
    case Script::Japanese:
        return "Japanese";
    case Script::Korean:
        return "Korean";
    }
    // Reached only for a value outside the four enumerators.
    return "?";
}

const std::vector<HeldOutFace>& HeldOutFaces()
{
    using qtxtest::font_files::kDejaVuSans;
    using qtxtest::font_files::kDejaVuSerif;
    using qtxtest::font_files::kWenQuanYiMicroHei;
    // Built once on first call. Faces sharing a textName take passage 0 to passages-1 of it, so
    // the four "latin" faces take quarters 0 to 3, while zh-hans and zh-hant are each split in
    // two.
    static const std::vector<HeldOutFace> faces = {
        {Script::Latin, "DejaVu Serif", "latin", kDejaVuSerif, "", 10, 0, 4},
        {Script::Latin, "DejaVu Sans", "latin", kDejaVuSans, "", 11, 1, 4},
        {Script::Latin, "Noto Serif", "latin", kNotoSerif, "", 12, 2, 4},
        {Script::Latin, "Noto Sans", "latin", kNotoSans, "", 11, 3, 4},
        {Script::Chinese, "Noto Sans CJK SC", "zh-hans", kNotoSansCjk, "Noto Sans CJK SC", 10, 0,
         2},
        {Script::Chinese, "WenQuanYi Micro Hei", "zh-hans", kWenQuanYiMicroHei, "", 12, 1, 2},
        {Script::Chinese, "Noto Serif CJK TC", "zh-hant", kNotoSerifCjk, "Noto Serif CJK TC", 11, 0,
         2},
        {Script::Chinese, "Noto Sans CJK TC", "zh-hant", kNotoSansCjk, "Noto Sans CJK TC", 12, 1,
         2},
        {Script::Japanese, "Noto Sans CJK JP", "ja", kNotoSansCjk, "Noto Sans CJK JP", 10, 0, 4},
        {Script::Japanese, "Noto Serif CJK JP", "ja", kNotoSerifCjk, "Noto Serif CJK JP", 11, 1, 4},
        {Script::Japanese, "VL Gothic", "ja", kVlGothic, "", 12, 2, 4},
        {Script::Japanese, "VL PGothic", "ja", kVlPGothic, "", 11, 3, 4},
        {Script::Korean, "NanumGothic", "ko", kNanumGothic, "", 10, 0, 4},
        {Script::Korean, "NanumMyeongjo", "ko", kNanumMyeongjo, "", 11, 1, 4},
        {Script::Korean, "Noto Sans CJK KR", "ko", kNotoSansCjk, "Noto Sans CJK KR", 12, 2, 4},
        {Script::Korean, "Noto Serif CJK KR", "ko", kNotoSerifCjk, "Noto Serif CJK KR", 11, 3, 4},
    };
    return faces;
}

std::string SourceDir()
{
    // A set but empty variable counts as unset, and the build fallback or the throw applies.
    if (const char* dir = std::getenv("QTX_SOURCE_DIR"); dir != nullptr && *dir != '\0')
        return dir;
#ifdef QTX_SOURCE_DIR_FALLBACK
    return QTX_SOURCE_DIR_FALLBACK;
#else
    throw std::runtime_error("QTX_SOURCE_DIR is not set");
#endif
}

std::u32string LoadHeldOutText(const std::string& textName)
{
    const std::string path = SourceDir() + "/tests/imagelib/orientation/data/" + textName + ".txt";
    const std::u32string raw = qtxtest::DecodeUtf8(ReadText(path));
    // Only the spaced texts keep spaces. For " a \n b " the leading space is dropped because text
    // is still empty, the space after a is kept, the newline is skipped because the last character
    // is already a space, and the trailing space is popped below, giving "a b". In the other texts
    // every white character is dropped.
    const bool spaced = textName == "latin" || textName == "ko";
    std::u32string text;
    for (char32_t c : raw) {
        if (!IsWhite(c))
            text += c;
        else if (spaced && !text.empty() && text.back() != U' ')
            text += U' ';
    }
    if (!text.empty() && text.back() == U' ')
        text.pop_back();
    return text;
}

Passage HeldOutPassage(const HeldOutFace& face)
{
    // An empty entry means not yet loaded, so a text that loads empty is read again on every call.
    static std::map<std::string, std::u32string> texts;
    auto& text = texts[face.textName];
    if (text.empty())
        text = LoadHeldOutText(face.textName);
    // The product is taken before dividing, so adjacent passages share a boundary and together
    // cover the whole text. With size 1001 and passages 4, passage 1 is 250..500 and passage 3 is
    // 750..1001.
    const size_t begin = text.size() * static_cast<size_t>(face.passage) / face.passages;
    const size_t end = text.size() * static_cast<size_t>(face.passage + 1) / face.passages;
    Passage p;
    p.offset = begin;
    p.text = text.substr(begin, end - begin);
    // A passage never opens on a space.
    while (!p.text.empty() && p.text.front() == U' ') {
        p.text.erase(0, 1);
        ++p.offset;
    }
    return p;
}

const qtxtest::GlyphFace& OpenFace(const HeldOutFace& face)
{
    static std::map<std::string, std::unique_ptr<qtxtest::GlyphFace>> opened;
    // Keyed by path and family, so one collection file opens once for each family. The heap object
    // keeps each returned reference valid for the process.
    auto& glyphs = opened[std::string(face.file.path) + "|" + face.family];
    if (!glyphs)
        glyphs = std::make_unique<qtxtest::GlyphFace>(face.file, face.family);
    return *glyphs;
}

qtxtest::RawImage Skewed(const qtxtest::RawImage& page, double degrees, uint8_t paper)
{
    const double radians = degrees * std::acos(-1.0) / 180.0;
    const double c = std::cos(radians), s = std::sin(radians);
    // The centre lies between pixel centres; for a width of 100, cx is 49.5.
    const double cx = (page.width - 1) / 2.0, cy = (page.height - 1) / 2.0;
    const size_t n = static_cast<size_t>(page.components);
    qtxtest::RawImage out = page;
    // Every byte is filled with paper first, so any target whose source falls outside the page
    // stays paper.
    std::fill(out.pixels.begin(), out.pixels.end(), paper);
    // The point that a clockwise turn brings to (x, y), rows growing
    // downwards, is (cx + dx c + dy s, cy - dx s + dy c), dx = x - cx and
    // dy = y - cy: along a row both move by (c, -s) a pixel.
    for (int y = 0; y < page.height; ++y) {
        const double dy = y - cy;
        // These are the source coordinates for x = 0, where dx = -cx. The +0.5 makes the floor
        // below round to the nearest pixel.
        double fx = cx - cx * c + dy * s + 0.5, fy = cy + cx * s + dy * c + 0.5;
        // Rows are taken as width times components bytes, with no padding between them.
        uint8_t* to = out.pixels.data() + static_cast<size_t>(y) * page.width * n;
        for (int x = 0; x < page.width; ++x, fx += c, fy -= s, to += n) {
            const auto sx = static_cast<long>(std::floor(fx));
            const auto sy = static_cast<long>(std::floor(fy));
            if (sx < 0 || sy < 0 || sx >= page.width || sy >= page.height)
                continue;
            std::copy_n(page.pixels.data() + (static_cast<size_t>(sy) * page.width + sx) * n, n,
                        to);
        }
    }
    return out;
}

qtxtest::ProsePage LayOutHeldOutPage(const HeldOutFace& face, const PageLook& look)
{
    return LayOutHeldOutText(face, HeldOutPassage(face).text, look);
}

qtxtest::ProsePage LayOutHeldOutText(const HeldOutFace& face, const std::u32string& text,
                                     const PageLook& look)
{
    qtxtest::ProsePageSpec spec;
    spec.dpi = look.dpi;
    // The margin is fixed, and the body size comes from the face, not from the look.
    spec.marginMm = 25.0;
    spec.bodyPt = face.pointSize;
    spec.bitsPerPixel = look.bits;
    spec.paper = look.paper;
    spec.ink = look.ink;
    spec.paperTint = look.paperTint;
    spec.inkColour = look.inkColour;
    spec.maxLines = look.maxLines;
    spec.darkBands = look.darkBands;
    qtxtest::ProsePage page = qtxtest::LayOutProsePage(OpenFace(face), text, spec);
    // Any character the face could not draw makes the page unusable as a held-out page, so the
    // face's label is reported.
    if (page.skipped != 0)
        throw std::runtime_error(std::string(face.label) + " lacks " +
                                 std::to_string(page.skipped) + " characters of its text");
    return page;
}

std::set<std::string> TableFaceDigests()
{
    std::set<std::string> digests;
    // The capture is the 64 lowercase hex digits alone.
    const std::regex digest("sha256 ([0-9a-f]{64})");
    for (const char* source : kProvenanceSources) {
        // The header: the comment lines before the first line of code.
        std::istringstream lines(ReadText(SourceDir() + "/" + source));
        std::string line;
        std::smatch m;
        // rfind at 0 tests the "//" prefix, so reading stops at the first line that does not start
        // with it, a blank line included. The set merges digests repeated across the sources.
        while (std::getline(lines, line) && line.rfind("//", 0) == 0)
            if (std::regex_search(line, m, digest))
                digests.insert(m[1].str());
    }
    return digests;
}

}  // namespace aoheldout
