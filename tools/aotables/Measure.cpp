// Measure - the run in three passes over the rows in table order: choose
// each row's sample, give every group its curve limits, give every
// measured row its residual and L1 limits. A row's choices are its
// recipes' samples that keep its rules, found lazily: the curve pass of a
// strict table may ask for a row's next one.
#include "Measure.h"

#include "HalfTurn.h"

#include "Features.h"
#include "Provenance.h"
#include "QuarterTurns.h"
#include "Rules.h"
#include "Sha256.h"

#include "orientation/matcher/AOanalysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace aot {

// --- Drawing ------------------------------------------------------------------

GlyphDrawer::GlyphDrawer(const RecipeBook& book) : book_(book), faces_(book.fonts.size()) {}

GlyphDrawer::~GlyphDrawer() = default;

// Opens a face only on first use and caches it in faces_, which the constructor sizes to the
// book's font count, so index must lie inside the book's font list; every later call returns the
// same face.
const qtxtest::GlyphFace& GlyphDrawer::Face(int32_t index)
{
    if (!faces_[index]) {
        const RecipeFont& f = book_.fonts[index];
        faces_[index] = std::make_unique<qtxtest::GlyphFace>(
            qtxtest::FontFile{f.package.c_str(), f.path.c_str()}, f.family, f.style);
    }
    return *faces_[index];
}

// Lists the indices of fonts whose face has been opened, in ascending order; Output uses them so
// the header names only the font files this run actually drew from.
std::vector<int32_t> GlyphDrawer::OpenedFonts() const
{
    std::vector<int32_t> opened;
    for (size_t i = 0; i < faces_.size(); ++i)
        if (faces_[i])
            opened.push_back(static_cast<int32_t>(i));
    return opened;
}

// Draws the code point with the recipe and the variation in how, then traces it; *face receives
// the font used, and reason explains a nullopt.
std::optional<std::vector<TracedShape>> GlyphDrawer::Shapes(const Recipe& recipe, int32_t code,
                                                            const DrawnGlyph& how, int32_t* face,
                                                            std::string& reason)
{
    // The first face in the recipe that holds the code point decides: if it then draws no ink, no
    // later face is tried.
    for (const int32_t f : recipe.faces) {
        const qtxtest::GlyphFace& glyphFace = Face(f);
        if (!glyphFace.HasGlyph(static_cast<char32_t>(code)))
            continue;
        *face = f;
        qtxtest::GlyphStyle style = qtxtest::GlyphStyle::HorizontalScale(recipe.scale);
        style.hinted = true;
        style.embolden = recipe.embolden;
        // A skew is composed after the scale style only when it is nonzero, so an upright draw
        // keeps the plain scaled style.
        if (how.skewDegrees != 0.0)
            style = qtxtest::GlyphStyle::Turned(how.skewDegrees).After(style);
        const std::optional<qtxtest::GlyphBitmap> glyph = glyphFace.Render(
            static_cast<char32_t>(code), recipe.pixelsPerEm * how.sizeFactor, style);
        // A missing bitmap or one of zero width both count as no ink for this recipe.
        if (!glyph || glyph->width == 0) {
            reason = "no ink";
            return std::nullopt;
        }
        qtxtest::RawImage coverage = CoverageOf(*glyph);
        // The turn is applied to the coverage raster after rendering, so a turned sample is the
        // same pixels rotated rather than a fresh rendering.
        if (how.quarterTurn != 0)
            coverage = qtxtest::TurnClockwise(coverage, how.quarterTurn);
        // The stepped threshold is held in 1..255: a recipe threshold of 250 with step 10 gives
        // 255, and 5 with step -10 gives 1.
        const int32_t threshold = std::min(255, std::max(1, recipe.threshold + how.thresholdStep));
        return tracer_.Trace(coverage, threshold);
    }
    // Reached when the recipe lists no faces or none of them has the glyph.
    reason = "no face has the glyph";
    return std::nullopt;
}

