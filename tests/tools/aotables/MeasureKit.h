// MeasureKit - what the aotables tests share: recipe and manifest text
// read in place, a glyph measured as the generator measures a row, and the
// angle the real matcher gives a shape against one record.
#pragma once

#include "Features.h"
#include "GlyphTrace.h"
#include "Manifest.h"
#include "Measure.h"
#include "Recipes.h"

#include "orientation/matcher/AOanalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace aotkit {

inline bool ReadRecipeText(const std::string& text, aot::RecipeBook& book, std::string& error)
{
    std::istringstream in(text);
    return aot::ReadRecipes(in, "r.txt", book, error);
}

inline std::string SourceFile(const std::string& relative)
{
    return std::string(AOTABLES_SOURCE_DIR) + "/" + relative;
}

// The tree's manifest of a table.
inline aot::Manifest TreeManifest(const std::string& table)
{
    aot::Manifest m;
    std::ifstream in(SourceFile("tools/aotables/manifest/" + table + ".txt"));
    std::string error;
    EXPECT_TRUE(aot::ReadManifest(in, table + ".txt", m, error)) << error;
    return m;
}

inline const AOCharRecord& FullRow(const aot::Manifest& m, int32_t g, int32_t p)
{
    for (const aot::ManifestFullRow& f : m.fullRows)
        if (f.group == g && f.position == p)
            return f.record;
    throw std::runtime_error("no full row");
}

// One face, one label, one recipe: "table T / font F PACKAGE PATH FAMILY /
// label L / recipe F PPEM 0 128 1.00".
inline std::string OneRecipe(const std::string& table, const char* package, const char* path,
                             const std::string& family, const std::string& label, int32_t ppem)
{
    return "table " + table + "\nfont F " + package + " " + path + " \"" + family + "\"\nlabel " +
           label + "\nrecipe F " + std::to_string(ppem) + " 0 128 1.00\n";
}

struct Measured {
    std::vector<AOPContourPoint> points;
    std::vector<int32_t> crossings;
    std::vector<AOCharRecord> records;  // one a crossing
};

// The glyph measured as the generator measures a row with the book's
// first recipe of label: drawn (turned clockwise by `turn` degrees),
// traced, sampled with `holes` holes, begun at each crossing.
inline Measured MeasureGlyph(const std::string& recipes, const std::string& label, char32_t code,
                             int32_t holes, uint8_t flag, int32_t turn = 0)
{
    aot::RecipeBook book;
    std::string error;
    EXPECT_TRUE(ReadRecipeText(recipes, book, error)) << error;
    aot::GlyphDrawer drawer(book);
    int32_t face = -1;
    aot::DrawnGlyph how;
    how.quarterTurn = turn;
    const auto shapes =
        drawer.Shapes(book.labels.at(label)[0], static_cast<int32_t>(code), how, &face, error);
    Measured m;
    if (!shapes) {
        ADD_FAILURE() << error;
        return m;
    }
    const aot::TracedShape* sample = aot::PickSample(*shapes, holes);
    if (sample == nullptr) {
        ADD_FAILURE() << "no sample with " << holes << " holes";
        return m;
    }
    m.points = sample->points;
    m.crossings = aot::StartCrossings(m.points, flag);
    for (const int32_t start : m.crossings) {
        AOCharRecord r{};
        EXPECT_TRUE(aot::MeasureFeatures(m.points, start, flag, r, error)) << error;
        m.records.push_back(r);
    }
    return m;
}

// The shape matched against the slots, no text line (angle -1); their
// results hold the answers.
inline void MatchShape(AOLangSupport* slots, const std::vector<AOPContourPoint>& points,
                       int32_t holes)
{
    std::vector<AOPContourPoint> copy = points;
    AOPContour contour{};
    contour.points = copy.data();
    contour.pointCount = static_cast<int32_t>(copy.size());
    AOPCharShape shape{};
    shape.outer = &contour;
    shape.holeCount = holes;
    std::vector<int32_t> score(AO_DEGREES, 0);
    EXPECT_EQ(AOWcharDistanceMatchViaFT(slots, 0, 0, &shape, 1, 10, 32, -1.0, score.data(), 60), 0);
}

// The angle the matcher records for the shape against one record, the
// only one of the slot's group `holes`; -1 when it records none. No text
// line (angle -1).
inline int32_t MatchedAngle(int32_t slot, const AOCharRecord& record,
                            const std::vector<AOPContourPoint>& points, int32_t holes)
{
    std::vector<AOCharRecord> group = {record};
    AOLangSupport slots[AO_LANG_SLOTS];
    std::memset(slots, 0, sizeof slots);
    slots[slot].table[holes] = group.data();
    slots[slot].count[holes] = 1;
    MatchShape(slots, points, holes);
    return slots[slot].result.matchCount == 1 ? slots[slot].result.angle[0] : -1;
}

// Degrees from a to the nearest of b, b + 360, b - 360.
inline int32_t CircularGap(int32_t a, int32_t b)
{
    const int32_t d = std::abs(a - b) % 360;
    return std::min(d, 360 - d);
}

inline constexpr int32_t kKoreanSlot = 2;
inline constexpr int32_t kLatinSlot = 3;

}  // namespace aotkit
