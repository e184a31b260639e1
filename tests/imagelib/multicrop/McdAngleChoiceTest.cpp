// The edge detector's choice of the document's angle on crafted side lines:
// which sides are trusted, the angle handed on, and whether the lines are
// rebuilt at it, replaced by the box, or left as fitted for the border
// check.
#include "McdEdgeBench.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

using mcdtest::EdgeBench;
using mcdtest::kRegion;
using mcdtest::PagePoints;

namespace {

// The cases below show that corner values strictly inside (-1.21, -0.79) count as square; 0.5 lies
// well outside that range.
constexpr double kSq = -1.0;  // a square corner
constexpr double kNo = 0.5;   // a corner that is not square

// Extreme points of a box well inside a 600 x 500 page: no end lies near a
// border, so the border check leaves them alone. The box through them:
// top min(52, 50, 100), right max(452, 450, 400), bottom max(352, 350, 300),
// left min(48, 50, 100).
const PagePoints kPoints = {
    {{100, 52}, {400, 50}, {452, 100}, {450, 300}, {400, 352}, {100, 350}, {48, 300}, {50, 100}}};
// The box lines' intercepts in top, right, bottom, left order, taken from kPoints by the rule
// above: top min(52, 50, 100) = 50, right 452, bottom 352, left 48.
constexpr double kBoxIntercepts[4] = {50.0, 452.0, 352.0, 48.0};
// These fitted intercepts are loaded into every state. They differ from the box values, so each
// case can tell which lines survived, and fitted_intercept must still hold them after any outcome.
constexpr double kFittedIntercepts[4] = {17.0, 150.0, 117.0, 16.0};
// Cases that keep the fitted lines expect the region theta to still hold this value after the
// call.
constexpr double kUntouched = 4.5;  // the bench's region theta before the call

// Inputs for each side, indexed by side; multi holds the corner value that is compared against the
// square range.
struct Sides {
    double theta[4];
    double error[4];
    double multi[4];
    // The default slopes are nearly flat for sides 0 and 2 and steep for sides 1 and 3; cases that
    // test parallel sides supply their own.
    double slope[4] = {-0.05, 20.0, -0.05, 20.0};
};

// sum(angle / error) / sum(1 / error).
double WeightedMean(std::initializer_list<std::pair<double, double>> angleAndError)
{
    // Weights each angle by the inverse of its error. Example: {0.05, 5}, {0.052, 6} and {0.054,
    // 7} give 0.026381 / 0.509524 = 0.051776. An empty list would divide zero by zero, but every
    // call passes at least one pair.
    double weighted = 0.0, weights = 0.0;
    for (const auto& [angle, error] : angleAndError) {
        weighted += angle / error;
        weights += 1.0 / error;
    }
    return weighted / weights;
}

class Crafted {
public:
    // A uniform 600 x 500 page of value 10. Each case builds its own Crafted, so no bench state
    // carries over from one case to the next.
    Crafted() { bench.UsePage(std::vector<uint8_t>(600 * 500, 10), 600, 500, 300, 3.0); }
    MCDEdgeState State(const Sides& sides)
    {
        // Starts from the bench's state and loads the fixed extreme points. It then overwrites
        // each side's angle, error, corner value and slope, and always sets the fitted intercept.
        MCDEdgeState s = bench.Begin();
        mcdtest::SetPoints(s, kPoints);
        for (int k = 0; k < 4; ++k) {
            s.theta[k] = sides.theta[k];
            s.error[k] = sides.error[k];
            s.multi[k] = sides.multi[k];
            s.slope[k] = sides.slope[k];
            s.intercept[k] = kFittedIntercepts[k];
        }
        return s;
    }
    EdgeBench bench{20, 20};
};

// Which lines the state holds after the call: rebuilt at the chosen angle, the axis-aligned box
// through the extreme points, or the fitted lines left unchanged.
enum class Lines { Rebuilt, Box, Fitted };

}  // namespace

