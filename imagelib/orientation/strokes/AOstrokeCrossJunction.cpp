// The junction stage of the cross matching: a left-falling stroke S whose
// first point is joined on its right, from above and on its left.
//
// The left-falling strokes are visited in list order, those of bend type 1
// first. A first point joined in exactly those three directions is decided
// by rule set J, one joined in those and more by rule set K; each has two
// variants, the first for a stroke of bend type 1, the second for the
// others. Both end in the rules X, Z and Y below, which look at where the
// right-falling strokes lie and at the longest strokes. A junction that
// decides nothing (three joins at an end in another combination) ends the
// matching without a cue unless the last stroke visited starts joined
// below, right and left.
//
// "Returning" from a rule leaves the result and the angle as they are.
#include "orientation/strokes/AOstrokeCross.h"

#include <cstdint>
#include <initializer_list>

namespace {

enum class Variant {
    One,  // S is of bend type 1
    Two   // S is of another bend type
};

constexpr uint8_t kJoinedThreeWays = AO_JOIN_RIGHT | AO_JOIN_ABOVE | AO_JOIN_LEFT;  // 0x15
constexpr uint8_t kJunctionMasks[] = {
    kJoinedThreeWays,                              // 0x15
    AO_JOIN_ABOVE | AO_JOIN_LEFT | AO_JOIN_BELOW,  // 0x54
    AO_JOIN_RIGHT | AO_JOIN_LEFT | AO_JOIN_BELOW,  // 0x51
    AO_JOIN_RIGHT | AO_JOIN_ABOVE | AO_JOIN_BELOW  // 0x45
};
// The joins of the last stroke visited that let an undecided junction go
// on to the crossing pair.
constexpr uint8_t kJunctionPassMask = AO_JOIN_RIGHT | AO_JOIN_LEFT | AO_JOIN_BELOW;  // 0x51

constexpr int32_t kV = 1, kRightFalling = 3;      // class counters
constexpr int32_t kLeftSide = 2, kRightSide = 3;  // B(): left- and right-falling

bool aoHasAll(uint8_t flags, uint8_t mask)
{
    return (flags & mask) == mask;
}

bool aoCarriesJunction(uint8_t flags)
{
    for (uint8_t mask : kJunctionMasks)
        if (aoHasAll(flags, mask))
            return true;
    return false;
}

bool aoHorizontal(const AoStrokeEnds& s)
{
    return s.ori == AO_ORI_HORIZONTAL;
}

bool aoVertical(const AoStrokeEnds& s)
{
    return s.ori == AO_ORI_VERTICAL;
}

int64_t aoAbs(int64_t v)
{
    return v < 0 ? -v : v;
}

// A long vertical LS right of the middle, and a long LH near the middle row.
bool aoTallUprightRight(const AoCrossTerms& t)
{
    return aoVertical(t.LS) && t.LS.c0 > t.W / 2 && t.LS.len * 5 > t.H * 4 - 8 &&
           t.LH.len * 2 >= t.W - 1 && aoAbs(t.half - t.LH.r0) < t.H / 8;
}

// A long horizontal LS in the lower half, level with S's first point.
void aoRuleY(const AoCrossTerms& t, const AoStrokeEnds& S, AoCrossOutcome& out)
{
    const AoStrokeEnds& LS = t.LS;
    if (aoHorizontal(LS) && LS.r0 > t.half && LS.len * 4 >= t.W * 3 - 5 &&
        aoAbs(LS.r0 - S.r0) < t.H / 8)
        out.angle = 270;
}

// Only when the right-falling stroke with the most points lies above and
// left of S.
void aoRuleZ(const AoCrossTerms& t, const AoStrokeEnds& S, Variant v, AoCrossOutcome& out)
{
    if (!t.MClears(S))
        return;
    const AoStrokeEnds& LS = t.LS;
    if (v == Variant::One)
        out.angle = 90;
    else if (aoVertical(LS))
        out.angle = aoTallUprightRight(t) ? 180 : 90;
    else if (aoHorizontal(LS))
        out.angle = LS.len * 5 > t.W * 4 - 8 && aoAbs(t.H - LS.r0 - 2) < t.H / 4 ? 180 : 90;
    else
        out.angle = 90;
}

void aoRuleX(const AoCrossTerms& t, const AoStrokeEnds& S, Variant v, AoCrossOutcome& out)
{
    const AoStrokeEnds& LS = t.LS;
    if (t.upper > t.lower) {
        if (aoHorizontal(LS)) {
            out.angle =
                LS.len * 5 >= t.W * 4 - 8 && t.Z(0, 0, kRightFalling) >= 2 && t.Z(0, 1, kV) != 0
                    ? 0
                    : 90;
        } else if (aoVertical(LS)) {
            if (LS.len <= t.half || S.r0 <= LS.rL) {
                out.angle = 90;
            } else if (v == Variant::One) {
                out.angle = 180;
            } else {
                // Short side over long side in thousandths: 90 above 750.
                const int64_t q = t.H > t.W ? t.W * 1000 / t.H : t.H * 1000 / t.W;
                out.angle = aoAbs(1000 - q) < aoAbs(500 - q) ? 90 : 180;
            }
        } else {
            out.angle = 90;
        }
        return;
    }
    if (t.nLF >= 3 && t.nRF >= 2) {
        if (aoHorizontal(LS)) {
            if (LS.len * 3 >= t.W * 2 - 4 && t.topFrame)
                out.angle = 180;
            return;
        }
        aoRuleZ(t, S, v, out);
        return;
    }
    if (aoHorizontal(LS) && S.cL > t.W / 2) {
        if (LS.len * 5 >= t.W * 4 - 8 && t.sixVerticals)
            out.angle = 180;
        return;
    }
    aoRuleZ(t, S, v, out);
}

// A left-falling stroke A and a right-falling stroke U in the upper half, a
// right-falling stroke D in the lower half; passes when all three exist
// and D and S together have at least as many points as U and A.
bool aoThreeStrokesPass(const AoCrossTerms& t, const AoStrokeEnds& S, Variant v)
{
    AoStrokeEnds A, U, D;
    bool hasA = false, hasU = false, hasD = false;
    if (v == Variant::One) {
        // A: the first upper one of the other bend types, else of bend type 1.
        for (const AoIdList& list : {t.leftOther, t.leftBend1}) {
            for (int32_t i = 0; i < list.count && !hasA; ++i) {
                const AoStrokeEnds s = t.At(list.ids[i]);
                if (s.r0 < t.half) {
                    A = s;
                    hasA = true;
                }
            }
        }
        // U and D: the last of each half.
        for (const AoIdList& list : {t.rightBend1, t.rightOther}) {
            for (int32_t i = 0; i < list.count; ++i) {
                const AoStrokeEnds s = t.At(list.ids[i]);
                if (s.r0 < t.half) {
                    U = s;
                    hasU = true;
                } else {
                    D = s;
                    hasD = true;
                }
            }
        }
    } else {
        // Each the one with the most points, the earliest on ties.
        auto keepLongest = [](const AoStrokeEnds& s, AoStrokeEnds& best, bool& has) {
            if (!has || s.n > best.n) {
                best = s;
                has = true;
            }
        };
        for (const AoIdList& list : {t.leftBend1, t.leftOther}) {
            for (int32_t i = 0; i < list.count; ++i) {
                const AoStrokeEnds s = t.At(list.ids[i]);
                if (s.r0 < t.half)
                    keepLongest(s, A, hasA);
            }
        }
        for (const AoIdList& list : {t.rightBend1, t.rightOther}) {
            for (int32_t i = 0; i < list.count; ++i) {
                const AoStrokeEnds s = t.At(list.ids[i]);
                if (s.r0 < t.half)
                    keepLongest(s, U, hasU);
                else
                    keepLongest(s, D, hasD);
            }
        }
    }
    return hasA && hasU && hasD && D.n + S.n >= U.n + A.n;
}

// S joined exactly right, above and left.
void aoRuleSetJ(const AoCrossTerms& t, const AoStrokeEnds& S, Variant v, AoCrossOutcome& out)
{
    const AoStrokeEnds& LS = t.LS;
    const AoStrokeEnds& LH = t.LH;
    out.result = 1;
    if (t.B(kLeftSide) != 0 && t.B(kRightSide) != 0) {
        if (t.nLF != 1 && t.nRF > 1) {
            if (aoThreeStrokesPass(t, S, v)) {
                aoRuleX(t, S, v, out);
            } else {
                out.result = 0;
                aoRuleY(t, S, out);
            }
            return;
        }
    } else if (t.loneTopVerticals) {
        if (v == Variant::One)
            out.angle = aoHorizontal(LS) && LS.len * 5 >= t.W * 4 - 8 && LS.r0 * 2 > t.H ? 0 : 180;
        else
            out.angle = aoVertical(LS) && LS.len * 5 > t.H * 4 - 8 && LH.len * 5 > (t.W - 2) * 4 &&
                                aoAbs(LH.r0 - S.r0) < t.H / 8 && aoAbs((t.W - 2) - S.c0) < t.W / 4
                            ? 270
                            : 180;
    }
    if (t.nRF >= 1)
        aoRuleX(t, S, v, out);
    else
        aoRuleY(t, S, out);
}

// Rule set K with three or more left-falling strokes; false when the
// rules go on with the last step.
bool aoRuleSetKMany(const AoCrossTerms& t, const AoStrokeEnds& S, Variant v, AoCrossOutcome& out)
{
    const AoStrokeEnds& LS = t.LS;
    if (t.nRF >= 6 && aoHorizontal(LS)) {
        out.angle = S.r0 < t.half ? 90 : 270;
        return true;
    }
    if (t.nLF >= 6 && t.nRF >= 3) {
        if (aoVertical(LS)) {
            out.angle = S.r0 < t.half ? 0 : 180;
            return true;
        }
    } else if (t.nRF == 1) {
        return false;
    }
    if (!aoHorizontal(LS))
        return false;
    if (v == Variant::One) {
        if (LS.len * 3 >= t.W * 2 - 4 && t.topFrame)
            out.angle = 180;
        return true;
    }
    if (LS.len * 3 >= (t.W - 2) * 2 && t.topFrame) {
        out.angle = 180;
        return true;
    }
    if (LS.r0 > t.half && LS.len * 3 > (t.W - 2) * 2 && aoAbs((t.W - 2) - S.c0) < t.W / 4) {
        out.angle = 180;
        return true;
    }
    if (LS.len * 5 <= (t.W - 2) * 4 || t.LV.len * 5 <= t.H * 4 - 8 || S.c0 <= aoAbs(t.W - S.c0))
        return true;
    out.angle = 90;
    return true;
}

// S joined right, above, left and more. Always a match.
void aoRuleSetK(const AoCrossTerms& t, const AoStrokeEnds& S, Variant v, AoCrossOutcome& out)
{
    const AoStrokeEnds& LS = t.LS;
    out.result = 1;
    if (t.nRF == 0)
        return;
    if (t.nLF >= 3 && aoRuleSetKMany(t, S, v, out))
        return;
    if (t.upper > t.lower) {
        out.angle = 90;
        return;
    }
    if (!t.MClears(S))
        return;
    if (v == Variant::One)
        out.angle = aoTallUprightRight(t) ? 180 : 90;
    else
        out.angle = aoVertical(LS) && LS.c0 < t.W / 2 && LS.len * 5 > t.H * 2 - 4 &&
                            aoAbs(t.W - S.c0) < t.W / 4
                        ? 0
                        : 90;
}

}  // namespace

AoJunctionScan aoCrossJunction(const AoCrossTerms& t, AoCrossOutcome& out)
{
    if (t.nLF < 1)
        return AoJunctionScan::NoJunction;
    bool seen = false;
    uint8_t lastStart = 0;
    const struct {
        AoIdList list;
        Variant variant;
    } lists[] = {{t.leftBend1, Variant::One}, {t.leftOther, Variant::Two}};
    for (const auto& l : lists) {
        for (int32_t i = 0; i < l.list.count; ++i) {
            const AoStrokeEnds S = t.At(l.list.ids[i]);
            seen = seen || aoCarriesJunction(S.startConnect) || aoCarriesJunction(S.endConnect);
            if (S.startConnect == kJoinedThreeWays) {
                aoRuleSetJ(t, S, l.variant, out);
                return AoJunctionScan::Decided;
            }
            if (aoHasAll(S.startConnect, kJoinedThreeWays)) {
                aoRuleSetK(t, S, l.variant, out);
                return AoJunctionScan::Decided;
            }
            lastStart = S.startConnect;
        }
    }
    if (seen && !aoHasAll(lastStart, kJunctionPassMask)) {
        out.result = 0;
        return AoJunctionScan::Decided;
    }
    return AoJunctionScan::NoJunction;
}
