// McdAngleChoice - which side lines of a region to trust, and the document's
// angle taken from them.
//
//   mcdChooseAngle   the stages below, the first outcome ends them
//
// The stages: all four fits bad, or three or four sides flat, give the box;
// two flat sides let the other two decide; otherwise the square corners
// (a product of slopes strictly between -1.21 and -0.79) pick a rule: three
// in a row the four-side rule, two adjacent the three-side rule, two
// opposite or one the rules for those, none the general rule. Sides agree
// when their angles lie less than 0.007 apart. A rule takes the
// error-weighted mean of agreeing sides, the angle of one side, or the box:
// angle 0 and the lines replaced by the axis-parallel box through the
// extreme points (slopes 0 and kMcdVerticalSlope, a vertical line's
// intercept holding its x).
//
// A single side is the lowest-error one among its candidates: the first
// non-zero value of the sorted errors (as they were when the choice began),
// and the first candidate by side number whose error equals it. The
// three-side rule skips values equal to the outside side's error, which can
// leave no side at all.
#include "multicrop/edges/McdEdgeState.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <optional>

namespace {

constexpr double kMcdAgreeAngle = 0.007;  // sides whose angles lie closer agree
constexpr double kMcdSquareLow = -1.21;   // a corner is square strictly between these
constexpr double kMcdSquareHigh = -0.79;
constexpr double kMcdUsableError = 50.0;  // a fit with an error below this is usable
constexpr double kMcdGoodError = 17.0;    // ... below this good
constexpr double kMcdSharpError = 8.0;    // ... below this sharp
constexpr double kMcdLeastError = 0.5;    // errors are raised to this before a mean
constexpr double kMcdClearTilt = 0.005;   // two flat neighbours: the others tilt more
// Two flat sides, the other two further apart than this: a flat side is trusted.
constexpr double kMcdZeroPairSpread = 0.0087;
constexpr double kMcdParallelSlope = 0.0174;  // a line this close in slope confirms a side

using McdSides = std::initializer_list<int>;

// Pairs of sides in the order the rules try them.
constexpr int kMcdPairs[6][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}, {1, 3}};
constexpr int kMcdOppositeCornerPairs[6][2] = {{0, 1}, {2, 3}, {1, 2}, {3, 0}, {1, 3}, {0, 2}};

int mcdNext(int side, int step)
{
    return (side + step) % kMcdSides;
}

class McdAngleChooser {
public:
    explicit McdAngleChooser(MCDEdgeState& state) : s(state)
    {
        for (int k = 0; k < kMcdSides; ++k) {
            sorted[k] = s.error[k];
            s.fitted_intercept[k] = s.intercept[k];
        }
        std::qsort(sorted, kMcdSides, sizeof(double), MCDcompare_double);
    }

    McdAngleChoice Choose()
    {
        if (s.error[0] > kMcdUsableError && s.error[1] > kMcdUsableError &&
            s.error[2] > kMcdUsableError && s.error[3] > kMcdUsableError)
            return Box();
        int flat = 0;
        for (int k = 0; k < kMcdSides; ++k)
            flat += s.theta[k] == 0.0 ? 1 : 0;
        if (flat >= 3)
            return Box();
        if (flat == 2) {
            if (std::optional<McdAngleChoice> pair = TwoFlatSides())
                return *pair;
        }
        return ByCorners();
    }

private:
    bool Agree(int i, int j) const { return std::fabs(s.theta[i] - s.theta[j]) < kMcdAgreeAngle; }
    // Not the opposite of Agree: angles exactly kMcdAgreeAngle apart are neither.
    bool Apart(int i, int j) const { return std::fabs(s.theta[i] - s.theta[j]) > kMcdAgreeAngle; }
    bool AllAgree(McdSides sides) const
    {
        for (const int* i = sides.begin(); i != sides.end(); ++i)
            for (const int* j = i + 1; j != sides.end(); ++j)
                if (!Agree(*i, *j))
                    return false;
        return true;
    }
    bool ErrorsBelow(McdSides sides, double limit) const
    {
        for (int k : sides)
            if (!(s.error[k] < limit))
                return false;
        return true;
    }
    // All angles above 0, or all below: a zero angle has no sign.
    bool SameSign(McdSides sides) const
    {
        bool positive = true, negative = true;
        for (int k : sides) {
            positive = positive && s.theta[k] > 0.0;
            negative = negative && s.theta[k] < 0.0;
        }
        return positive || negative;
    }
    // Some side has a sharp fit and a tilt.
    bool SharpTilted(McdSides sides) const
    {
        for (int k : sides)
            if (s.error[k] < kMcdSharpError && s.theta[k] != 0.0)
                return true;
        return false;
    }
    bool Square(int corner) const
    {
        return kMcdSquareLow < s.multi[corner] && s.multi[corner] < kMcdSquareHigh;
    }

