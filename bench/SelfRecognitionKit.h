// SelfRecognitionKit - what the self-recognition reports share: the four
// slots built by their initialisers, one traced shape matched in record
// mode without a text line, and the tally of right and wrong answers.
//
//   benchkit::CircularGap     degrees between two angles
//   benchkit::HeldOutFace     a face no table was measured from
//   benchkit::Tally           shapes, right and wrong answers
//   benchkit::BuiltSlots      the four slots and one slot's answer
//   benchkit::FaceRecipe      a one-recipe book drawing a face unchanged
#pragma once

#include "GlyphTrace.h"
#include "Recipes.h"

#include "orientation/AOanalysis.h"
#include "orientation/AOdatabase.h"

#include <algorithm>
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

}  // namespace benchkit