namespace {

// --- Rows ---------------------------------------------------------------------

// One sample of a row that keeps its rules.
struct Choice {
    // Choices are kept per row in the order found, later reordered by JoinedFirst and PreferFirst;
    // chosen in RowState indexes them.
    int32_t recipe = 0;    // index into the row's recipes
    int32_t crossing = 0;  // 1 the first
    int32_t face = 0;
    bool joined = false;  // a joined row's glyph traced as this one contour
    // The measured record of this sample, seeded from the row's record so name, code and flag
    // carry over.
    AOCharRecord record{};
};

// Skeleton rows hold only the manifest's name, code and flag; Full rows hold the manifest's full
// record; Measured rows are drawn in this run; Alike rows copy a measured row's values.
enum class RowKind { Skeleton, Full, Measured, Alike };

struct RowState {
    const ManifestRow* row = nullptr;
    RowKind kind = RowKind::Skeleton;
    int32_t alikeSource = -1;  // index of the measured row it copies
    std::vector<Recipe> recipes;
    // Recipes below this index have each been tried exactly once; a recipe can add zero or several
    // choices, one per crossing that keeps the rules.
    int32_t nextRecipe = 0;
    std::vector<Choice> found;
    // Index into found; meaningful only after Reach has succeeded for the row.
    size_t chosen = 0;
    std::vector<std::string> failures;  // why each recipe gave nothing
    AOCharRecord record{};              // the row's values as they stand
    int32_t tightened = 0;              // bounds halved against half-turn votes
};

// Pads to at least four uppercase hex digits: 0x41 gives "U+0041" and 0x1F600 gives "U+1F600".
std::string Hex4(int32_t code)
{
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
    return text;
}

// Gives "group position U+XXXX name", the label that begins every failure and every record line of
// the output.
std::string RowName(const ManifestRow& row)
{
    return std::to_string(row.group) + " " + std::to_string(row.position) + " " + Hex4(row.code) +
           " " + NameText(row.name);
}

// The separator goes only between parts, so an empty list gives an empty string.
std::string Join(const std::vector<std::string>& parts, const char* by)
{
    std::string s;
    for (const std::string& p : parts)
        s += (s.empty() ? "" : by) + p;
    return s;
}

// Summarises traced shapes for a failure message, for example "1 holes/40 points, 0 holes/12
// points", or "none" when the trace found nothing.
std::string ShapesSeen(const std::vector<TracedShape>& shapes)
{
    std::vector<std::string> seen;
    for (const TracedShape& s : shapes)
        seen.push_back(std::to_string(s.holes) + " holes/" + std::to_string(s.points.size()) +
                       " points");
    return seen.empty() ? "none" : Join(seen, ", ");
}

// Thrown anywhere in a run; MeasureTable catches it as a runtime_error and turns its text into the
// error.
struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Holds one RowState per manifest row in table order, so Index(g, p) addresses a row directly;
// each state points into the manifest's rows, which the run only references.
class TableRun {
public:
    explicit TableRun(const MeasureInput& in) : in_(in), m_(in.manifest), drawer_(in.recipes) {}

    // Every measured row first gets a choice, then alike rows copy it, then duplicates, curve
    // limits and margins are settled again each time a duplicate pair's bounds still agree; half
    // turns are tightened only when the whole table is measured.
    void Run(MeasureOutput& out)
    {
        SetUpRows();
        for (RowState& s : rows_) {
            if (s.kind != RowKind::Measured)
                continue;
            // The preference reorder runs after the joined reorder and both are stable, so samples
            // holding the preferred value lead, and among them joined samples still come first.
            JoinedFirst(s);
            PreferFirst(s);
            // Choice 0 after reordering becomes the row's record; a row with no sample keeping its
            // rules ends the run with every recipe's failure reason.
            if (!Reach(s, 0))
                throw Failure(NoRecipe(s));
        }
        SyncAlike();
        // Each true return moves some second duplicate row to a further choice, and Reach runs out
        // after finitely many, so the loop either settles or throws.
        do {
            SeparateDuplicates();
            CurveLimits();
            Margins();
        } while (MoveOnDuplicateBounds());
        if (m_.halfTurnTighten && in_.rows.group < 0)
            TightenHalfTurns();
        Output(out);
    }

private:
    // --- Set-up and choice ----------------------------------------------------

    void SetUpRows()
    {
        // The record is value-initialised, so the name bytes copied without a terminator leave the
        // rest of record.name zero, and all value fields start at zero.
        for (const ManifestRow& row : m_.rows) {
            RowState s;
            s.row = &row;
            std::copy(row.name.begin(), row.name.end(), s.record.name);
            s.record.code = row.code;
            s.record.startDirFlag = row.startDirFlag;
            rows_.push_back(std::move(s));
        }
        // A full row keeps the manifest's record and is never measured, even when it lies in the
        // requested rows.
        for (const ManifestFullRow& f : m_.fullRows) {
            RowState& s = rows_[Index(f.group, f.position)];
            s.kind = RowKind::Full;
            s.record = f.record;
        }
        // Only rows inside the run's requested rows are measured; the others stay skeletons.
        for (RowState& s : rows_) {
            if (s.kind == RowKind::Full || !in_.rows.Contains(s.row->group, s.row->position))
                continue;
            s.kind = RowKind::Measured;
        }
        // When either row of an alike pair is measured, the second is measured, even outside the
        // requested rows, and the first copies it; a full row on either side leaves the pair
        // untouched.
        for (const ManifestPair& a : m_.alike) {
            RowState& first = rows_[Index(a.group, a.first)];
            RowState& second = rows_[Index(a.group, a.second)];
            if (first.kind == RowKind::Full || second.kind == RowKind::Full)
                continue;
            if (first.kind == RowKind::Measured || second.kind == RowKind::Measured) {
                first.kind = RowKind::Alike;
                first.alikeSource = Index(a.group, a.second);
                second.kind = RowKind::Measured;
            }
        }
        for (RowState& s : rows_) {
            if (s.kind != RowKind::Measured)
                continue;
            std::string error;
            // Recipes are looked up by the row's name; an empty list is a failure carrying
            // RecipesFor's error text.
            s.recipes = RecipesFor(in_.recipes, s.row->name, error);
            if (s.recipes.empty())
                throw Failure("row " + RowName(*s.row) + ": " + error);
        }
    }

