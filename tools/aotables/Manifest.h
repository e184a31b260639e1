// Manifest - a reference-character table's manifest: its rows in table
// order and the rules their values keep, read from a text file.
//
//   aot::Manifest        what a manifest holds
//   aot::ReadManifest    reads and checks one
//   aot::RowAt           the row at a group and position
//
// A manifest is a list of lines, each a directive and its fields separated
// by blanks; '#' begins a comment that runs to the end of the line.
//
//   table NAME                      the table's name (latin, chinese, ...)
//   groups C0 C1 ... C11            records of each hole group
//   row G P U+CODE NAMEHEX FLAG     one record: group, position from 0,
//                                   code point, the name's bytes in hex
//                                   (1 to 15, none zero), startDirFlag 0/1
//   range FIELD LOW HIGH [group G [rows FIRST LAST]]
//                                   the measured values of FIELD lie in
//                                   LOW..HIGH, over the table, in group G
//                                   or in its rows FIRST..LAST; ft means
//                                   entries 1 to 15
//   pin G P FIELD VALUE ...         a row whose FIELD must hold VALUE
//                                   (FIELD a scalar column or ft[K],
//                                   distanceFn[K], curve[K])
//   prefer G P FIELD VALUE          the row takes the first of its samples
//                                   whose FIELD (ft[K], distanceFn[K],
//                                   curve[K]) holds VALUE when one does;
//                                   VALUE stands outside FIELD's range there
//   rising G P curve                the row's angle function never falls
//   joined G FIRST LAST             rows FIRST..LAST of group G measure all
//                                   their recipes and take first the samples
//                                   whose glyph traces as one contour (ink
//                                   joining its parts), in recipe order
//   entry FIELD[K] LOW HIGH [flag F]
//                                   every measured record's entry K of
//                                   distanceFn or curve lies in LOW..HIGH
//                                   (only records of startDirFlag F)
//   steps FIELD LOW HIGH            neighbouring entries of distanceFn
//                                   (going round: entry 0 follows the
//                                   last) or curve differ by LOW..HIGH
//   maxima distanceFn LOW HIGH      local maxima going round, a plateau
//                                   once
//   ending F LOW HIGH [within A B]  a curve of startDirFlag F ends in
//                                   LOW..HIGH and stays within A..B; the
//                                   endings of one flag are alternatives
//   alike G P Q                     rows P and Q of group G hold the same
//                                   values in every field but name and code
//                                   (the generator measures Q)
//   duplicate G P Q                 rows P and Q of group G share code and
//                                   name (any other such pair is an error);
//                                   Q moves on until the two differ in
//                                   every value column
//   uncompared G U+A U+B            the curve-limit rule does not compare
//                                   these two code points in group G
//   curveLimit clamp|strict         the rule's curveLimit is held in its
//                                   range (clamp, the default) or must lie
//                                   in it (strict)
//   halfturn keep|tighten           a record voting more often on text
//                                   turned half a turn than on upright
//                                   text (HalfTurn.h) keeps its bounds
//                                   (keep, the default) or has them
//                                   tightened until it does not (tighten)
//   full G P                        a full row, every value in the
//     ft ... / ftNorm2 V / ...      manifest: the lines ft (16 values),
//   end                             ftNorm2, residualLimit, l1Limit,
//                                   whRatioMin, whRatioMax, distanceFn (128),
//                                   curve (64) and curveLimit, each once;
//                                   name, code and flag are the row's
//
// Rows stand in table order: by group, positions counting from 0 without
// a gap, as many in each group as groups says. The doubles are whole
// numbers. Any other line, a field out of its type's range or a reference
// to a row that is not there is an error naming the line.
#pragma once

#include "orientation/records/AORecords.h"

#include <array>
#include <cstdint>
#include <istream>
#include <string>
#include <utility>
#include <vector>

namespace aot {

struct ManifestRow {
    int32_t group = 0;
    int32_t position = 0;
    int32_t code = 0;
    std::string name;  // the bytes before the NUL
    uint8_t startDirFlag = 0;
};

struct ManifestRange {
    std::string field;
    int64_t low = 0;
    int64_t high = 0;
    int32_t group = -1;  // -1: the whole table
    int32_t first = -1;  // rows first..last of the group; -1: all of them
    int32_t last = -1;
};

struct ManifestPin {
    int32_t group = 0;
    int32_t position = 0;
    std::vector<std::pair<std::string, int64_t>> values;  // field, value
};

// Two rows of one group by position (alike, duplicate), or two code
// points of one group (uncompared).
struct ManifestPair {
    int32_t group = 0;
    int32_t first = 0;
    int32_t second = 0;
};

// A full row: record holds every field, name, code and flag from the
// row.
// Rows first..last of one group.
struct ManifestRowSpan {
    int32_t group = 0;
    int32_t first = 0;
    int32_t last = 0;

    bool Holds(int32_t g, int32_t p) const { return g == group && p >= first && p <= last; }
};

struct ManifestFullRow {
    int32_t group = 0;
    int32_t position = 0;
    AOCharRecord record{};
};

// A shape rule on an array field: an entry's range (entry, flag: -1 any),
// the steps between neighbours (entry -1) or the local maxima.
struct ManifestShape {
    std::string field;
    int32_t entry = -1;
    int64_t low = 0;
    int64_t high = 0;
    int32_t flag = -1;
};

// How a curve of one startDirFlag may end, and the span it stays within.
struct ManifestEnding {
    int32_t flag = 0;
    int64_t low = 0;
    int64_t high = 0;
    int64_t lowest = -128;
    int64_t highest = 127;
};

struct Manifest {
    std::string table;
    std::array<int32_t, AO_HOLE_GROUPS> groups{};
    std::vector<ManifestRow> rows;  // table order
    std::vector<ManifestRange> ranges;
    std::vector<ManifestPin> pins;
    std::vector<ManifestPin> preferred;  // one value each
    std::vector<ManifestPair> rising;    // group, position (second unused)
    std::vector<ManifestRowSpan> joined;
    std::vector<ManifestShape> entries;
    std::vector<ManifestShape> steps;
    std::vector<ManifestShape> maxima;
    std::vector<ManifestEnding> endings;
    std::vector<ManifestPair> alike;
    std::vector<ManifestPair> duplicates;
    std::vector<ManifestPair> uncompared;
    std::vector<ManifestFullRow> fullRows;
    bool curveLimitStrict = false;
    bool halfTurnTighten = false;
};

// Reads a manifest from in. On success fills out and returns true; else
// returns false with error set to "<source>:<line>: <what>" (line 0 for a
// fault of the whole file).
bool ReadManifest(std::istream& in, const std::string& source, Manifest& out, std::string& error);

// The row at group g, position p, or nullptr.
const ManifestRow* RowAt(const Manifest& m, int32_t g, int32_t p);

}  // namespace aot