    // The lines are rebuilt at a tilt; an upright document gets the border
    // check instead.
    static McdAngleChoice Taken(double angle)
    {
        return {angle, angle != 0.0 ? McdNextPhase::Rebuild : McdNextPhase::BorderCheck};
    }
    McdAngleChoice Mean(McdSides sides)
    {
        for (double& e : s.error)
            if (e <= kMcdLeastError)
                e = kMcdLeastError;
        double weighted = 0.0, weights = 0.0;
        for (int k : sides) {
            weighted += s.theta[k] / s.error[k];
            weights += 1.0 / s.error[k];
            s.flag_theta_is_right[k] = 1;
        }
        return Taken(weighted / weights);
    }
    McdAngleChoice Single(int side)
    {
        s.flag_theta_is_right[side] = 1;
        return Taken(s.theta[side]);
    }
    // The smaller error; first on equal errors.
    McdAngleChoice SmallerError(int first, int second)
    {
        return Single(s.error[second] < s.error[first] ? second : first);
    }
    void BoxLines()
    {
        const double slopes[kMcdSides] = {0.0, kMcdVerticalSlope, 0.0, kMcdVerticalSlope};
        for (int k = 0; k < kMcdSides; ++k)
            s.slope[k] = slopes[k];
        s.intercept[0] = MCDFindVerticalEdge(s.pt_y[0], s.pt2_y[0], s.pt_y[1], 0, 0);
        s.intercept[1] = MCDFindVerticalEdge(s.pt_x[1], s.pt2_x[1], s.pt_x[2], 0, 1);
        s.intercept[2] = MCDFindVerticalEdge(s.pt_y[2], s.pt2_y[2], s.pt_y[3], 0, 1);
        s.intercept[3] = MCDFindVerticalEdge(s.pt_x[3], s.pt2_x[3], s.pt_x[0], 0, 0);
        s.call.theta[s.call.serial_num] = 0.0;
    }
    McdAngleChoice Box()
    {
        BoxLines();
        return {0.0, McdNextPhase::BorderCheck};
    }
    // The lowest-error candidate, or -1; skips the sorted values equal to
    // *skipped when given.
    int LowestError(McdSides candidates, std::optional<double> skipped = std::nullopt) const
    {
        double value = 0.0;
        for (double e : sorted)
            if (e != 0.0 && !(skipped && e == *skipped)) {
                value = e;
                break;
            }
        int chosen = -1;
        for (int k : candidates)
            if (s.error[k] == value && (chosen < 0 || k < chosen))
                chosen = k;
        return chosen;
    }
    McdAngleChoice SingleOrNone(int side)
    {
        if (side < 0)
            return {0.0, McdNextPhase::BorderCheck};
        return Single(side);
    }

    // Exactly two flat sides: the other two decide, when usable, tilted the
    // same way and, beside two flat neighbours, clearly tilted.
    std::optional<McdAngleChoice> TwoFlatSides()
    {
        int used[2], n = 0;
        for (int k = 0; k < kMcdSides; ++k)
            if (s.theta[k] != 0.0)
                used[n++] = k;
        const int a = used[0], b = used[1];
        const bool adjacent = b - a != 2;
        if (!(s.error[a] < kMcdUsableError && s.error[b] < kMcdUsableError))
            return std::nullopt;
        if (!(s.theta[a] * s.theta[b] > 0.0))
            return std::nullopt;
        if (adjacent &&
            !(std::fabs(s.theta[a]) > kMcdClearTilt && std::fabs(s.theta[b]) > kMcdClearTilt))
            return std::nullopt;
        if (Agree(a, b))
            return Mean({a, b});
        if (s.error[a] >= kMcdGoodError && s.error[b] >= kMcdGoodError)
            return Box();
        return SmallerError(a, b);
    }

    McdAngleChoice ByCorners()
    {
        bool square[kMcdSides];
        int count = 0;
        for (int k = 0; k < kMcdSides; ++k) {
            square[k] = Square(k);
            count += square[k] ? 1 : 0;
        }
        for (int k = 0; k < kMcdSides; ++k)
            if (square[k] && square[mcdNext(k, 1)] && square[mcdNext(k, 2)])
                return FourSides();
        for (int k = 0; k < kMcdSides; ++k)
            if (square[k] && square[mcdNext(k, 1)])
                return ThreeSides(k, mcdNext(k, 1), mcdNext(k, 2), mcdNext(k, 3));
        if ((square[0] && square[2]) || (square[1] && square[3]))
            return OppositeCorners();
        if (count == 1) {
            for (int k = 0; k < kMcdSides; ++k)
                if (square[k])
                    return OneCorner(k, mcdNext(k, 1));
        }
        return General();
    }