    int32_t Index(int32_t g, int32_t p) const
    {
        // The index is the sum of the earlier groups' counts plus the position: with groups 3, 5,
        // ... the row at group 1, position 2 is index 3 + 2 = 5. This relies on the manifest's
        // gapless table order.
        int32_t i = 0;
        for (int32_t h = 0; h < g; ++h)
            i += m_.groups[h];
        return i + p;
    }

    // Measures further recipes until the row has choice `wanted` (0 the
    // first); false when its recipes run out first.
    bool Reach(RowState& s, size_t wanted)
    {
        // One recipe may add no choices or several, so recipes are tried until found holds more
        // than wanted.
        while (s.found.size() <= wanted) {
            if (s.nextRecipe >= static_cast<int32_t>(s.recipes.size()))
                return false;
            TryRecipe(s, s.nextRecipe++);
        }
        // The chosen record replaces the row's record whole, bounds included, so the bounds passes
        // must run again afterwards, as the loop in Run does.
        s.chosen = wanted;
        s.record = s.found[wanted].record;
        return true;
    }

    // Draws the recipe upright, picks the shape with the group's hole count, finds the start
    // crossings for the row's flag, and keeps each crossing whose measured record breaks no
    // manifest rule.
    void TryRecipe(RowState& s, int32_t r)
    {
        const Recipe& recipe = s.recipes[r];
        const std::string head = "  recipe " + std::to_string(r + 1) + " (" +
                                 DescribeRecipe(in_.recipes, recipe) + "): ";
        int32_t face = -1;
        std::string reason;
        const auto shapes = drawer_.Shapes(recipe, s.row->code, {}, &face, reason);
        if (!shapes) {
            s.failures.push_back(head + reason);
            return;
        }
        const TracedShape* sample = PickSample(*shapes, s.row->group);
        if (sample == nullptr) {
            s.failures.push_back(head + "no shape with " + std::to_string(s.row->group) +
                                 " holes and " + std::to_string(kMinSamplePoints) + ".." +
                                 std::to_string(kMaxSamplePoints) +
                                 " points (shapes: " + ShapesSeen(*shapes) + ")");
            return;
        }
        // Each crossing is a different start point on the same sample; the crossings are numbered
        // from 1 in the choices and in the messages.
        const std::vector<int32_t> crossings = StartCrossings(sample->points, s.row->startDirFlag);
        if (crossings.empty()) {
            s.failures.push_back(head + "no point " +
                                 (s.row->startDirFlag == 1 ? "above" : "below") +
                                 " the centroid in its column");
            return;
        }
        std::vector<std::string> broken;
        for (size_t k = 0; k < crossings.size(); ++k) {
            Choice c;
            c.recipe = r;
            c.crossing = static_cast<int32_t>(k + 1);
            c.face = face;
            // A sample counts as joined only when the whole trace is one shape and the row lies in
            // a joined span.
            c.joined = Joins(*s.row) && shapes->size() == 1;
            c.record = s.record;
            std::string error;
            std::vector<std::string> rules;
            // A failed measurement counts as a broken rule for that crossing only; the remaining
            // crossings are still tried.
            if (!MeasureFeatures(sample->points, crossings[k], s.row->startDirFlag, c.record,
                                 error))
                rules.push_back(error);
            else
                rules = BrokenRules(m_, s.row->group, s.row->position, c.record);
            if (rules.empty())
                s.found.push_back(c);
            else
                broken.push_back("crossing " + std::to_string(k + 1) + ": " + Join(rules, ", "));
        }
        // Broken crossings are recorded even when other crossings of the recipe succeeded, so the
        // failure list may name recipes that also gave choices.
        if (!broken.empty())
            s.failures.push_back(head + Join(broken, "; "));
    }

    // Exhausts the remaining recipes so that a later reorder covers every sample the row can have.
    void TryAllRecipes(RowState& s)
    {
        while (s.nextRecipe < static_cast<int32_t>(s.recipes.size()))
            TryRecipe(s, s.nextRecipe++);
    }