// Runs the whole second phase on each crafted case. It checks the returned angle, each side's
// trusted flag, and which lines remain.
TEST(McdAngleChoice, RulesChooseTheSidesAndTheAngle)
{
    struct Case {
        const char* name;
        Sides sides;
        double angle;
        int flags[4];
        Lines lines;
    };
    // fourAgreeing equals the inline expression of the first case; it is reused in cases where
    // only the corners change.
    const double agreeing[4] = {0.050, 0.053, 0.055, 0.056};
    const double fourAgreeing = WeightedMean({{0.050, 2}, {0.053, 3}, {0.055, 4}, {0.056, 5}});
    // Angles of both signs that all agree: the four-side rule takes all of
    // them; the general rule wants one sign and takes sides 0 and 2.
    const double mixedAll = WeightedMean({{0.002, 2}, {-0.002, 3}, {0.001, 4}, {-0.001, 5}});
    // mixedAll weighs all four sides. mixedPair weighs only sides 0 and 2, the positive pair that
    // the one-sign rule keeps when the corners fall outside the square range.
    const double mixedPair = WeightedMean({{0.002, 2}, {0.001, 4}});
    // Boundary cases pin down the square range: corners of -0.7901 and -1.2099 pass, while -0.79
    // and -1.21 do not. The box can be chosen while a nonzero angle is still returned, as in the
    // case where side 1 has no parallel side.
    const Case cases[] = {
        // Four-side rule.
        {"four agreeing sides, all corners square: the weighted mean",
         {{0.050, 0.053, 0.055, 0.056}, {2, 3, 4, 5}, {kSq, kSq, kSq, kSq}},
         (0.050 / 2 + 0.053 / 3 + 0.055 / 4 + 0.056 / 5) / (1.0 / 2 + 1.0 / 3 + 1.0 / 4 + 1.0 / 5),
         {1, 1, 1, 1},
         Lines::Rebuilt},
        {"three square corners in a row: the fourth does not matter",
         {{agreeing[0], agreeing[1], agreeing[2], agreeing[3]}, {2, 3, 4, 5}, {kSq, kSq, kSq, 3.0}},
         fourAgreeing,
         {1, 1, 1, 1},
         Lines::Rebuilt},
        {"corners 2, 3 and 0 square",
         {{agreeing[0], agreeing[1], agreeing[2], agreeing[3]}, {2, 3, 4, 5}, {kSq, 3.0, kSq, kSq}},
         fourAgreeing,
         {1, 1, 1, 1},
         Lines::Rebuilt},
        {"four square corners, three agreeing sides: their mean",
         {{0.05, 0.052, 0.054, 0.2}, {5, 6, 7, 9}, {kSq, kSq, kSq, kSq}},
         WeightedMean({{0.05, 5}, {0.052, 6}, {0.054, 7}}),
         {1, 1, 1, 0},
         Lines::Rebuilt},
        {"both opposite pairs agree: the closer pair",
         {{0.05, 0.1, 0.053, 0.102}, {5, 6, 7, 8}, {kSq, kSq, kSq, kSq}},
         WeightedMean({{0.1, 6}, {0.102, 8}}),
         {0, 1, 0, 1},
         Lines::Rebuilt},
        {"nothing agrees and no fit is sharp: the box",
         {{0.05, 0.1, 0.2, 0.3}, {8, 9, 10, 11}, {kSq, kSq, kSq, kSq}},
         0.0,
         {0, 0, 0, 0},
         Lines::Box},
        {"sides 0.0072 apart do not agree: the box",
         {{0.05, 0.0572, 0.2, 0.3}, {8, 9, 10, 11}, {kSq, kSq, kSq, kSq}},
         0.0,
         {0, 0, 0, 0},
         Lines::Box},
        // Square: strictly between -1.21 and -0.79.
        {"corners of -0.7901 are square",
         {{0.002, -0.002, 0.001, -0.001}, {2, 3, 4, 5}, {-0.7901, -0.7901, -0.7901, -0.7901}},
         mixedAll,
         {1, 1, 1, 1},
         Lines::Rebuilt},
        {"corners of -1.2099 are square",
         {{0.002, -0.002, 0.001, -0.001}, {2, 3, 4, 5}, {-1.2099, -1.2099, -1.2099, -1.2099}},
         mixedAll,
         {1, 1, 1, 1},
         Lines::Rebuilt},
        {"corners of -0.79 are not",
         {{0.002, -0.002, 0.001, -0.001}, {2, 3, 4, 5}, {-0.79, -0.79, -0.79, -0.79}},
         mixedPair,
         {1, 0, 1, 0},
         Lines::Rebuilt},
        {"corners of -1.21 are not",
         {{0.002, -0.002, 0.001, -0.001}, {2, 3, 4, 5}, {-1.21, -1.21, -1.21, -1.21}},
         mixedPair,
         {1, 0, 1, 0},
         Lines::Rebuilt},
        // Three-side rule, corners 0 and 1 square: sides 0, 1, 2 and side 3
        // outside.
        {"sides 0 to 2 pairwise agree: no pair, the lowest error",
         {{0.05, 0.052, 0.054, 0.2}, {5, 6, 7, 9}, {kSq, kSq, kNo, kNo}},
         0.05,
         {1, 0, 0, 0},
         Lines::Rebuilt},
        {"sides 0 to 2 agree, no sharp fit: their mean",
         {{0.05, 0.052, 0.054, 0.2}, {9, 9, 9, 9}, {kSq, kSq, kNo, kNo}},
         WeightedMean({{0.05, 9}, {0.052, 9}, {0.054, 9}}),
         {1, 1, 1, 0},
         Lines::Rebuilt},
        {"an error of 50 is neither usable nor bad",
         {{0.05, 0.052, 0.054, 0.2}, {50, 51, 51, 51}, {kSq, kSq, kNo, kNo}},
         WeightedMean({{0.05, 50}, {0.052, 51}, {0.054, 51}}),
         {1, 1, 1, 0},
         Lines::Rebuilt},
        {"the lowest error skips the outside side's value",
         {{0.05, 0.052, 0.054, 0.2}, {7, 5, 9, 5}, {kSq, kSq, kNo, kNo}},
         0.05,
         {1, 0, 0, 0},
         Lines::Rebuilt},
        {"every candidate's error equals the outside side's: no side",
         {{0.05, 0.052, 0.054, 0.2}, {5, 5, 5, 5}, {kSq, kSq, kNo, kNo}},
         0.0,
         {0, 0, 0, 0},
         Lines::Fitted},
        {"a and b agree, c apart",
         {{0.05, 0.052, 0.1, 0.3}, {20, 20, 20, 20}, {kSq, kSq, kNo, kNo}},
         WeightedMean({{0.05, 20}, {0.052, 20}}),
         {1, 1, 0, 0},
         Lines::Rebuilt},
        {"b and c agree, a apart",
         {{0.1, 0.05, 0.052, 0.3}, {20, 20, 20, 20}, {kSq, kSq, kNo, kNo}},
         WeightedMean({{0.05, 20}, {0.052, 20}}),
         {0, 1, 1, 0},
         Lines::Rebuilt},
        // Two flat sides.
        {"flat 1 and 2, sides 3 and 0 disagree on equal errors: side 0",
         {{0.05, 0, 0, 0.02}, {10, 10, 10, 10}, {kNo, kNo, kNo, kNo}},
         0.05,
         {1, 0, 0, 0},
         Lines::Rebuilt},
        {"flat 1 and 2, both other errors 17: the box",
         {{0.05, 0, 0, 0.02}, {17, 10, 10, 17}, {kNo, kNo, kNo, kNo}},
         0.0,
         {0, 0, 0, 0},
         Lines::Box},
        {"flat 1 and 2, sides 3 and 0 agree: their mean",
         {{0.05, 0, 0, 0.046}, {10, 10, 10, 20}, {kNo, kNo, kNo, kNo}},
         WeightedMean({{0.046, 20}, {0.05, 10}}),
         {1, 0, 0, 1},
         Lines::Rebuilt},
        {"flat neighbours want a clear tilt: the general rule finds the box",
         {{0.004, 0, 0, 0.0045}, {20, 10, 10, 20}, {kNo, kNo, kNo, kNo}},
         0.0,
         {0, 0, 0, 0},
         Lines::Box},
        {"flat opposite sides want none: the mean",
         {{0, 0.004, 0, 0.0045}, {10, 20, 10, 20}, {kNo, kNo, kNo, kNo}},
         WeightedMean({{0.004, 20}, {0.0045, 20}}),
         {0, 1, 0, 1},
         Lines::Rebuilt},
        {"flat 1 and 2, the others tilted opposite ways: the general rule",
         {{0.05, 0, 0, -0.02}, {10, 10, 10, 10}, {kNo, kNo, kNo, kNo}},
         0.0,
         {0, 0, 0, 0},
         Lines::Box},
        {"general rule, flat 0 and 2 with tilts far apart: side 2 flagged, angle 0",
         {{0, 0.02, 0, -0.03}, {10, 5, 10, 60}, {kNo, kNo, kNo, kNo}},
         0.0,
         {0, 0, 1, 0},
         Lines::Fitted},
        // One square corner, opposite corners.
        {"one square corner 3, equal errors, disagreeing: side 3",
         {{0.05, 0.1, -0.05, 0.02}, {10, 30, 30, 10}, {kNo, kNo, kNo, kSq}},
         0.02,
         {0, 0, 0, 1},
         Lines::Rebuilt},
        {"one square corner, both errors 17: the general rule",
         {{0.05, 0.1, -0.05, 0.02}, {17, 30, 30, 17}, {kNo, kNo, kNo, kSq}},
         0.0,
         {0, 0, 0, 0},
         Lines::Box},
        {"opposite corners: a pair with one good error",
         {{0.05, 0.1, 0.2, 0.103}, {20, 20, 20, 10}, {kSq, kNo, kSq, kNo}},
         WeightedMean({{0.1, 20}, {0.103, 10}}),
         {0, 1, 0, 1},
         Lines::Rebuilt},
        // General rule.
        {"no square corner: the top three sides may have errors up to 50",
         {{0.05, 0.052, 0.054, 0.2}, {40, 40, 40, 40}, {kNo, kNo, kNo, kNo}},
         WeightedMean({{0.05, 40}, {0.052, 40}, {0.054, 40}}),
         {1, 1, 1, 0},
         Lines::Rebuilt},
        {"no square corner: sides 3, 0 and 1 with good errors",
         {{0.05, 0.052, 0.2, 0.054}, {10, 10, 10, 10}, {kNo, kNo, kNo, kNo}},
         WeightedMean({{0.054, 10}, {0.05, 10}, {0.052, 10}}),
         {1, 1, 0, 1},
         Lines::Rebuilt},
        {"side 1 confirmed by the parallel side 3",
         {{0.2, 0.05, -0.1, 0.08},
          {20, 3, 20, 20},
          {-4.0, 2.0, 1.999, -3.998},
          {-0.2, 20.0, 0.1, 19.99}},
         0.05,
         {0, 1, 0, 0},
         Lines::Rebuilt},
        {"side 1 without a parallel side: the box, its angle handed on",
         {{0.2, 0.05, -0.1, 0.08},
          {20, 3, 20, 20},
          {-4.0, 2.0, 1.99, -3.98},
          {-0.2, 20.0, 0.1, 19.9}},
         0.05,
         {0, 1, 0, 0},
         Lines::Box},
        {"equal angles and equal errors are passed over",
         {{0.2, 0.006, -0.1, 0.006},
          {20, 5, 20, 5},
          {kNo, kNo, kNo, kNo},
          {-0.2, -0.006, 0.1, -0.0061}},
         0.006,
         {0, 1, 0, 0},
         Lines::Rebuilt},
        {"equal angles on errors 5 and 6: their mean",
         {{0.2, 0.006, -0.1, 0.006},
          {20, 5, 20, 6},
          {kNo, kNo, kNo, kNo},
          {-0.2, -0.006, 0.1, -0.0061}},
         WeightedMean({{0.006, 5}, {0.006, 6}}),
         {0, 1, 0, 1},
         Lines::Rebuilt},
        // Before the corners.
        {"all four errors above 50: the box",
         {{agreeing[0], agreeing[1], agreeing[2], agreeing[3]},
          {51, 60, 70, 80},
          {kSq, kSq, kSq, kSq}},
         0.0,
         {0, 0, 0, 0},
         Lines::Box},
        {"three flat sides: the box",
         {{0, 0, 0.05, 0}, {2, 3, 4, 5}, {kSq, kSq, kSq, kSq}},
         0.0,
         {0, 0, 0, 0},
         Lines::Box},
        {"four flat sides: the box",
         {{0, 0, 0, 0}, {0, 0, 0, 0}, {kSq, kSq, kSq, kSq}},
         0.0,
         {0, 0, 0, 0},
         Lines::Box},
    };
    for (const Case& c : cases) {
        // Labels any failure with the case's name, since one test covers every case.
        SCOPED_TRACE(c.name);
        Crafted crafted;
        MCDEdgeState s = crafted.State(c.sides);
        const double angle = mcdEdgeSecondPhase(s);
        // A tolerance of 1e-15 absorbs rounding differences in summing the weighted terms.
        EXPECT_NEAR(angle, c.angle, 1e-15);
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(s.flag_theta_is_right[k], c.flags[k]) << "side " << k;
        // Read after the call; the Rebuilt and Box cases expect this slot to hold the outcome's
        // angle, and the Fitted cases expect it unchanged.
        const double regionTheta = crafted.bench.theta[kRegion];
        switch (c.lines) {
        case Lines::Rebuilt:
            EXPECT_EQ(s.flag_use_lines, 1);
            // Rebuilt lines go with flag_use_lines 1 and a region theta exactly equal to the
            // returned angle.
            EXPECT_EQ(regionTheta, angle);
            break;
        case Lines::Box: {
            // The box means flag_use_lines 0, a region theta of 0.0, flat top and bottom, vertical
            // sides and the extreme-point intercepts. This holds even when the returned angle is
            // nonzero.
            EXPECT_EQ(s.flag_use_lines, 0);
            EXPECT_EQ(regionTheta, 0.0);
            const double slopes[4] = {0.0, kMcdVerticalSlope, 0.0, kMcdVerticalSlope};
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(s.slope[k], slopes[k]) << "side " << k;
                EXPECT_EQ(s.intercept[k], kBoxIntercepts[k]) << "side " << k;
            }
            break;
        }
        case Lines::Fitted:
            // The fitted lines go with flag_use_lines 0, slopes and intercepts exactly as loaded,
            // and a region theta left untouched.
            EXPECT_EQ(s.flag_use_lines, 0);
            EXPECT_EQ(regionTheta, kUntouched);
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(s.slope[k], c.sides.slope[k]) << "side " << k;
                EXPECT_EQ(s.intercept[k], kFittedIntercepts[k]) << "side " << k;
            }
            break;
        }
        // Every outcome must leave fitted_intercept as it was loaded, so only slope and intercept
        // are ever replaced.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(s.fitted_intercept[k], kFittedIntercepts[k]) << "side " << k;
    }
}