    McdAngleChoice FourSides()
    {
        if (AllAgree({0, 1, 2, 3}) && ErrorsBelow({0, 1, 2, 3}, kMcdUsableError))
            return Mean({0, 1, 2, 3});
        for (int k = 0; k < kMcdSides; ++k) {
            const McdSides triple = {k, mcdNext(k, 1), mcdNext(k, 2)};
            if (AllAgree(triple) && ErrorsBelow(triple, kMcdUsableError))
                return Mean(triple);
        }
        if (Agree(0, 2) && Agree(1, 3) && ErrorsBelow({0, 1, 2, 3}, kMcdUsableError)) {
            if (std::fabs(s.theta[1] - s.theta[3]) <= std::fabs(s.theta[0] - s.theta[2]))
                return Mean({1, 3});
            return Mean({0, 2});
        }
        for (const auto& pair : kMcdPairs) {
            const int i = pair[0], j = pair[1];
            if (Agree(i, j) && ErrorsBelow({i, j}, kMcdUsableError))
                return Mean({i, j});
        }
        if (!SharpTilted({0, 1, 2, 3}))
            return Box();
        return SingleOrNone(LowestError({0, 1, 2, 3}));
    }

    // b lies between the two square corners, o outside them.
    McdAngleChoice ThreeSides(int a, int b, int c, int o)
    {
        if (Agree(a, b) && Apart(b, c) && ErrorsBelow({a, b}, kMcdUsableError))
            return Mean({a, b});
        if (Agree(b, c) && Apart(a, b) && ErrorsBelow({b, c}, kMcdUsableError))
            return Mean({b, c});
        if (Agree(a, c) && Apart(a, b) && ErrorsBelow({a, c}, kMcdUsableError))
            return Mean({a, c});
        if (!SharpTilted({a, b, c}))
            return Mean({a, b, c});
        return SingleOrNone(LowestError({a, b, c}, s.error[o]));
    }

    McdAngleChoice OppositeCorners()
    {
        for (const auto& pair : kMcdOppositeCornerPairs) {
            const int i = pair[0], j = pair[1];
            if ((s.error[i] < kMcdGoodError || s.error[j] < kMcdGoodError) && Agree(i, j) &&
                s.theta[i] * s.theta[j] > 0.0)
                return Mean({i, j});
        }
        return General();
    }

    McdAngleChoice OneCorner(int a, int b)
    {
        if (!(s.error[a] < kMcdGoodError || s.error[b] < kMcdGoodError))
            return General();
        if (Agree(a, b))
            return Mean({a, b});
        return SmallerError(a, b);
    }

    McdAngleChoice General()
    {
        if (AllAgree({0, 1, 2, 3}) && ErrorsBelow({0, 1, 2, 3}, kMcdGoodError) &&
            SameSign({0, 1, 2, 3}))
            return Mean({0, 1, 2, 3});
        // The top three sides may be merely usable; the other triples good.
        for (int k = 0; k < kMcdSides; ++k) {
            const McdSides triple = {k, mcdNext(k, 1), mcdNext(k, 2)};
            const double limit = k == 0 ? kMcdUsableError : kMcdGoodError;
            if (AllAgree(triple) && ErrorsBelow(triple, limit) && SameSign(triple))
                return Mean(triple);
        }
        for (const auto& pair : kMcdPairs) {
            const int i = pair[0], j = pair[1];
            const bool duplicate = s.theta[i] == s.theta[j] && s.error[i] == s.error[j];
            if (Agree(i, j) && ErrorsBelow({i, j}, kMcdGoodError) && SameSign({i, j}) && !duplicate)
                return Mean({i, j});
        }
        if (!SharpTilted({0, 1, 2, 3}))
            return Box();

        int flat[kMcdSides], flats = 0, tilted[kMcdSides], tilts = 0;
        for (int k = 0; k < kMcdSides; ++k) {
            if (s.theta[k] == 0.0)
                flat[flats++] = k;
            else
                tilted[tilts++] = k;
        }
        if (flats == 2 && std::fabs(s.theta[tilted[0]] - s.theta[tilted[1]]) > kMcdZeroPairSpread) {
            s.flag_theta_is_right[flat[1]] = 1;
            return {0.0, McdNextPhase::BorderCheck};
        }

        // The lowest-error side stands when another line runs parallel to
        // it; otherwise the box, the side keeping its flag and handing on
        // its angle.
        const int side = LowestError({0, 1, 2, 3});
        if (side < 0)
            return SingleOrNone(side);
        s.flag_theta_is_right[side] = 1;
        const double reference = s.slope[side];
        for (int k = 0; k < kMcdSides; ++k)
            if (std::fabs(s.slope[k] - reference) < kMcdParallelSlope && s.slope[k] != reference)
                return Taken(s.theta[side]);
        BoxLines();
        return {s.theta[side], McdNextPhase::BorderCheck};
    }

    MCDEdgeState& s;
    double sorted[kMcdSides];
};

}  // namespace

McdAngleChoice mcdChooseAngle(MCDEdgeState& s)
{
    return McdAngleChooser(s).Choose();
}