    // A row whose parts ink may join measures all its recipes and puts the
    // samples that are the whole glyph first, keeping their order otherwise.
    bool Joins(const ManifestRow& row) const
    {
        // A row joins when any joined span of the manifest covers its group and position.
        return std::any_of(m_.joined.begin(), m_.joined.end(), [&](const ManifestRowSpan& span) {
            return span.Holds(row.group, row.position);
        });
    }

    void JoinedFirst(RowState& s)
    {
        if (!Joins(*s.row))
            return;
        TryAllRecipes(s);
        std::stable_partition(s.found.begin(), s.found.end(),
                              [](const Choice& c) { return c.joined; });
    }

    // A row with a preferred value measures all its recipes and puts the
    // samples holding the value first, keeping their order otherwise.
    void PreferFirst(RowState& s)
    {
        // Each prefer line for the row partitions in turn, so with several lines the last one's
        // value leads; a prefer pin carries one value, read from values[0].
        for (const ManifestPin& pin : m_.preferred) {
            if (pin.group != s.row->group || pin.position != s.row->position)
                continue;
            TryAllRecipes(s);
            const auto& field = pin.values[0].first;
            const auto& value = pin.values[0].second;
            std::stable_partition(s.found.begin(), s.found.end(), [&](const Choice& c) {
                return FieldValue(c.record, field) == value;
            });
        }
    }

    // The value columns in which two records agree.
    static std::vector<std::string> SameColumns(const AOCharRecord& a, const AOCharRecord& b,
                                                bool bounds)
    {
        // Arrays are compared bytewise and scalars with ==, ftNorm2 exactly as a double; name,
        // code and flag are never compared. An empty result means the records differ in every
        // value column.
        std::vector<std::string> same;
        const auto check = [&](bool equal, const char* name) {
            if (equal)
                same.push_back(name);
        };
        check(std::memcmp(a.ft, b.ft, sizeof a.ft) == 0, "ft");
        check(a.ftNorm2 == b.ftNorm2, "ftNorm2");
        check(a.whRatioMin == b.whRatioMin, "whRatioMin");
        check(a.whRatioMax == b.whRatioMax, "whRatioMax");
        check(std::memcmp(a.distanceFn, b.distanceFn, sizeof a.distanceFn) == 0, "distanceFn");
        check(std::memcmp(a.curve, b.curve, sizeof a.curve) == 0, "curve");
        if (bounds) {
            check(a.residualLimit == b.residualLimit, "residualLimit");
            check(a.l1Limit == b.l1Limit, "l1Limit");
            check(a.curveLimit == b.curveLimit, "curveLimit");
        }
        return same;
    }

    // The second row of a duplicate pair takes further samples until its
    // measured columns all differ from the first's.
    void SeparateDuplicates()
    {
        // Only a measured second row can move, and only against a first row that holds values; it
        // steps through its choices until no value column matches.
        for (const ManifestPair& d : m_.duplicates) {
            RowState& first = rows_[Index(d.group, d.first)];
            RowState& second = rows_[Index(d.group, d.second)];
            if (second.kind != RowKind::Measured || !Present(first))
                continue;
            while (!SameColumns(first.record, second.record, false).empty())
                if (!Reach(second, second.chosen + 1))
                    throw Failure("row " + RowName(*second.row) + ": no sample differs from row " +
                                  RowName(*first.row) + " in every value column");
        }
    }

    // A duplicate pair whose bounds agree: its second row takes its next
    // sample (true) and the bounds are chosen again.
    bool MoveOnDuplicateBounds()
    {
        // Handles only the first pair whose columns, bounds included, still agree; the true return
        // makes Run recompute every bound before checking again, and a second row that cannot move
        // is a failure.
        for (const ManifestPair& d : m_.duplicates) {
            const RowState& first = rows_[Index(d.group, d.first)];
            RowState& second = rows_[Index(d.group, d.second)];
            if (!Present(first) || !Present(second))
                continue;
            const std::vector<std::string> same = SameColumns(first.record, second.record, true);
            if (same.empty())
                continue;
            if (second.kind != RowKind::Measured || !Reach(second, second.chosen + 1))
                throw Failure("rows " + RowName(*first.row) + " and " + RowName(*second.row) +
                              " agree in " + Join(same, ", "));
            return true;
        }
        return false;
    }

    std::string NoRecipe(const RowState& s) const
    {
        return "row " + RowName(*s.row) + ": no recipe keeps the rules\n" + Join(s.failures, "\n");
    }

    void SyncAlike()
    {
        // The copy takes every field of the source, the flag included, then restores the row's own
        // name and code.
        for (RowState& s : rows_) {
            if (s.kind != RowKind::Alike)
                continue;
            const AOCharRecord& from = rows_[s.alikeSource].record;
            AOCharRecord r = from;
            std::memcpy(r.name, s.record.name, sizeof r.name);
            r.code = s.record.code;
            s.record = r;
        }
    }

    // --- Bounds -----------------------------------------------------------------

