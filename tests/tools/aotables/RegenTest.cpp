// Needs a generation font (label regen): the Korean row given whole for
// 며 (group 2, record 0) finds the glyph drawn in Baekmuk Batang, measured
// as the generator measures a row, in all four quarter turns.
#include "MeasureKit.h"

#include "GlyphRaster.h"

#include <gtest/gtest.h>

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
