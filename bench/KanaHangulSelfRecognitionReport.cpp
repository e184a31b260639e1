// The built Japanese and Korean tables on faces they were never measured
// from: each code point a table holds drawn at 44 px per em (about 10.5 pt
// at 300 dpi), turned by quarter turns without resampling, made two-valued
// and traced as a page's block, and every shape of at least 32 points and
// at most 10 holes matched against the four built slots (record mode, no
// text line). A shape is right when the table's slot gives an angle
// within 15 degrees of the turn and wrong when 45 or more off. Japanese on
// VL Gothic, VL PGothic, Noto Sans and Serif CJK JP; Korean on NanumGothic,
// NanumMyeongjo, Noto Sans and Serif CJK KR. Goal in every face and turn:
// at least a quarter of the shapes right, and at most half as many wrong
// as right. A report, not a benchmark: nothing is timed.
//
//     kana_hangul_self_recognition_report     (exit 0 whatever the figures)
#include "SelfRecognitionKit.h"

#include <cstdio>
#include <iterator>

namespace {

constexpr int32_t kJapaneseSlot = 1;
constexpr int32_t kKoreanSlot = 2;

const benchkit::HeldOutFace kJapaneseFaces[] = {
    {"VLGothic", "fonts-vlgothic", "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf",
     "VL Gothic"},
    {"VLPGothic", "fonts-vlgothic", "/usr/share/fonts/truetype/vlgothic/VL-PGothic-Regular.ttf",
     "VL PGothic"},
    {"NotoSansJP", "fonts-noto-cjk", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
     "Noto Sans CJK JP"},
    {"NotoSerifJP", "fonts-noto-cjk", "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc",
     "Noto Serif CJK JP"},
};

const benchkit::HeldOutFace kKoreanFaces[] = {
    {"NanumGothic", "fonts-nanum", "/usr/share/fonts/truetype/nanum/NanumGothic.ttf",
     "NanumGothic"},
    {"NanumMyeongjo", "fonts-nanum", "/usr/share/fonts/truetype/nanum/NanumMyeongjo.ttf",
     "NanumMyeongjo"},
    {"NotoSansKR", "fonts-noto-cjk", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
     "Noto Sans CJK KR"},
    {"NotoSerifKR", "fonts-noto-cjk", "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc",
     "Noto Serif CJK KR"},
};

int32_t Report(benchkit::BuiltSlots& slots, const char* table, int32_t slot,
               const benchkit::HeldOutFace* faces, size_t count)
{
    std::printf("%s (slot %d):\n", table, slot);
    const int32_t missed = benchkit::ReportFaces(
        slots, slot, benchkit::TableCodes(slots.slot(slot)), faces, count, nullptr);
    if (missed >= 0)
        std::printf("goal missed in %d of %zu face and turn cases\n", missed,
                    count * std::size(benchkit::kTurns));
    return missed;
}

}  // namespace

int main()
{
    benchkit::BuiltSlots slots;
    if (!slots.built()) {
        std::fprintf(stderr, "the tables could not be built\n");
        return 1;
    }
    if (Report(slots, "Japanese", kJapaneseSlot, kJapaneseFaces, std::size(kJapaneseFaces)) < 0 ||
        Report(slots, "Korean", kKoreanSlot, kKoreanFaces, std::size(kKoreanFaces)) < 0)
        return 1;
    return 0;
}
