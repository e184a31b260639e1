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
// right and wrong code points where the goal is missed. First it prints
// figures the table's description gives of its first samples beside the
// measured table's. A report, not a benchmark: nothing is timed.
//
//     chinese_self_recognition_report     (exit 0 whatever the figures)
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

using benchkit::kPixelsPerEm;
using benchkit::kTurns;

// Figures of the table's description that describe its first samples, not
// a rule a measured table keeps: each computed from the built table and
// printed beside the described one.
void PrintTableFigures(const AOLangSupport& slot)
{
    std::vector<const AOCharRecord*> rows;
    for (int32_t g = 0; g < AO_HOLE_GROUPS; ++g)
        for (int32_t i = 0; i < slot.count[g]; ++i)
            rows.push_back(&slot.table[g][i]);
    const AOCharRecord& g0r48 = slot.table[0][48];
    const AOCharRecord& g0r58 = slot.table[0][58];
    std::printf("table figures, measured (described):\n");
    std::printf("  window of group 0 row 48: %d/%d (931/3896); of row 58: %d/%d (25051/40076)\n",
                g0r48.whRatioMin, g0r48.whRatioMax, g0r58.whRatioMin, g0r58.whRatioMax);
    auto where = [&](const AOCharRecord* r) {
        for (int32_t g = 0; g < AO_HOLE_GROUPS; ++g)
            if (slot.count[g] > 0 && r >= slot.table[g] && r < slot.table[g] + slot.count[g])
                return "group " + std::to_string(g) + " row " + std::to_string(r - slot.table[g]);
        return std::string("?");
    };
    auto byNorm = [](const AOCharRecord* a, const AOCharRecord* b) {
        return a->ftNorm2 < b->ftNorm2;
    };
    const auto [least, most] = std::minmax_element(rows.begin(), rows.end(), byNorm);
    std::printf("  largest ftNorm2 %.0f at %s (group 0 row 48); smallest %.0f at %s (100912117 at "
                "group 2 row 11)\n",
                (*most)->ftNorm2, where(*most).c_str(), (*least)->ftNorm2, where(*least).c_str());
    int32_t window7000 = 0, top128 = 0, top127 = 0, fullTurn = 0, fullTurnDips = 0, back = 0,
            backNeverBelow = 0;
    for (const AOCharRecord* r : rows) {
        window7000 += r->whRatioMin == 7000 && r->whRatioMax == 13000;
        const int32_t top = *std::max_element(r->distanceFn, r->distanceFn + 128);
        top128 += top == 128;
        top127 += top == 127;
        if (r->startDirFlag != 1)
            continue;
        const int32_t lowest = *std::min_element(r->curve, r->curve + 64);
        if (r->curve[63] >= 60 && r->curve[63] <= 64) {
            ++fullTurn;
            fullTurnDips += lowest < 0;
        } else if (r->curve[63] >= -5 && r->curve[63] <= 0) {
            ++back;
            backNeverBelow += lowest >= 0;
        }
    }
    std::printf("  window 7000/13000: %d rows (6)\n", window7000);
    std::printf("  largest distanceFn 128: %d rows (196), 127: %d rows (25)\n", top128, top127);
    std::printf(
        "  start flag 1 ending at 60..64: %d rows (117), %d of them below 0 on the way (13); "
        "at -5..0: %d rows (94), %d never below 0 (1)\n",
        fullTurn, fullTurnDips, back, backNeverBelow);
    std::string with2165;
    for (const AOCharRecord* r : rows)
        if (r->l1Limit == 2165)
            with2165 += " " + std::to_string(static_cast<int64_t>(r->residualLimit));
    std::printf("  residualLimit beside l1Limit 2165:%s (651421 691818)\n",
                with2165.empty() ? " none" : with2165.c_str());
    int64_t pairs = 0, crossedResidual = 0, crossedL1 = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = i + 1; j < rows.size(); ++j) {
            const double norm = rows[i]->ftNorm2 - rows[j]->ftNorm2;
            const double residual = rows[i]->residualLimit - rows[j]->residualLimit;
            const double l1 = 1.0 * rows[i]->l1Limit - rows[j]->l1Limit;
            ++pairs;
            crossedResidual += norm * residual < 0;
            crossedL1 += norm * l1 < 0;
        }
    std::printf("  pairs ordered one way by ftNorm2, the other by residualLimit: %.0f %%, by "
                "l1Limit: %.0f %% (about half)\n",
                100.0 * crossedResidual / pairs, 100.0 * crossedL1 / pairs);
}

}  // namespace

int main()
{
    benchkit::BuiltSlots slots;
    if (!slots.built()) {
        std::fprintf(stderr, "the tables could not be built\n");
        return 1;
    }
    PrintTableFigures(slots.slot(kChineseSlot));
    const int32_t missed =
        benchkit::ReportFaces(slots, kChineseSlot, benchkit::TableCodes(slots.slot(kChineseSlot)),
                              kFaces, std::size(kFaces), "Regular");
    if (missed < 0)
        return 1;
    std::printf("goal missed in %d of %d face and turn cases\n", missed,
                static_cast<int32_t>(std::size(kFaces) * std::size(kTurns)));
    return 0;
}