    bool Pinned(const RowState& s, const char* field, int64_t& value) const
    {
        // Scans every pin line for this row; the first value given for the field wins.
        for (const ManifestPin& pin : m_.pins)
            if (pin.group == s.row->group && pin.position == s.row->position)
                for (const auto& [name, v] : pin.values)
                    if (name == field) {
                        value = v;
                        return true;
                    }
        return false;
    }

    ValueRange RangeOf(const char* field, int32_t g) const
    {
        // The default range is 0..2^53 (9007199254740992), left as is for any field FieldRange
        // does not narrow.
        ValueRange r{0, int64_t{1} << 53};
        FieldRange(m_, field, g, r);
        return r;
    }

    // Present rows hold values to compare against, full rows included; Chosen rows are the ones
    // whose curveLimit this run sets.
    bool Present(const RowState& s) const { return s.kind != RowKind::Skeleton; }
    bool Chosen(const RowState& s) const
    {
        return s.kind == RowKind::Measured || s.kind == RowKind::Alike;
    }

    // The group's rule over the rows as they stand.
    std::vector<CurveNeighbour> GroupRule(int32_t g, int32_t base) const
    {
        // The group's records go in by position, with presence flags, together with that group's
        // uncompared pairs, whose first and second are code points here. The rule gives one entry
        // per position, with its limit and its nearest row.
        std::vector<AOCharRecord> records;
        std::vector<bool> present;
        for (int32_t p = 0; p < m_.groups[g]; ++p) {
            records.push_back(rows_[base + p].record);
            present.push_back(Present(rows_[base + p]));
        }
        std::vector<CodePair> uncompared;
        for (const ManifestPair& u : m_.uncompared)
            if (u.group == g)
                uncompared.push_back({u.first, u.second});
        return CurveLimitRule(records, present, uncompared);
    }

    void CurveLimits()
    {
        int32_t base = 0;
        // base is advanced before g, so a group with no rows adds zero and the next group starts
        // at the same index.
        for (int32_t g = 0; g < AO_HOLE_GROUPS; base += m_.groups[g], ++g) {
            if (m_.groups[g] == 0)
                continue;
            if (m_.curveLimitStrict)
                SettleStrictGroup(g, base);
            const std::vector<CurveNeighbour> rule = GroupRule(g, base);
            const ValueRange range = RangeOf("curveLimit", g);
            for (int32_t p = 0; p < m_.groups[g]; ++p) {
                RowState& s = rows_[base + p];
                if (!Chosen(s))
                    continue;
                int64_t value = rule[p].limit;
                // A pin replaces the rule's value outright; otherwise a clamp table clamps into
                // the range (rule 55 in 10..40 gives 40), while a strict table keeps the rule's
                // value, which SettleStrictGroup has already brought into range.
                if (!Pinned(s, "curveLimit", value) && !m_.curveLimitStrict)
                    value = std::min(std::max(value, range.low), range.high);
                s.record.curveLimit = static_cast<int32_t>(value);
            }
        }
    }

    // A strict table keeps the rule's value and its range both: a record
    // whose value lies outside takes its further choices in order, then its
    // nearest record does, until the value lies inside.
    static constexpr size_t kFurtherChoices = 16;

    // Both ends of the range are inclusive.
    bool InRange(int64_t v, const ValueRange& r) const { return v >= r.low && v <= r.high; }

    void SettleStrictGroup(int32_t g, int32_t base)
    {
        const ValueRange range = RangeOf("curveLimit", g);
        for (;;) {
            // The rule is recomputed after every change, because moving one row can shift the
            // limits of its neighbours.
            const std::vector<CurveNeighbour> rule = GroupRule(g, base);
            int32_t bad = -1;
            // Only the first unpinned chosen row that lies out of range is handled per pass;
            // pinned rows are exempt, since their pin overrides the rule.
            for (int32_t p = 0; p < m_.groups[g] && bad < 0; ++p) {
                int64_t pinned;
                const RowState& s = rows_[base + p];
                if (Chosen(s) && !Pinned(s, "curveLimit", pinned) && !InRange(rule[p].limit, range))
                    bad = p;
            }
            if (bad < 0)
                return;
            const int32_t nearest = rule[bad].nearest;
            if (MoveOn(base + bad, base + bad, g, base, range))
                continue;
            // When the row's own choices cannot mend it, its nearest row, the record the rule
            // compared it with, tries its choices instead.
            if (nearest >= 0 && MoveOn(base + nearest, base + bad, g, base, range))
                continue;
            const RowState& s = rows_[base + bad];
            throw Failure("row " + RowName(*s.row) + ": curveLimit " +
                          std::to_string(rule[bad].limit) + " outside " +
                          std::to_string(range.low) + ".." + std::to_string(range.high) +
                          (nearest >= 0 ? " against row " + RowName(*rows_[base + nearest].row)
                                        : std::string(" (no record to compare)")) +
                          ", and neither takes a further recipe that mends it");
        }
    }

