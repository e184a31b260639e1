// The built Latin table on faces it was never measured from: each of its
// 36 letters drawn at 44 px per em (about 10.5 pt at 300 dpi), turned by
// quarter turns without resampling, made two-valued and traced as a
// page's block, and every shape of at least 32 points and at most 10 holes
// matched against the four built slots (record mode, no text line). A
// shape is right when the Latin slot's angle lies within 15 degrees of the
// turn and wrong when 45 or more off. Goal in every face and turn: at
// least half of the shapes right, and at most a third as many wrong as
// right. Prints shapes, right and wrong per face and turn, and per letter
// where the goal is missed. A report, not a benchmark: nothing is timed.
//
//     latin_self_recognition_report     (exit 0 whatever the figures)
#include "GlyphTrace.h"
#include "Measure.h"
#include "Recipes.h"

#include "orientation/AOanalysis.h"
#include "orientation/AOdatabase.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t kLatinSlot = 3;

// Degrees from a to the nearest of b, b + 360, b - 360.
int32_t CircularGap(int32_t a, int32_t b)
{
    const int32_t d = std::abs(a - b) % 360;
    return std::min(d, 360 - d);
}

// The 36 letters the table holds.
const char kLetters[] = "abcefghjkmnrtuvwyzABCDEFGJKLMNPRTUVW";

struct HeldOutFace {
    const char* name;
    const char* package;
    const char* path;
    const char* family;
};

const HeldOutFace kFaces[] = {
    {"DejaVuSans", "fonts-dejavu-core", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
     "DejaVu Sans"},
    {"DejaVuSerif", "fonts-dejavu-core", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
     "DejaVu Serif"},
    {"NotoSans", "fonts-noto-core", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
     "Noto Sans"},
    {"NotoSerif", "fonts-noto-core", "/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf",
     "Noto Serif"},
};

constexpr int32_t kPixelsPerEm = 44;
constexpr int32_t kTurns[] = {0, 90, 180, 270};

struct Tally {
    int32_t shapes = 0;
    int32_t right = 0;
    int32_t wrong = 0;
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
                 AOInitEnglishCharsDatabase(&slots_[kLatinSlot]) == 0;
    }
    bool built() const { return built_; }
    ~BuiltSlots() { AOFreeDatabase(slots_); }
    BuiltSlots(const BuiltSlots&) = delete;
    BuiltSlots& operator=(const BuiltSlots&) = delete;

    // The Latin slot's angle for one shape in record mode without a text
    // line; -1 when the slot records nothing.
    int32_t LatinAngle(const aot::TracedShape& traced)
    {
        for (AOLangSupport& s : slots_)
            std::memset(&s.result, 0, sizeof s.result);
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
        const AOLangResult& r = slots_[kLatinSlot].result;
        return r.matchCount >= 1 ? r.angle[0] : -1;
    }

private:
    AOLangSupport slots_[AO_LANG_SLOTS];
    bool built_ = false;
};

}  // namespace

int main()
{
    BuiltSlots slots;
    if (!slots.built()) {
        std::fprintf(stderr, "the tables could not be built\n");
        return 1;
    }
    int32_t missed = 0;
    for (const HeldOutFace& f : kFaces) {
        aot::RecipeBook book;
        std::string error;
        std::istringstream text("table latin\nfont F " + std::string(f.package) + " " + f.path +
                                " \"" + f.family + "\"\nlabel L\nrecipe F " +
                                std::to_string(kPixelsPerEm) + " 0 128 1.00\n");
        if (!aot::ReadRecipes(text, "faces", book, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        aot::GlyphDrawer drawer(book);
        const aot::Recipe& recipe = book.labels.at("L")[0];
        for (const int32_t turn : kTurns) {
            Tally tally;
            std::map<char, Tally> byLetter;
            for (const char* c = kLetters; *c != '\0'; ++c) {
                aot::DrawnGlyph how;
                how.quarterTurn = turn;
                int32_t face = -1;
                const auto shapes = drawer.Shapes(recipe, *c, how, &face, error);
                if (!shapes) {
                    std::fprintf(stderr, "%s %c: %s\n", f.name, *c, error.c_str());
                    return 1;
                }
                for (const aot::TracedShape& s : *shapes) {
                    if (static_cast<int32_t>(s.points.size()) < aot::kMinSamplePoints ||
                        s.holes > 10)
                        continue;
                    const int32_t angle = slots.LatinAngle(s);
                    const bool right = angle >= 0 && CircularGap(angle, turn) <= 15;
                    const bool wrong = angle >= 0 && CircularGap(angle, turn) >= 45;
                    for (Tally* t : {&tally, &byLetter[*c]}) {
                        ++t->shapes;
                        t->right += right;
                        t->wrong += wrong;
                    }
                }
            }
            std::printf("%-11s %3d degrees: %3d shapes, %3d right, %3d wrong\n", f.name, turn,
                        tally.shapes, tally.right, tally.wrong);
            const bool met = 2 * tally.right >= tally.shapes && 3 * tally.wrong <= tally.right;
            missed += !met;
            if (!met)
                for (const auto& [letter, t] : byLetter)
                    std::printf("  %c: %d shapes, %d right, %d wrong\n", letter, t.shapes, t.right,
                                t.wrong);
        }
    }
    std::printf("goal missed in %d of %d face and turn cases\n", missed,
                static_cast<int32_t>(std::size(kFaces) * std::size(kTurns)));
    return 0;
}
