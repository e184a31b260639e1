// SelfRecognitionKit - what the self-recognition reports share: the four
// slots built by their initialisers, one traced shape matched in record
// mode without a text line, and the tally of right and wrong answers.
//
//   benchkit::CircularGap     degrees between two angles
//   benchkit::HeldOutFace     a face no table was measured from
//   benchkit::Tally           shapes, right and wrong answers
//   benchkit::BuiltSlots      the four slots and one slot's answer
//   benchkit::FaceRecipe      a one-recipe book drawing a face unchanged
//   benchkit::TableCodes      a slot's code points, each once
//   benchkit::ReportFaces     one slot on held-out faces, per face and turn
#pragma once

#include "GlyphTrace.h"
#include "Measure.h"
#include "Recipes.h"

#include "orientation/matcher/AOanalysis.h"
#include "orientation/matcher/AOdatabase.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace benchkit {

// Degrees from a to the nearest of b, b + 360, b - 360.
inline int32_t CircularGap(int32_t a, int32_t b)
{
    const int32_t d = std::abs(a - b) % 360;
    return std::min(d, 360 - d);
}

struct HeldOutFace {
    const char* name;
    const char* package;
    const char* path;
    const char* family;
};

// Glyphs are drawn at 44 px per em (about 10.5 pt at 300 dpi), in the four
// quarter turns.
inline constexpr int32_t kPixelsPerEm = 44;
inline constexpr int32_t kTurns[] = {0, 90, 180, 270};

// Right within 15 degrees of the turn, wrong 45 or more off.
struct Tally {
    int32_t shapes = 0;
    int32_t right = 0;
    int32_t wrong = 0;
    void Add(int32_t angle, int32_t turn)
    {
        ++shapes;
        right += angle >= 0 && CircularGap(angle, turn) <= 15;
        wrong += angle >= 0 && CircularGap(angle, turn) >= 45;
    }
};

// The four slots built by their initialisers, released at the end.
class BuiltSlots {
public:
    BuiltSlots()
    {
        std::memset(slots_, 0, sizeof slots_);
        built_ = AOInitChineseCharsDatabase(&slots_[0]) == 0 &&
                 AOInitJapaneseCharsDatabase(&slots_[1]) == 0 &&
                 AOInitKoreanCharsDatabase(&slots_[2]) == 0 &&
                 AOInitEnglishCharsDatabase(&slots_[3]) == 0;
    }
    bool built() const { return built_; }
    ~BuiltSlots() { AOFreeDatabase(slots_); }
    BuiltSlots(const BuiltSlots&) = delete;
    BuiltSlots& operator=(const BuiltSlots&) = delete;

    const AOLangSupport& slot(int32_t s) const { return slots_[s]; }

    // Slot s's angle for one shape in record mode without a text line; -1
    // when the slot records nothing.
    int32_t Angle(int32_t s, const aot::TracedShape& traced)
    {
        for (AOLangSupport& each : slots_)
            std::memset(&each.result, 0, sizeof each.result);
        std::vector<AOPContourPoint> points = traced.points;
        AOPContour contour{};
        contour.points = points.data();
        contour.pointCount = static_cast<int32_t>(points.size());
        AOPCharShape shape{};
        shape.outer = &contour;
        shape.holeCount = traced.holes;
        std::vector<int32_t> score(AO_DEGREES, 0);
        AOWcharDistanceMatchViaFT(slots_, 0, 0, &shape, 1, 10, 32, -1.0, score.data(),
                                  AO_DECISION_THRESHOLD);
        const AOLangResult& r = slots_[s].result;
        return r.matchCount >= 1 ? r.angle[0] : -1;
    }

private:
    AOLangSupport slots_[AO_LANG_SLOTS];
    bool built_ = false;
};

// A book whose label "L" holds one recipe: the face at ppem, drawn
// unchanged. False with error set when the text does not read.
inline bool FaceRecipe(const HeldOutFace& f, const char* style, int32_t ppem, aot::RecipeBook& book,
                       std::string& error)
{
    std::istringstream text("table self\nfont F " + std::string(f.package) + " " + f.path + " \"" +
                            f.family + "\"" + (style ? std::string(" ") + style : "") +
                            "\nlabel L\nrecipe F " + std::to_string(ppem) + " 0 128 1.00\n");
    return aot::ReadRecipes(text, "faces", book, error);
}

// Whether the matcher sees the traced shape at all: enough points, few
// holes.
inline bool Matchable(const aot::TracedShape& s)
{
    return static_cast<int32_t>(s.points.size()) >= aot::kMinSamplePoints && s.holes <= 10;
}

// The slot's code points, each once, in table order.
inline std::vector<int32_t> TableCodes(const AOLangSupport& slot)
{
    std::vector<int32_t> codes;
    for (int32_t g = 0; g < AO_HOLE_GROUPS; ++g)
        for (int32_t i = 0; i < slot.count[g]; ++i)
            if (std::find(codes.begin(), codes.end(), slot.table[g][i].code) == codes.end())
                codes.push_back(slot.table[g][i].code);
    return codes;
}

// Slot s on each face (drawn in style, nullptr any) in each quarter turn:
// every code point drawn at kPixelsPerEm, every matchable shape matched.
// Prints code points, skipped, shapes, right and wrong per face and turn,
// and the right and wrong code points where the goal (a quarter of the
// shapes right, at most half as many wrong as right) is missed. Returns
// the number of missed cases, -1 when a face does not read.
inline int32_t ReportFaces(BuiltSlots& slots, int32_t s, const std::vector<int32_t>& codes,
                           const HeldOutFace* faces, size_t faceCount, const char* style)
{
    int32_t missed = 0;
    for (size_t fi = 0; fi < faceCount; ++fi) {
        const HeldOutFace& f = faces[fi];
        aot::RecipeBook book;
        std::string error;
        if (!FaceRecipe(f, style, kPixelsPerEm, book, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return -1;
        }
        aot::GlyphDrawer drawer(book);
        const aot::Recipe& recipe = book.labels.at("L")[0];
        for (const int32_t turn : kTurns) {
            Tally tally;
            int32_t skipped = 0;
            std::string rightCodes, wrongCodes;
            for (const int32_t code : codes) {
                aot::DrawnGlyph how;
                how.quarterTurn = turn;
                int32_t face = -1;
                const auto shapes = drawer.Shapes(recipe, code, how, &face, error);
                if (!shapes) {
                    ++skipped;
                    continue;
                }
                for (const aot::TracedShape& shape : *shapes) {
                    if (!Matchable(shape))
                        continue;
                    const int32_t angle = slots.Angle(s, shape);
                    const Tally before = tally;
                    tally.Add(angle, turn);
                    char hex[16];
                    std::snprintf(hex, sizeof hex, " U+%04X", static_cast<unsigned>(code));
                    rightCodes += tally.right > before.right ? hex : "";
                    wrongCodes += tally.wrong > before.wrong ? hex : "";
                }
            }
            std::printf("%-14s %3d degrees: %2zu code points, %2d skipped, %3d shapes, %3d right, "
                        "%3d wrong\n",
                        f.name, turn, codes.size(), skipped, tally.shapes, tally.right,
                        tally.wrong);
            const bool met = 4 * tally.right >= tally.shapes && 2 * tally.wrong <= tally.right;
            missed += !met;
            if (!met)
                std::printf("  right:%s\n  wrong:%s\n", rightCodes.c_str(), wrongCodes.c_str());
        }
    }
    return missed;
}

}  // namespace benchkit