    // Tries row `mover`'s further choices until row `watched` has its
    // rule value in range; keeps the first that does, else restores.
    bool MoveOn(int32_t mover, int32_t watched, int32_t g, int32_t base, const ValueRange& range)
    {
        // Only measured rows can move: full, alike and skeleton rows have no further choices.
        RowState& s = rows_[mover];
        if (s.kind != RowKind::Measured)
            return false;
        const size_t was = s.chosen;
        // At most kFurtherChoices choices past the current one are tried, and each is synced into
        // its alike copies before the watched row's limit is rechecked.
        for (size_t next = was + 1; next <= was + kFurtherChoices; ++next) {
            if (!Reach(s, next))
                break;
            SyncAlike();
            if (InRange(GroupRule(g, base)[watched - base].limit, range))
                return true;
        }
        // Reach restores the earlier choice's record, dropping its previous bounds; the later
        // passes set them again.
        Reach(s, was);
        SyncAlike();
        return false;
    }

    // The ft of each positive of a measured row.
    std::vector<AOCharRecord> Positives(const RowState& s, int32_t index)
    {
        // Redraws the chosen recipe on the chosen face only, in nine variations of size,
        // threshold, turn and skew; a variation that fails to draw or sample is skipped without a
        // message.
        const MarginRule& rule = in_.margins;
        const Choice& c = s.found[s.chosen];
        const Recipe& recipe = s.recipes[c.recipe];
        const std::vector<DrawnGlyph> ways = {{rule.smaller, 0, 0, 0.0},
                                              {rule.larger, 0, 0, 0.0},
                                              {1.0, -rule.thresholdStep, 0, 0.0},
                                              {1.0, rule.thresholdStep, 0, 0.0},
                                              {1.0, 0, 90, 0.0},
                                              {1.0, 0, 180, 0.0},
                                              {1.0, 0, 270, 0.0},
                                              {1.0, 0, 0, -rule.skewDegrees},
                                              {1.0, 0, 0, rule.skewDegrees}};
        std::vector<AOCharRecord> positives;
        Recipe drawn = recipe;
        drawn.faces = {c.face};
        for (const DrawnGlyph& how : ways) {
            int32_t face = -1;
            std::string reason;
            const auto shapes = drawer_.Shapes(drawn, s.row->code, how, &face, reason);
            if (!shapes)
                continue;
            const TracedShape* sample = PickSample(*shapes, s.row->group);
            AOCharRecord q;
            if (sample != nullptr && QueryFt(sample->points, q))
                positives.push_back(q);
        }
        // base is the group's first index, since index minus position gives the row at position 0.
        const int32_t base = index - s.row->position;
        for (int32_t p = 0; p < m_.groups[s.row->group]; ++p) {
            const RowState& other = rows_[base + p];
            // Other present rows of the group with the same code point, such as a duplicate pair,
            // add their ft as a positive; all their other fields stay zero.
            if (base + p == index || !Present(other) || other.row->code != s.row->code)
                continue;
            AOCharRecord q{};
            std::memcpy(q.ft, other.record.ft, sizeof q.ft);
            positives.push_back(q);
        }
        return positives;
    }

    void Margins()
    {
        // For each measured row, the bounds must admit its own variations: the largest
        // inner-product residual and the largest L1 distance over its positives. With no
        // positives, both largest values stay 0.
        for (size_t i = 0; i < rows_.size(); ++i) {
            RowState& s = rows_[i];
            if (s.kind != RowKind::Measured)
                continue;
            double largestResidual = 0.0, largestL1 = 0.0;
            for (const AOCharRecord& q : Positives(s, static_cast<int32_t>(i))) {
                AOInnerProductMatch residual{};
                AOGetMostMatchingIndexViaInnerProduct(&s.record, 1, &q, &residual);
                AODistanceMatch l1{};
                int32_t found = 0;
                AOGetArrayOfMostMatchingCharsViaDirectDifference(&s.record, 1, &q, &l1, 1, &found);
                largestResidual = std::max(largestResidual, residual.residual);
                // The L1 distance counts only when the direct-difference match returned the
                // record.
                if (found == 1)
                    largestL1 = std::max(largestL1, static_cast<double>(l1.distance));
            }
            const int32_t g = s.row->group;
            int64_t residualLimit, l1Limit;
            // The l1Limit pin is read first because the residual limit is derived knowing it, with
            // -1 meaning none; an unpinned l1Limit is then derived from the settled residual
            // limit.
            const bool l1Pinned = Pinned(s, "l1Limit", l1Limit);
            if (!Pinned(s, "residualLimit", residualLimit))
                residualLimit =
                    ResidualLimitFor(in_.margins, largestResidual, RangeOf("residualLimit", g),
                                     FtNorm2(s.record), l1Pinned ? l1Limit : -1);
            if (!l1Pinned)
                l1Limit = L1LimitFor(in_.margins, largestL1, residualLimit, RangeOf("l1Limit", g));
            s.record.residualLimit = static_cast<double>(residualLimit);
            s.record.l1Limit = static_cast<int32_t>(l1Limit);
        }
        // The first row of an alike pair holds every value of the measured
        // row, bounds included; a pin of its own still holds.
        SyncAlike();
        for (RowState& s : rows_) {
            if (s.kind != RowKind::Alike)
                continue;
            int64_t v;
            if (Pinned(s, "residualLimit", v))
                s.record.residualLimit = static_cast<double>(v);
            if (Pinned(s, "l1Limit", v))
                s.record.l1Limit = static_cast<int32_t>(v);
            if (Pinned(s, "curveLimit", v))
                s.record.curveLimit = static_cast<int32_t>(v);
        }
    }

