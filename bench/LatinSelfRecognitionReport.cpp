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
#include "Measure.h"
#include "SelfRecognitionKit.h"

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int32_t kLatinSlot = 3;

// The 36 letters the table holds.
const char kLetters[] = "abcefghjkmnrtuvwyzABCDEFGJKLMNPRTUVW";

const benchkit::HeldOutFace kFaces[] = {
    {"DejaVuSans", "fonts-dejavu-core", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
     "DejaVu Sans"},
    {"DejaVuSerif", "fonts-dejavu-core", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
     "DejaVu Serif"},
    {"NotoSans", "fonts-noto-core", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
     "Noto Sans"},
    {"NotoSerif", "fonts-noto-core", "/usr/share/fonts/truetype/noto/NotoSerif-Regular.ttf",
     "Noto Serif"},
};

using benchkit::kPixelsPerEm;
using benchkit::kTurns;

}  // namespace

int main()
{
    benchkit::BuiltSlots slots;
    if (!slots.built()) {
        std::fprintf(stderr, "the tables could not be built\n");
        return 1;
    }
    int32_t missed = 0;
    for (const benchkit::HeldOutFace& f : kFaces) {
        aot::RecipeBook book;
        std::string error;
        if (!benchkit::FaceRecipe(f, nullptr, kPixelsPerEm, book, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        aot::GlyphDrawer drawer(book);
        const aot::Recipe& recipe = book.labels.at("L")[0];
        for (const int32_t turn : kTurns) {
            benchkit::Tally tally;
            std::map<char, benchkit::Tally> byLetter;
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
                    if (!benchkit::Matchable(s))
                        continue;
                    const int32_t angle = slots.Angle(kLatinSlot, s);
                    tally.Add(angle, turn);
                    byLetter[*c].Add(angle, turn);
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
