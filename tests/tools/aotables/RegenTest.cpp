// Needs generation fonts (label regen): the Korean full row for
// 며 (group 2, record 0) finds the glyph drawn in Baekmuk Batang, measured
// as the generator measures a row, in all four quarter turns; the Chinese
// rows with the smallest bounds never answer for their own sample.
#include "MeasureKit.h"

#include "GlyphRaster.h"

#include "orientation/matcher/AOdatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace aotkit;

TEST(AotablesRegen, KoreanRowFindsBaekmukBatangMyeoInEveryQuarter)
{
    const aot::Manifest korean = TreeManifest("korean");
    const AOCharRecord& row = FullRow(korean, 2, 0);
    ASSERT_EQ(row.code, 0xBA70);
    const std::string recipes =
        OneRecipe("korean", qtxtest::font_files::kBaekmukBatang.package,
                  qtxtest::font_files::kBaekmukBatang.path, "Baekmuk Batang", "batangche", 64);
    for (const int32_t turn : {0, 90, 180, 270}) {
        SCOPED_TRACE(turn);
        const Measured m = MeasureGlyph(recipes, "batangche", U'\uBA70', 2, row.startDirFlag, turn);
        ASSERT_FALSE(m.points.empty());
        const int32_t angle = MatchedAngle(kKoreanSlot, row, m.points, 2);
        ASSERT_GE(angle, 0);
        // Nearer its own quarter than any other.
        EXPECT_LT(CircularGap(angle, turn), 45) << angle;
    }
}

}  // namespace

namespace {

// The Chinese slot's answer for one shape against the whole built table,
// no text line: the (code, name) pairs it records.
std::vector<std::pair<int32_t, std::string>>
ChineseAnswers(const std::vector<AOPContourPoint>& points)
{
    AOLangSupport slots[AO_LANG_SLOTS];
    std::memset(slots, 0, sizeof slots);
    std::vector<std::pair<int32_t, std::string>> answers;
    if (AOInitChineseCharsDatabase(&slots[0]) != 0) {
        ADD_FAILURE() << "the Chinese table could not be built";
        return answers;
    }
    MatchShape(slots, points, 0);
    const AOLangResult& r = slots[0].result;
    for (int32_t i = 0; i < r.matchCount; ++i)
        answers.emplace_back(r.code[i], std::string(r.name[i]));
    AOFreeDatabase(slots);
    return answers;
}

// The two Chinese rows holding the smallest bounds were measured from 宀
// drawn in IPAMincho at 48 px; their curveLimit of 0 shuts them out of
// every answer, even for that very sample in any quarter turn, though a
// record of the same features with an open curve limit finds it.
TEST(AotablesRegen, ChineseRowsWithTheSmallestBoundsNeverAnswer)
{
    const std::string recipes =
        OneRecipe("chinese", "fonts-ipafont-mincho",
                  "/usr/share/fonts/opentype/ipafont-mincho/ipam.ttf", "IPAMincho", "Bkai2", 48);
    AOLangSupport built[AO_LANG_SLOTS];
    std::memset(built, 0, sizeof built);
    ASSERT_EQ(AOInitChineseCharsDatabase(&built[0]), 0);
    const AOCharRecord row97 = built[0].table[0][97];
    const AOCharRecord row46 = built[0].table[0][46];
    AOFreeDatabase(built);
    ASSERT_EQ(row97.code, 0x5B80);
    ASSERT_EQ(row46.code, 0x4EBB);
    ASSERT_EQ(row97.curveLimit, 0);

    for (const int32_t turn : {0, 90, 180, 270}) {
        SCOPED_TRACE(turn);
        const Measured m = MeasureGlyph(recipes, "Bkai2", U'\u5B80', 0, row97.startDirFlag, turn);
        ASSERT_FALSE(m.points.empty());
        if (turn == 0) {
            ASSERT_FALSE(m.records.empty());
            // The very sample: its first crossing gives the row's spectrum.
            EXPECT_TRUE(std::equal(row97.ft, row97.ft + 16, m.records[0].ft));
            AOCharRecord open = row97;
            open.curveLimit = 2147483647;
            EXPECT_GE(MatchedAngle(0, open, m.points, 0), 0);
        }
        for (const auto& [code, name] : ChineseAnswers(m.points)) {
            EXPECT_FALSE(code == 0x4EBB && name == "Bkai6") << name;
            EXPECT_FALSE(code == 0x5B80 && name == "Bkai2") << name;
        }
    }
}

}  // namespace