// Calls mcdChooseAngle on its own to check errors below a half. They are raised to 0.5 on every
// side when a mean is taken, and kept as they are when one side is chosen alone.
TEST(McdAngleChoice, SmallErrorsAreRaisedToAHalfOnlyForAMean)
{
    // All corners square. Sides 1 and 2 agree: their mean, with the errors
    // of 0.3 and 0.4 raised first, side 0's too although it is left out.
    Crafted mean;
    MCDEdgeState s = mean.State({{0.2, 0.05, 0.052, -0.1}, {0.3, 0.4, 6, 7}, {kSq, kSq, kSq, kSq}});
    // Side 1's error of 0.4 counts as 0.5 in the mean, and side 2 keeps its 6.
    EXPECT_NEAR(mcdChooseAngle(s).angle, WeightedMean({{0.05, 0.5}, {0.052, 6}}), 1e-15);
    // Side 0 is left out of the mean, yet its error of 0.3 is raised too.
    const double raised[4] = {0.5, 0.5, 6, 7};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(s.error[k], raised[k]) << "side " << k;

    // Nothing agrees: the side with the lowest error alone, errors kept.
    Crafted single;
    // A fresh Crafted, so this state starts from a new bench rather than the one above.
    s = single.State({{0.2, 0.05, -0.1, 0.12}, {0.3, 9, 9, 9}, {kSq, kSq, kSq, kSq}});
    const McdAngleChoice choice = mcdChooseAngle(s);
    // With one side alone, its angle comes back exactly and the next phase is a rebuild.
    EXPECT_EQ(choice.angle, 0.2);
    EXPECT_EQ(choice.next, McdNextPhase::Rebuild);
    EXPECT_EQ(s.flag_theta_is_right[0], 1);
    const double kept[4] = {0.3, 9, 9, 9};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(s.error[k], kept[k]) << "side " << k;
}

