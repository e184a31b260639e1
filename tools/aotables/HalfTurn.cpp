/*
 * Counts, for each record of a language table, how often the matcher answers upright with it on
 * common characters drawn upright and on the same characters drawn turned by 180 degrees.
 * HalfTurnTextOf picks the most frequent characters of the table's prose, weighted by their
 * counts. The HalfTurnCounter constructor draws and traces every character in each font and size,
 * both ways, and keeps the shapes. Count then matches every shape against the given groups. Count
 * must run before Recount, because Recount edits the tables_ that Count fills and rematches only
 * the shapes whose stored nearest or L1 lists name the changed record. Tally sums each matched
 * shape's weight into its record's upright or turned total, and HalfTurnReport prints those
 * totals.
 */
#include "HalfTurn.h"

#include "Features.h"
#include "Measure.h"

#include "ProseSources.h"
#include "orientation/matcher/AOMatchSteps.h"
#include "orientation/matcher/AOanalysis.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

namespace aot {

namespace {

// A match within this many degrees of 0 answers upright.
constexpr int32_t kUprightWithin = 45;

bool AnswersUpright(int32_t angle)
{
    // The angle is first brought into 0..359: -30 becomes 330, whose distance from 0 is 30, so it
    // answers upright. 180 and exactly 45 do not.
    const int32_t a = ((angle % 360) + 360) % 360;
    return std::min(a, 360 - a) < kUprightWithin;
}

std::vector<qtxtest::ProseScript> ScriptsOf(const std::string& table)
{
    using qtxtest::ProseScript;
    if (table == "latin")
        return {ProseScript::Latin};
    // For the chinese table, characters from both prose sources are counted together in one tally.
    if (table == "chinese")
        return {ProseScript::ChineseSimplified, ProseScript::ChineseTraditional};
    if (table == "japanese")
        return {ProseScript::Japanese};
    if (table == "korean")
        return {ProseScript::Korean};
    return {};
}

// The matcher's threshold that has it record its matches instead of voting.
constexpr int32_t kRecordMatches = 60;

// The nearest records by L1 distance the matcher tries.
constexpr int32_t kNearL1 = 3;

std::string NameOf(const char* name)
{
    // The length is bounded by the field size, so a name that fills the field without a NUL still
    // ends there.
    return std::string(name, strnlen(name, AO_NAME_SIZE));
}

}  // namespace

int32_t SlotOf(const std::string& table)
{
    // The index returned is the AOLangSupport slot the table occupies. Any other name gives -1.
    static const char* const kSlots[] = {"chinese", "japanese", "korean", "latin"};
    for (int32_t s = 0; s < 4; ++s)
        if (table == kSlots[s])
            return s;
    return -1;
}

HalfTurnText HalfTurnTextOf(const std::string& table)
{
    // The map keeps code-point order, which the stable sort below preserves among equal counts.
    // Spaces and characters outside the script are not counted.
    std::map<char32_t, int64_t> seen;
    for (const qtxtest::ProseScript script : ScriptsOf(table)) {
        const qtxtest::ProseSource source = qtxtest::LoadProse(script);
        for (const char32_t c : source.text)
            if (qtxtest::IsScriptCharacter(script, c) && c != U' ')
                ++seen[c];
    }
    std::vector<std::pair<char32_t, int64_t>> order(seen.begin(), seen.end());
    // Most frequent first; equal counts by code point, so every run agrees.
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    HalfTurnText text;
    for (size_t i = 0; i < order.size() && i < kHalfTurnCharacters; ++i) {
        text.characters.push_back(order[i].first);
        text.counts.push_back(order[i].second);
    }
    return text;
}

struct HalfTurnCounter::Shape {
    std::vector<AOPContourPoint> points;
    AOPContour box{};
    int32_t holes = 0;
    int64_t weight = 0;
    bool turned = false;
    int32_t nearest = -1;         // by projection residual
    std::vector<int32_t> nearL1;  // the matcher's L1 list
    int32_t matched = -1;         // position in its group of the record answering upright
};

HalfTurnCounter::HalfTurnCounter(const RecipeBook& book, const HalfTurnText& text, int32_t slot)
    : slot_(slot)
{
    GlyphDrawer drawer(book);
    // Every font, every size, both turns and every character are drawn. A glyph that fails to draw
    // is skipped, and each traced shape of a glyph becomes its own Shape weighted by the
    // character's count.
    for (int32_t f = 0; f < static_cast<int32_t>(book.fonts.size()); ++f)
        for (const int32_t ppem : kHalfTurnSizes)
            for (const int32_t turn : {0, 180})
                for (size_t i = 0; i < text.characters.size(); ++i) {
                    Recipe recipe;
                    recipe.faces = {f};
                    recipe.pixelsPerEm = ppem;
                    DrawnGlyph how;
                    how.quarterTurn = turn;
                    int32_t face = -1;
                    std::string reason;
                    const auto traced = drawer.Shapes(
                        recipe, static_cast<int32_t>(text.characters[i]), how, &face, reason);
                    if (!traced)
                        continue;
                    for (const TracedShape& t : *traced) {
                        // Shapes with AO_HOLE_GROUPS or more holes, or with fewer than
                        // kMinSamplePoints points, are dropped, because no group or match takes
                        // them.
                        if (t.holes >= AO_HOLE_GROUPS ||
                            static_cast<int32_t>(t.points.size()) < kMinSamplePoints)
                            continue;
                        Shape shape;
                        shape.points = t.points;
                        shape.box = t.box;
                        shape.holes = t.holes;
                        shape.weight = text.counts[i];
                        shape.turned = turn != 0;
                        shapes_.push_back(std::move(shape));
                    }
                }
}

HalfTurnCounter::~HalfTurnCounter() = default;

void HalfTurnCounter::Match(Shape& shape)
{
    shape.matched = -1;
    // holes is below AO_HOLE_GROUPS for every kept shape, and Count pads tables_ to that many
    // groups.
    std::vector<AOCharRecord>& group = tables_[shape.holes];
    if (group.empty())
        return;
    AOLangSupport slots[AO_LANG_SLOTS];
    // Every slot and group except this table's group stays zeroed, so the matcher sees only the
    // records being counted.
    std::memset(slots, 0, sizeof slots);
    slots[slot_].table[shape.holes] = group.data();
    slots[slot_].count[shape.holes] = static_cast<int32_t>(group.size());
    // The matcher gets a copy of the points, so shape.points stays as traced for later matches.
    std::vector<AOPContourPoint> points = shape.points;
    AOPContour contour = shape.box;
    contour.points = points.data();
    contour.pointCount = static_cast<int32_t>(points.size());
    AOPCharShape candidate{};
    candidate.outer = &contour;
    candidate.holeCount = shape.holes;
    std::vector<int32_t> score(AO_DEGREES, 0);
    AOWcharDistanceMatchViaFT(slots, 0, 0, &candidate, 1, AO_HOLE_GROUPS - 1, kMinSamplePoints,
                              AO_NO_LINE_ANGLE, score.data(), kRecordMatches);
    const AOLangResult& r = slots[slot_].result;
    // Only the first recorded match is used. No match, or an angle 45 degrees or more from 0,
    // leaves matched at -1.
    if (r.matchCount < 1 || !AnswersUpright(r.angle[0]))
        return;
    // The result carries a code and a name, not an index, so the record is found by both. The
    // first equal record wins.
    for (size_t p = 0; p < group.size(); ++p)
        if (group[p].code == r.code[0] && NameOf(group[p].name) == NameOf(r.name[0])) {
            shape.matched = static_cast<int32_t>(p);
            return;
        }
}

std::vector<HalfTurnCount> HalfTurnCounter::Tally() const
{
    std::vector<HalfTurnCount> counts;
    // base[g] is the index of group g's first entry. With group sizes 3 and 2, base is 0 and 3, so
    // a group 1 shape matched at 1 adds to counts[4].
    std::vector<size_t> base;
    for (int32_t g = 0; g < static_cast<int32_t>(tables_.size()); ++g) {
        base.push_back(counts.size());
        for (int32_t p = 0; p < static_cast<int32_t>(tables_[g].size()); ++p)
            counts.push_back({g, p, 0, 0});
    }
    for (const Shape& shape : shapes_) {
        if (shape.matched < 0)
            continue;
        HalfTurnCount& c = counts[base[shape.holes] + shape.matched];
        (shape.turned ? c.turned : c.upright) += shape.weight;
    }
    return counts;
}

std::vector<HalfTurnCount> HalfTurnCounter::Count(const GroupRecords& groups)
{
    // The copy is padded to AO_HOLE_GROUPS groups, so any kept shape's hole count indexes a group.
    tables_.assign(groups.begin(), groups.end());
    tables_.resize(AO_HOLE_GROUPS);
    for (Shape& shape : shapes_) {
        const std::vector<AOCharRecord>& group = tables_[shape.holes];
        shape.nearest = -1;
        shape.nearL1.clear();
        AOCharRecord query{};
        // Each shape stores its nearest record by inner product and the up to kNearL1 nearest by
        // L1 distance, which Recount uses to choose what to rematch.
        if (!group.empty() && QueryFt(shape.points, query)) {
            const auto count = static_cast<int32_t>(group.size());
            shape.nearest =
                AOGetMostMatchingIndexViaInnerProduct(group.data(), count, &query, nullptr);
            AODistanceMatch list[kNearL1];
            int32_t found = 0;
            AOGetArrayOfMostMatchingCharsViaDirectDifference(group.data(), count, &query, list,
                                                             kNearL1, &found);
            for (int32_t k = 0; k < found; ++k)
                shape.nearL1.push_back(list[k].index);
        }
        Match(shape);
    }
    return Tally();
}

std::vector<HalfTurnCount> HalfTurnCounter::Recount(const GroupRecords& groups, int32_t g,
                                                    int32_t p)
{
    // Only record p of group g is replaced. Shapes that named neither it as nearest nor it in
    // their L1 list keep their earlier match.
    tables_[g][p] = groups[g][p];
    for (Shape& shape : shapes_)
        if (shape.holes == g &&
            (shape.nearest == p ||
             std::find(shape.nearL1.begin(), shape.nearL1.end(), p) != shape.nearL1.end()))
            Match(shape);
    return Tally();
}

std::vector<HalfTurnCount> CountHalfTurns(const GroupRecords& groups, int32_t slot,
                                          const RecipeBook& book, const HalfTurnText& text)
{
    // Each call draws and traces all shapes again, whereas a kept counter pays that cost once and
    // can Recount.
    HalfTurnCounter counter(book, text, slot);
    return counter.Count(groups);
}

std::string HalfTurnReport(const GroupRecords& groups, const std::vector<HalfTurnCount>& counts)
{
    std::ostringstream out;
    int32_t failing = 0, voting = 0;
    std::vector<const HalfTurnCount*> order;
    for (const HalfTurnCount& c : counts)
        if (c.upright + c.turned > 0)
            order.push_back(&c);
    // Records for which Fails() holds come first, and the stable partition keeps table order
    // within each part. Records with no votes are left out.
    std::stable_partition(order.begin(), order.end(),
                          [](const HalfTurnCount* c) { return c->Fails(); });
    out << "group row code    name             upright   turned\n";
    for (const HalfTurnCount* c : order) {
        const AOCharRecord& r = groups[c->group][c->position];
        char line[160];
        // The code prints with at least four hex digits, and the name is padded to 15 columns so
        // the count columns line up.
        std::snprintf(line, sizeof line, "%5d %3d U+%04X %-15s %8lld %8lld%s\n", c->group,
                      c->position, static_cast<unsigned>(r.code), NameOf(r.name).c_str(),
                      static_cast<long long>(c->upright), static_cast<long long>(c->turned),
                      c->Fails() ? "  more turned than upright" : "");
        out << line;
        ++voting;
        failing += c->Fails() ? 1 : 0;
    }
    out << voting << " records vote, " << failing << " more often on the turned text\n";
    return out.str();
}

}  // namespace aot
