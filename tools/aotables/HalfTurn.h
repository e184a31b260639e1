// HalfTurn - which records of a table vote for a page turned half a turn:
// the frequent characters of the table's script, drawn in each face of its
// recipe book, upright and turned by 180 degrees, matched against the
// table alone as the engine matches a block's shapes (no text line).
//
//   aot::HalfTurnCount    one record's matches answering upright
//   aot::CountHalfTurns   the counts of every record
//   aot::HalfTurnReport   the counts as text, the records that fail first
//
// A match answering upright (within 45 degrees of 0) on the upright text
// is a right vote; on the turned text it is a vote half a turn off. Each
// match counts as often as its character stands in the text. A record
// with more wrong votes than right ones fails: it tells a page turned
// half a turn from an upright one the wrong way round.
#pragma once

#include "Emit.h"
#include "Recipes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace aot {

struct HalfTurnCount {
    int32_t group = 0;
    int32_t position = 0;
    int64_t upright = 0;  // right votes on the upright text
    int64_t turned = 0;   // votes for upright on the text turned 180 degrees
    bool Fails() const { return turned > upright; }
};

struct HalfTurnText {
    std::vector<char32_t> characters;  // the most frequent first
    std::vector<int64_t> counts;       // how often each stands in the text
};

// The kCharacters most frequent characters of the table's script in the
// system's prose (tests/support/ProseSources.h; both Chinese scripts for
// the Chinese table). Throws std::runtime_error when a prose file is
// missing.
inline constexpr size_t kHalfTurnCharacters = 400;
HalfTurnText HalfTurnTextOf(const std::string& table);

// The text drawn in every face of the book at each size of kHalfTurnSizes
// (pixels per em, threshold 128), upright and turned 180 degrees, traced
// once; then the matches of a table whose bounds change. slot is the
// table's slot in the engine (0 Chinese, 1 Japanese, 2 Korean, 3 Latin).
inline constexpr int32_t kHalfTurnSizes[] = {32, 48};

class HalfTurnCounter {
public:
    HalfTurnCounter(const RecipeBook& book, const HalfTurnText& text, int32_t slot);
    ~HalfTurnCounter();
    HalfTurnCounter(const HalfTurnCounter&) = delete;
    HalfTurnCounter& operator=(const HalfTurnCounter&) = delete;

    // Matches every shape against groups; the counts in table order.
    std::vector<HalfTurnCount> Count(const GroupRecords& groups);
    // The same after record p of group g took new bounds: only the shapes
    // whose match that record can change are matched again.
    std::vector<HalfTurnCount> Recount(const GroupRecords& groups, int32_t g, int32_t p);

private:
    struct Shape;
    void Match(Shape& shape);
    std::vector<HalfTurnCount> Tally() const;

    int32_t slot_;
    std::vector<Shape> shapes_;
    std::vector<std::vector<AOCharRecord>> tables_;
};

// The counts of every record of groups, in table order.
std::vector<HalfTurnCount> CountHalfTurns(const GroupRecords& groups, int32_t slot,
                                          const RecipeBook& book, const HalfTurnText& text);

// One line per record with a vote, the failing ones marked, and a summary.
std::string HalfTurnReport(const GroupRecords& groups, const std::vector<HalfTurnCount>& counts);

// The engine's slot of a table by manifest name; -1 for none.
int32_t SlotOf(const std::string& table);

}  // namespace aot
