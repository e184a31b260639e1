// The crossing-pair stage of the cross matching: a left-falling stroke P
// and a right-falling stroke Q that start close together and end apart in
// columns, like the two strokes of a roof or of a cross.
//
// With exactly one stroke of bend type 1 of each class and no other
// slanted stroke, those two are the pair. Otherwise every left-falling
// stroke is tried with every right-falling one (strokes not of bend type 1
// only when longer than a tenth of the larger side): a pair qualifies when
// its ends lie close in rows against its box, and the pair whose last
// points spread most beyond its first points wins; on equal spread the
// first found stays. The pair's end flags give the angle; a long
// horizontal stroke across the pair, an upright beside it, a P bent back
// or a Q joined above and below veto it.
#include "orientation/strokes/AOstrokeCross.h"

#include <algorithm>
#include <cstdint>

namespace {

int64_t aoAbs(int64_t v)
{
    return v < 0 ? -v : v;
}

bool aoHas(uint8_t flags, uint8_t bits)
{
    return (flags & bits) == bits;
}

struct AoPairSearch {
    const AoCrossTerms& t;
    AoStrokeEnds P, Q;
    int64_t best = 0;

    void Try(const AoStrokeEnds& p, const AoStrokeEnds& q)
    {
        const int64_t dStart = aoAbs(p.c0 - q.c0);
        const int64_t dEnd = aoAbs(p.cL - q.cL);
        const int64_t spread =
            dEnd - dStart > aoAbs(p.r0 - q.rL) - aoAbs(p.rL - q.r0) ? dEnd - dStart : 0;
        const AOStroke& ps = *p.stroke;
        const AOStroke& qs = *q.stroke;
        const int64_t box = (int64_t(std::max(ps.maxX, qs.maxX)) - std::min(ps.minX, qs.minX)) *
                            (int64_t(std::max(ps.maxY, qs.maxY)) - std::min(ps.minY, qs.minY));
        const int64_t apart = aoAbs(p.r0 - q.r0) * dStart + aoAbs(p.rL - q.rL) * dEnd;
        if (apart * 10 < box * 5 && spread > best) {
            best = spread;
            P = p;
            Q = q;
        }
    }

    // P with every right-falling stroke of the same index range.
    void TryWithRightFalling(const AoStrokeEnds& p, int32_t k)
    {
        for (int32_t i = 0; i < k; ++i) {
            if (i < t.rightBend1.count)
                Try(p, t.At(t.rightBend1.ids[i]));
            if (i < t.rightOther.count) {
                const AoStrokeEnds q = t.At(t.rightOther.ids[i]);
                if (q.n > t.t)
                    Try(p, q);
            }
        }
    }

    bool Run()
    {
        const int32_t m = std::max(t.leftBend1.count, t.leftOther.count);
        const int32_t k = std::max(t.rightBend1.count, t.rightOther.count);
        for (int32_t j = 0; j < m; ++j) {
            if (j < t.leftBend1.count)
                TryWithRightFalling(t.At(t.leftBend1.ids[j]), k);
            if (j < t.leftOther.count) {
                const AoStrokeEnds p = t.At(t.leftOther.ids[j]);
                if (p.n > t.t)
                    TryWithRightFalling(p, k);
            }
        }
        return best != 0;
    }
};

int32_t aoPairAngle(const AoCrossTerms& t, const AoStrokeEnds& P, const AoStrokeEnds& Q)
{
    const bool bothFree = P.startConnect == 0 && Q.startConnect == 0;
    if (bothFree && ((aoHas(P.endConnect, AO_JOIN_RIGHT) && aoHas(Q.endConnect, AO_JOIN_LEFT)) ||
                     (P.r0 < t.half && Q.r0 < t.half)))
        return 180;
    if (aoHas(P.endConnect, AO_JOIN_ABOVE)) {
        if (bothFree)
            return t.LV.rM > P.rL ? 180 : 270;
        return 0;
    }
    if (bothFree && aoHas(Q.endConnect, AO_JOIN_ABOVE)) {
        constexpr int32_t kH = 0, kRightFalling = 3;
        const bool joinedRight = aoHas(Q.endConnect, AO_JOIN_RIGHT) && t.LH.len > t.W / 3;
        const bool bottomRight = t.Z(2, 2, kH) != 0 && t.Z(2, 2, kRightFalling) != 0;
        return joinedRight || bottomRight ? 0 : 90;
    }
    return 0;
}

bool aoPairVetoed(const AoCrossTerms& t, const AoStrokeEnds& P, const AoStrokeEnds& Q)
{
    const AoStrokeEnds& LH = t.LH;
    const AoStrokeEnds& LV = t.LV;
    // A long horizontal stroke starting just below P and left of Q's middle,
    // or one long against the pair's spread.
    if (LH.ori == AO_ORI_HORIZONTAL && LH.n > P.n / 2 &&
        ((LH.r0 > P.r0 && Q.cM > LH.cM && LH.r0 - P.r0 < t.half) || LH.n * 6 > (Q.cL - P.cL) * 10))
        return true;
    // An upright in the left half reaching above Q's end, P hanging from it.
    if (LV.ori == AO_ORI_VERTICAL && P.startConnect == 0 && P.endConnect == AO_JOIN_ABOVE &&
        LV.c0 < t.W / 2 && LV.rM < Q.rL)
        return true;
    if (P.stroke->bendOffset < -1.0)
        return true;
    return aoHas(Q.endConnect, AO_JOIN_ABOVE | AO_JOIN_BELOW);
}

}  // namespace

void aoCrossPair(const AoCrossTerms& t, AoCrossOutcome& out)
{
    AoStrokeEnds P, Q;
    if (t.leftBend1.count == 1 && t.rightBend1.count == 1 && t.leftOther.count == 0 &&
        t.rightOther.count == 0) {
        P = t.At(t.leftBend1.ids[0]);
        Q = t.At(t.rightBend1.ids[0]);
    } else {
        if (t.nLF == 0 || t.nRF == 0)
            return;
        AoPairSearch search{t, {}, {}, 0};
        if (!search.Run())
            return;
        P = search.P;
        Q = search.Q;
    }

    if (aoAbs(P.c0 - Q.c0) >= aoAbs(P.cL - Q.cL))
        return;
    out.angle = aoPairAngle(t, P, Q);
    if (aoPairVetoed(t, P, Q))
        return;
    out.result = Q.n <= P.n || P.r0 <= t.half ? 1 : 0;
}
