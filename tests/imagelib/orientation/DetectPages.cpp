/*
 * Builds Latin prose pages, caches them and runs the detector on them. LatinPage keys each page by
 * font path, point size, bits, dark bands and turn. It lays each one out once with a shared face
 * and text, turns it, and keeps it in a static map for the whole run. Detect passes the page's
 * buffer and geometry to KWDetectAngle, starting from the preset angle. The fixture frees the
 * database and swaps every slot initialiser for one that builds nothing, then restores them in
 * TearDown.
 */
#include "DetectPages.h"

#include "ProseSources.h"
#include "QuarterTurns.h"

#include <map>
#include <memory>
#include <tuple>

namespace aopages {

namespace {

constexpr qtxtest::Rgb kTintedPaper{245, 238, 215};
constexpr qtxtest::Rgb kDarkBlueInk{20, 30, 110};

const std::u32string& LatinText()
{
    // Loaded on the first call and shared by every page.
    static const qtxtest::ProseSource source = qtxtest::LoadProse(qtxtest::ProseScript::Latin);
    return source.text;
}

const qtxtest::GlyphFace& Face(const qtxtest::FontFile& file)
{
    // One face per font path, built on first use; the unique_ptr keeps each face's address fixed
    // as the map grows.
    static std::map<std::string, std::unique_ptr<qtxtest::GlyphFace>> faces;
    auto& face = faces[file.path];
    if (!face)
        face = std::make_unique<qtxtest::GlyphFace>(file);
    return *face;
}

int32_t BuildNothing(AOLangSupport*)
{
    return 0;
}

}  // namespace

std::string Describe(const PageKind& kind, int turn)
{
    std::string name = kind.font->path;
    // Keeps the file name only: "fonts/a.ttf" gives "a.ttf"; with no slash, npos + 1 wraps to 0
    // and the whole path stays.
    name = name.substr(name.find_last_of('/') + 1);
    return name + " " + std::to_string(kind.pointSize) + " pt, " + std::to_string(kind.bits) +
           " bit" + (kind.darkBands ? ", dark bands" : "") + ", turned " + std::to_string(turn);
}

const DetectPage& LatinPage(const PageKind& kind, int turn)
{
    using Key = std::tuple<std::string, double, int, bool, int>;
    // Map nodes never move on insertion, so references handed out earlier stay valid.
    static std::map<Key, DetectPage> pages;
    const Key key{kind.font->path, kind.pointSize, kind.bits, kind.darkBands, turn};
    auto found = pages.find(key);
    if (found != pages.end())
        return found->second;

    qtxtest::ProsePageSpec spec;
    spec.dpi = kDpi;
    spec.bodyPt = kind.pointSize;
    spec.bitsPerPixel = kind.bits;
    spec.darkBands = kind.darkBands;
    // Only 24-bit pages get the tint and ink; 1- and 8-bit pages keep the spec's defaults.
    if (kind.bits == 24) {
        spec.paperTint = kTintedPaper;
        spec.inkColour = kDarkBlueInk;
    }
    const qtxtest::ProsePage laid = qtxtest::LayOutProsePage(Face(*kind.font), LatinText(), spec);
    DetectPage page;
    page.bits = kind.bits;
    if (kind.bits == 1)
        page.bitmap = qtxtest::TurnClockwise(laid.bitmap, turn);
    else
        page.image = qtxtest::TurnClockwise(laid.image, turn);
    return pages.emplace(key, std::move(page)).first->second;
}

Detection Detect(const DetectPage& page, int32_t angleType, uint32_t mode, int32_t preset)
{
    // The angle starts at the preset, so a call that leaves it alone returns the preset.
    Detection d{0, preset};
    d.code = KWDetectAngle(const_cast<uint8_t*>(page.Data()), &d.angle, page.bits, page.Width(),
                           page.Height(), page.BytesPerLine(), kDpi, nullptr, nullptr, angleType,
                           mode, 0, 0, 0, 0);
    return d;
}

void ContourPositionOnly::SetUp()
{
    AOFreeDatabase(g_ao_s_LangSupport);
    for (int32_t s = 0; s < AO_LANG_SLOTS; ++s) {
        saved_[s] = g_aoSlotInitialisers[s];
        g_aoSlotInitialisers[s] = BuildNothing;
    }
}

void ContourPositionOnly::TearDown()
{
    AOFreeDatabase(g_ao_s_LangSupport);
    for (int32_t s = 0; s < AO_LANG_SLOTS; ++s)
        g_aoSlotInitialisers[s] = saved_[s];
}

}  // namespace aopages