    // --- Half turns -------------------------------------------------------------

    GroupRecords Records() const
    {
        // Records are grouped by hole group in table order, so each record's index within its
        // group equals its position.
        GroupRecords groups(AO_HOLE_GROUPS);
        for (const RowState& s : rows_)
            groups[s.row->group].push_back(s.record);
        return groups;
    }

    // One step down: residualLimit halved and l1Limit divided by the square
    // root of 2, held in their ranges and l1Limit in the band; false when
    // both stand at their least already.
    bool TightenOnce(RowState& s)
    {
        const int32_t g = s.row->group;
        const ValueRange residualRange = RangeOf("residualLimit", g);
        const ValueRange l1Range = RangeOf("l1Limit", g);
        const auto residual = static_cast<int64_t>(s.record.residualLimit);
        const int64_t l1 = s.record.l1Limit;
        // The step stops only when both bounds stand at or below their range lows.
        if (residual <= residualRange.low && l1 <= l1Range.low)
            return false;
        // Example: residual 400, l1 30, bandLowTenths 5, bandHighTenths 20. newResidual is 200,
        // newL1 is floor(30 / 1.414) = 21, and the band is ceil(sqrt(100)) = 10 to
        // floor(sqrt(400)) = 20, so l1 becomes 20 before the range is applied.
        const int64_t newResidual = std::max(residualRange.low, residual / 2);
        int64_t newL1 = static_cast<int64_t>(std::floor(static_cast<double>(l1) / std::sqrt(2.0)));
        const MarginRule& rule = in_.margins;
        const auto bandLow = static_cast<int64_t>(
            std::ceil(std::sqrt(static_cast<double>(rule.bandLowTenths * newResidual) / 10.0)));
        const auto bandHigh = static_cast<int64_t>(
            std::floor(std::sqrt(static_cast<double>(rule.bandHighTenths * newResidual) / 10.0)));
        newL1 = std::min(std::max(newL1, bandLow), bandHigh);
        newL1 = std::min(std::max(newL1, l1Range.low), l1Range.high);
        // Clamping can undo both changes; that counts as no step, so the caller stops.
        if (newResidual == residual && newL1 == l1)
            return false;
        s.record.residualLimit = static_cast<double>(newResidual);
        s.record.l1Limit = static_cast<int32_t>(newL1);
        ++s.tightened;
        return true;
    }

    // Every record voting more often on the text turned half a turn than
    // on the upright text, in table order, has its bounds tightened a step
    // at a time until it does not; a pinned bound or the ranges' least
    // values reached first stop the run.
    void TightenHalfTurns()
    {
        std::unique_ptr<HalfTurnCounter> counter;
        // The supplied vote function is used when present; otherwise a counter is built from the
        // table's half-turn text and slot, and after each step it recounts only the changed row.
        if (!in_.halfTurnVotes)
            counter = std::make_unique<HalfTurnCounter>(
                in_.recipes, HalfTurnTextOf(in_.file->table), SlotOf(in_.file->table));
        std::vector<HalfTurnCount> counts =
            counter ? counter->Count(Records()) : in_.halfTurnVotes(Records());
        for (;;) {
            // The first failing record in count order is tightened one step, then the votes are
            // taken again before another is chosen.
            const auto failing = std::find_if(counts.begin(), counts.end(),
                                              [](const HalfTurnCount& c) { return c.Fails(); });
            if (failing == counts.end())
                return;
            const int32_t index = Index(failing->group, failing->position);
            RowState& s = rows_[index];
            int64_t pinned;
            if (Pinned(s, "residualLimit", pinned) || Pinned(s, "l1Limit", pinned))
                throw Failure("row " + RowName(*s.row) +
                              ": votes more often on text turned half a turn, and its bounds "
                              "are pinned");
            if (!TightenOnce(s))
                throw Failure("row " + RowName(*s.row) +
                              ": votes more often on text turned half a turn even at its least "
                              "bounds");
            const int32_t g = failing->group, p = failing->position;
            counts = counter ? counter->Recount(Records(), g, p) : in_.halfTurnVotes(Records());
        }
    }