// Errors above 50 on every side force the box. Each case moves different points outward to show
// which three points bound each side.
TEST(McdAngleChoice, TheBoxRunsThroughTheOutermostPoints)
{
    struct Case {
        const char* name;
        PagePoints points;
        double intercepts[4];
    };
    // For the first case: top min(48, 50, 60) = 48, right max(455, 450, 400) = 455, bottom
    // max(356, 350, 300) = 356, left min(44, 50, 100) = 44.
    const Case cases[] = {
        // Top min(pt_y[0], pt2_y[0], pt_y[1]), right max(pt_x[1], pt2_x[1],
        // pt_x[2]), bottom max(pt_y[2], pt2_y[2], pt_y[3]), left
        // min(pt_x[3], pt2_x[3], pt_x[0]).
        {"each side's own first point",
         {{{100, 48},
           {400, 50},
           {455, 60},
           {450, 300},
           {400, 356},
           {100, 350},
           {44, 300},
           {50, 100}}},
         {48, 455, 356, 44}},
        {"each side's own second point",
         {{{100, 52},
           {400, 46},
           {452, 60},
           {458, 300},
           {400, 352},
           {100, 359},
           {48, 300},
           {41, 100}}},
         {46, 458, 359, 41}},
        {"the next side's first point",
         {{{39, 52},
           {400, 50},
           {452, 45},
           {450, 300},
           {461, 352},
           {100, 350},
           {48, 362},
           {50, 100}}},
         {45, 461, 362, 39}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Crafted crafted;
        MCDEdgeState s =
            crafted.State({{0.05, 0.05, 0.05, 0.05}, {51, 51, 51, 51}, {kSq, kSq, kSq, kSq}});
        // Replaces the kPoints that State loaded with the case's own points.
        mcdtest::SetPoints(s, c.points);
        const McdAngleChoice choice = mcdChooseAngle(s);
        EXPECT_EQ(choice.angle, 0.0);
        // The box path hands on an angle of 0.0 and moves on to the border check.
        EXPECT_EQ(choice.next, McdNextPhase::BorderCheck);
        for (int k = 0; k < 4; ++k) {
            // The intercepts come from the case's points, while fitted_intercept keeps the loaded
            // values.
            EXPECT_EQ(s.intercept[k], c.intercepts[k]) << "side " << k;
            EXPECT_EQ(s.fitted_intercept[k], kFittedIntercepts[k]) << "side " << k;
        }
    }
}
