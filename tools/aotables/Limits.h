// Limits - the acceptance bounds the generator gives a measured record.
//
//   aot::ValueRange        an inclusive range of whole values
//   aot::MarginRule        the margin constants, printed in each table's head
//   aot::ResidualLimitFor  residualLimit from the largest residual against
//                          the row's positives
//   aot::L1LimitFor        l1Limit from the largest L1 distance
//   aot::CurveLimitRule    curveLimit from the curves of a group
//
// The positives of a row are queries its record should accept: its own
// glyph drawn a little smaller and larger, at other thresholds, turned by
// quarter turns and skewed, and the other records of its code in its
// group. A limit is a margin above the largest distance to them, held in
// the table's range and in the band the tables keep between the two
// bounds: l1Limit^2 between 4.4 and 10.8 times residualLimit, and
// residualLimit below 1.7 % of ftNorm2.
#pragma once

#include "orientation/records/AORecords.h"

#include <cstdint>
#include <string>
#include <vector>

namespace aot {

struct ValueRange {
    int64_t low = 0;
    int64_t high = 0;
};

struct MarginRule {
    double residualFactor = 1.5;  // residualLimit = ceil(1.5 x largest residual)
    double l1Factor = 1.25;       // l1Limit = ceil(1.25 x largest L1)
    // The band: bandLow x residualLimit <= l1Limit^2 <= bandHigh x
    // residualLimit, as tenths; residualLimit < ftNorm2 x normShare / 1000.
    int64_t bandLowTenths = 44;
    int64_t bandHighTenths = 108;
    int64_t normShareThousandths = 17;
    // The row's own glyph as positives.
    double smaller = 0.85;
    double larger = 1.15;
    int32_t thresholdStep = 32;
    double skewDegrees = 1.5;

    // The constants as lines of the table's head comment.
    std::vector<std::string> Describe() const;
};

// ceil(residualFactor x largest), held in range and below the norm share
// of ftNorm2. With a pinned l1Limit (pinnedL1 >= 0) the result is also held
// in the band that l1Limit allows.
int64_t ResidualLimitFor(const MarginRule& rule, double largestResidual, ValueRange range,
                         int64_t ftNorm2, int64_t pinnedL1 = -1);

// ceil(l1Factor x largest), held in the band of residualLimit, then in
// range.
int64_t L1LimitFor(const MarginRule& rule, double largestL1, int64_t residualLimit,
                   ValueRange range);

// What the curve rule gives one record: floor(9 D / 10), D the smallest
// sum of squared curve differences to a record of the group with another
// code and the same startDirFlag (and not an uncompared pair), and that
// record's index; 2147483647 and -1 when there is none.
struct CurveNeighbour {
    int64_t limit = 2147483647;
    int32_t nearest = -1;
};

// One code-point pair the rule does not compare.
struct CodePair {
    int32_t first = 0;
    int32_t second = 0;
};

// The rule for every record of a group; a record with present[i] false
// neither gets a value nor counts as a neighbour.
std::vector<CurveNeighbour> CurveLimitRule(const std::vector<AOCharRecord>& group,
                                           const std::vector<bool>& present,
                                           const std::vector<CodePair>& uncompared);

}  // namespace aot
