// The built Chinese table on faces it was never measured from: each code
// point the table holds drawn at 44 px per em (about 10.5 pt at 300 dpi),
// turned by quarter turns without resampling, made two-valued and traced
// as a page's block, and every shape of at least 32 points and at most 10
// holes matched against the four built slots (record mode, no text line).
// A shape is right when the Chinese slot's angle lies within 15 degrees of
// the turn and wrong when 45 or more off; a code point the face lacks is
// skipped and counted. Goal in every face and turn: at least a quarter of
// the shapes right, and at most half as many wrong as right. Prints code
// points, skipped, shapes, right and wrong per face and turn, and the
// right and wrong code points where the goal is missed. A report, not a
// benchmark: nothing is timed.
//
//     chinese_self_recognition_report     (exit 0 whatever the figures)
#include "Measure.h"
#include "SelfRecognitionKit.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int32_t kChineseSlot = 0;

const benchkit::HeldOutFace kFaces[] = {
    {"MicroHei", "fonts-wqy-microhei", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
     "WenQuanYi Micro Hei"},
    {"NotoSansSC", "fonts-noto-cjk", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
     "Noto Sans CJK SC"},
    {"NotoSansTC", "fonts-noto-cjk", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
     "Noto Sans CJK TC"},
    {"NotoSerifSC", "fonts-noto-cjk", "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc",
     "Noto Serif CJK SC"},
    {"NotoSerifTC", "fonts-noto-cjk", "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc",
     "Noto Serif CJK TC"},
};

constexpr int32_t kPixelsPerEm = 44;
constexpr int32_t kTurns[] = {0, 90, 180, 270};

// The table's code points, each once, in table order.
std::vector<int32_t> TableCodes(const AOLangSupport& slot)
{
    std::vector<int32_t> codes;
    for (int32_t g = 0; g < AO_HOLE_GROUPS; ++g)
        for (int32_t i = 0; i < slot.count[g]; ++i)
            if (std::find(codes.begin(), codes.end(), slot.table[g][i].code) == codes.end())
                codes.push_back(slot.table[g][i].code);
    return codes;
}

}  // namespace

int main()
{
    benchkit::BuiltSlots slots;
    if (!slots.built()) {
        std::fprintf(stderr, "the tables could not be built\n");
        return 1;
    }
    const std::vector<int32_t> codes = TableCodes(slots.slot(kChineseSlot));
    int32_t missed = 0;
    for (const benchkit::HeldOutFace& f : kFaces) {
        aot::RecipeBook book;
        std::string error;
        if (!benchkit::FaceRecipe(f, "Regular", kPixelsPerEm, book, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        aot::GlyphDrawer drawer(book);
        const aot::Recipe& recipe = book.labels.at("L")[0];
        for (const int32_t turn : kTurns) {
            benchkit::Tally tally;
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
                for (const aot::TracedShape& s : *shapes) {
                    if (!benchkit::Matchable(s))
                        continue;
                    const int32_t angle = slots.Angle(kChineseSlot, s);
                    const benchkit::Tally before = tally;
                    tally.Add(angle, turn);
                    char hex[16];
                    std::snprintf(hex, sizeof hex, " U+%04X", static_cast<unsigned>(code));
                    rightCodes += tally.right > before.right ? hex : "";
                    wrongCodes += tally.wrong > before.wrong ? hex : "";
                }
            }
            std::printf("%-11s %3d degrees: %2zu code points, %2d skipped, %3d shapes, %3d right, "
                        "%3d wrong\n",
                        f.name, turn, codes.size(), skipped, tally.shapes, tally.right,
                        tally.wrong);
            const bool met = 4 * tally.right >= tally.shapes && 2 * tally.wrong <= tally.right;
            missed += !met;
            if (!met)
                std::printf("  right:%s\n  wrong:%s\n", rightCodes.c_str(), wrongCodes.c_str());
        }
    }
    std::printf("goal missed in %d of %d face and turn cases\n", missed,
                static_cast<int32_t>(std::size(kFaces) * std::size(kTurns)));
    return 0;
}