    // --- Output -------------------------------------------------------------------

    std::string RecordLine(const RowState& s) const
    {
        const std::string head = RowName(*s.row) + ": ";
        // Rows that were not measured say where their values came from; a measured row names its
        // recipe, face and crossing below.
        switch (s.kind) {
        case RowKind::Full:
            return head + "full row of the manifest" + Tightened(s);
        case RowKind::Skeleton:
            return head + "not measured in this run";
        case RowKind::Alike:
            return head + "the values of row " + RowName(*rows_[s.alikeSource].row) + Tightened(s);
        case RowKind::Measured:
            break;
        }
        const Choice& c = s.found[s.chosen];
        return head + "recipe " + std::to_string(c.recipe + 1) + " (" +
               DescribeRecipe(in_.recipes, s.recipes[c.recipe]) + "), face " +
               in_.recipes.fonts[c.face].name + ", crossing " + std::to_string(c.crossing) +
               (c.joined ? ", the glyph one contour" : "") + Tightened(s);
    }

    // For example, 1 gives ", bounds halved 1 time against half-turn votes" and 3 gives "... 3
    // times ...".
    static std::string Tightened(const RowState& s)
    {
        if (s.tightened == 0)
            return "";
        return ", bounds halved " + std::to_string(s.tightened) + " time" +
               (s.tightened == 1 ? "" : "s") + " against half-turn votes";
    }

    // Writes the header lines (the manifest and recipe hashes, the partial-run note, the margin
    // and half-turn rules, the fonts opened, one line per row), then the records grouped by hole
    // group in table order.
    void Output(MeasureOutput& out)
    {
        std::vector<std::string>& h = out.headLines;
        h.push_back("Measured from drawn glyphs: manifest sha256 " +
                    qtxtest::Sha256Hex(reinterpret_cast<const uint8_t*>(in_.manifestBytes.data()),
                                       in_.manifestBytes.size()) +
                    ",");
        h.push_back("recipes/" + std::string(in_.file->table) + ".txt sha256 " +
                    qtxtest::Sha256Hex(reinterpret_cast<const uint8_t*>(in_.recipesBytes.data()),
                                       in_.recipesBytes.size()) +
                    ", FreeType " + qtxtest::FreeTypeVersion() + ".");
        if (in_.rows.group >= 0)
            h.push_back("Only rows " + std::to_string(in_.rows.first) + " to " +
                        std::to_string(in_.rows.last) + " of group " +
                        std::to_string(in_.rows.group) + " measured.");
        h.push_back(
            "Glyphs drawn hinted by their faces, on a white 8-bit block traced as a page's.");
        for (const std::string& line : in_.margins.Describe())
            h.push_back(line);
        if (m_.halfTurnTighten) {
            h.push_back("Half turns: a record answering upright more often on the " +
                        std::to_string(kHalfTurnCharacters) + " most frequent characters of");
            h.push_back("its script turned 180 degrees than upright (each font file below, " +
                        std::to_string(kHalfTurnSizes[0]) + " and " +
                        std::to_string(kHalfTurnSizes[1]) + " px) has");
            h.push_back("residualLimit halved and l1Limit divided by the square root of 2, in");
            h.push_back("their ranges and the band, until it does not.");
        }
        h.push_back("Font files:");
        for (const int32_t f : drawer_.OpenedFonts()) {
            const RecipeFont& font = in_.recipes.fonts[f];
            h.push_back("  " + font.name + ": " + BaseName(font.path) + " \"" + font.family +
                        "\" \"" + font.style + "\", " + font.package + " " +
                        InstalledVersion(font.package) + ", sha256 " +
                        qtxtest::Sha256OfFile(font.path));
        }
        h.push_back("Records (group, position, code, name: how measured):");
        for (const RowState& s : rows_)
            h.push_back("  " + RecordLine(s));

        // assign discards any earlier groups and leaves one empty group per hole count before the
        // records are appended.
        out.groups.assign(AO_HOLE_GROUPS, {});
        for (const RowState& s : rows_)
            out.groups[s.row->group].push_back(s.record);
    }

    // drawer_ is built from in.recipes, and rows_ points into m_'s rows, so the input must outlive
    // the run.
    const MeasureInput& in_;
    const Manifest& m_;
    GlyphDrawer drawer_;
    std::vector<RowState> rows_;
};

}  // namespace

// Any runtime_error raised during the run, each Failure included, becomes the error text and a
// false return.
bool MeasureTable(const MeasureInput& input, MeasureOutput& output, std::string& error)
{
    try {
        TableRun run(input);
        run.Run(output);
    } catch (const std::runtime_error& e) {
        error = e.what();
        return false;
    }
    return true;
}

}  // namespace aot
