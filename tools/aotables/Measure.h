// Measure - a reference-character table measured from drawn glyphs.
//
//   aot::DrawnGlyph     one way a row's glyph is drawn (a recipe and the
//                       changes the margin rule makes to it)
//   aot::GlyphDrawer    draws and traces glyphs, keeping the faces it opened
//   aot::RowSelection   which rows a run measures
//   aot::MeasureInput   manifest, recipes and their bytes, selection
//   aot::MeasureTable   the records and the head-comment lines
//
// Each row that is not a full row takes the first recipe of its label, and
// in it the first start crossing (Features.h), whose sample keeps every
// rule of the row (Rules.h); a row no recipe satisfies stops the run,
// naming the rule each recipe broke. Full rows are copied. Of an "alike"
// pair the second row is measured and the first holds its values. Then
// the bounds: curveLimit by the group rule (held in the range, or, with
// "curveLimit strict" in the manifest, sending a record out of its range
// and then its nearest to further recipes), residualLimit and l1Limit by
// the margin rule over the row's positives (Limits.h); pinned bounds are
// copied. With "halfturn tighten" in the manifest and every row measured,
// a record that answers upright more often on text turned half a turn
// than on upright text (HalfTurn.h), full rows included, then has its
// residualLimit and l1Limit lowered a step at a time until it does not; a
// pinned bound, or both at their least, stops the run. One thread, a fixed
// order and no time or path in the output: a rerun writes the same bytes.
#pragma once

#include "Emit.h"
#include "GlyphTrace.h"
#include "HalfTurn.h"
#include "Limits.h"
#include "Manifest.h"
#include "Recipes.h"

#include "GlyphRaster.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace aot {

// A recipe drawn as it stands, or changed: its size times sizeFactor, its
// threshold moved by thresholdStep (held in 1..255), the picture turned
// clockwise by quarterTurn degrees (pixels moved) and the outline turned
// by skewDegrees.
struct DrawnGlyph {
    double sizeFactor = 1.0;
    int32_t thresholdStep = 0;
    int32_t quarterTurn = 0;
    double skewDegrees = 0.0;
};

class GlyphDrawer {
public:
    explicit GlyphDrawer(const RecipeBook& book);
    ~GlyphDrawer();
    GlyphDrawer(const GlyphDrawer&) = delete;
    GlyphDrawer& operator=(const GlyphDrawer&) = delete;

    // The shapes of the code point drawn by the recipe's first face that
    // has it (its index into book.fonts in *face); nothing, with why in
    // reason, when no face has it or the glyph has no ink. Throws
    // std::runtime_error when a font file cannot be opened.
    std::optional<std::vector<TracedShape>> Shapes(const Recipe& recipe, int32_t code,
                                                   const DrawnGlyph& how, int32_t* face,
                                                   std::string& reason);
    // The fonts opened so far, as indices into book.fonts, ascending.
    std::vector<int32_t> OpenedFonts() const;

private:
    const qtxtest::GlyphFace& Face(int32_t index);

    const RecipeBook& book_;
    std::vector<std::unique_ptr<qtxtest::GlyphFace>> faces_;
    GlyphTracer tracer_;
};

// Rows of one group from first to last, or every row (group -1).
struct RowSelection {
    int32_t group = -1;
    int32_t first = 0;
    int32_t last = 0;
    bool Contains(int32_t g, int32_t p) const
    {
        return group < 0 || (g == group && p >= first && p <= last);
    }
};

// The half-turn votes of every record of groups, in table order.
using HalfTurnVotes = std::function<std::vector<HalfTurnCount>(const GroupRecords& groups)>;

struct MeasureInput {
    const TableFile* file = nullptr;
    Manifest manifest;
    std::string manifestBytes;
    RecipeBook recipes;
    std::string recipesBytes;
    RowSelection rows;
    MarginRule margins;
    // Where the votes of the half-turn tightening come from; unset: the
    // script's frequent characters drawn in the book's faces (HalfTurn.h).
    HalfTurnVotes halfTurnVotes;
};

struct MeasureOutput {
    GroupRecords groups;
    std::vector<std::string> headLines;
};

// False with error set (several lines for a row no recipe satisfies).
bool MeasureTable(const MeasureInput& input, MeasureOutput& output, std::string& error);

}  // namespace aot
