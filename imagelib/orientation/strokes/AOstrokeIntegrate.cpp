// Stroke integration: pairs and tails of slanted strokes recorded as code
// records.
//
//   StrokeIntegrate, OnlyStrokeIntegrate   the pass over a stroke buffer;
//                        the first also dumps the section picture, the
//                        second records each pair's merged box and score
//   FindClassType        a slanted stroke's constellation with a partner
//   TakePStrokeCheck     the line through a left-falling stroke's middle
//                        point leaves by the top row and the left column
//   AssignCodeOri        side bits of a junction against a stroke's box
//   CheckOverlap         two strokes' boxes overlap
//   FirstCheckConnectOri two segments are near parallel
//
// A pair is a left-falling stroke in the image's left half whose column
// runs grow shorter along it, ending on its leftmost column, with a
// vertical stroke starting under it and reaching lower; a tail is a
// right-falling stroke in the lower half whose last point meets the last
// point of a stroke running down to the left. Coordinates are the
// strokes' 8-bit values; x is the row, y the column.
//
// AssignCodeOri recurses one level through the process-wide tag, so it
// and the passes run on one thread at a time.
#include "orientation/strokes/AOstrokeSteps.h"

#include "frame/CreateBuffer.h"
#include "frame/debug.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// Fixed line numbers of the log lines.
constexpr int32_t kClassIn = 5614;
constexpr int32_t kClassScanned = 5736;
constexpr int32_t kClassBothVertical = 5748;
constexpr int32_t kClassBothRight = 5755;
constexpr int32_t kClassRight = 5763;
constexpr int32_t kClassVertical = 5770;
constexpr int32_t kClassNone = 5775;
constexpr int32_t kClassTail = 5804;
constexpr int32_t kClassNoTail = 5809;
constexpr int32_t kLineIn = 6347;
constexpr int32_t kLineParameters = 6349;
constexpr int32_t kLineMiddle = 6368;
constexpr int32_t kLineEnds = 6402;
constexpr int32_t kLineOut = 6408;
constexpr int32_t kCodeIn = 5441;
constexpr int32_t kCodeOut = 5512;
constexpr int32_t kOverlapIn = 5529;
constexpr int32_t kOverlapYes = 5549;
constexpr int32_t kOverlapNo = 5554;
constexpr int32_t kParallelIn = 5409;
constexpr int32_t kParallelYes = 5425;
constexpr int32_t kParallelNo = 5430;
constexpr int32_t kIntegrateIn = 6140;
constexpr int32_t kIntegrateSize = 6141;
constexpr int32_t kIntegratePlane = 6146;
constexpr int32_t kIntegrateOut = 6327;
constexpr int32_t kOnlyIntegrateIn = 5901;
constexpr int32_t kOnlyIntegrateOut = 6089;

constexpr uint32_t kPassLevel = 1;
constexpr uint32_t kDetailLevel = 2;

constexpr int32_t kMinCandidatePoints = 6;  // a pass looks at strokes of more than 5 points
constexpr uint8_t kOpenSlot = 255;          // boxOri of the slot after the last entry
constexpr uint8_t kTailCode = 0xD0;
constexpr double kJoinCloseness = 0.3;  // |first row - q's last row| / points of the vertical

// Set only while AssignCodeOri runs its one-level recursion.
int tag = 0;

// Points of a stroke as its lists are indexed: at least 1, at most the
// lists' length.
int32_t aoIndexedPoints(const AOStroke& s)
{
    return std::clamp(s.pointCount, int32_t(1), int32_t(AO_STROKE_MAX_POINTS));
}
int32_t aoLast(const AOStroke& s)
{
    return aoIndexedPoints(s) - 1;
}

// The halved sum of two 8-bit coordinates.
int32_t aoMid(uint8_t a, uint8_t b)
{
    return (int32_t(a) + int32_t(b)) >> 1;
}

bool aoStrictlyBetween(int32_t low, int32_t v, int32_t high)
{
    return low < v && v < high;
}

bool aoWithin(int32_t v, int32_t low, int32_t high)
{
    return low <= v && v <= high;
}

// Truncation toward zero, held to the int32 range.
int32_t aoTrunc(double v)
{
    if (!(v > double(INT32_MIN)))
        return INT32_MIN;
    if (!(v < double(INT32_MAX)))
        return INT32_MAX;
    return int32_t(v);
}

// Counts and summed lengths of the runs of equal column values over two
// parts of a stroke's points: indices 0..H and H + 1..L - 1, H = L / 2.
struct AoRuns {
    int64_t firstCount = 0, firstSum = 0, secondCount = 0, secondSum = 0;
};

// The runs from index `from` (a fresh run) through `to`, which closes the
// last run: with its own value included when it equals the one before,
// dropped otherwise.
void aoCountRuns(const uint8_t* y, int32_t from, int32_t to, int64_t& count, int64_t& sum)
{
    int64_t run = 1;
    for (int32_t i = from + 1; i < to; ++i) {
        if (y[i] == y[i - 1]) {
            ++run;
        } else {
            sum += run;
            ++count;
            run = 1;
        }
    }
    if (y[to] == y[to - 1])
        ++run;
    sum += run;
    ++count;
}

AoRuns aoColumnRuns(const AOStroke& s)
{
    const int32_t l = aoIndexedPoints(s);
    const int32_t h = l / 2;
    AoRuns runs;
    aoCountRuns(s.list_y, 0, h, runs.firstCount, runs.firstSum);
    if (h + 2 <= l - 1)
        aoCountRuns(s.list_y, h + 1, l - 1, runs.secondCount, runs.secondSum);
    return runs;
}

int32_t aoDecideClass(const AOStroke& s, const AOStroke* vertical, const AOStroke* right,
                      const AOStroke** ppPartner)
{
    int32_t result = AO_CLASS_NONE, line = kClassNone;
    const AOStroke* partner = nullptr;
    if (vertical != nullptr && right != nullptr) {
        const int32_t distance = std::abs(int32_t(vertical->list_x[0]) - s.list_x[aoLast(s)]);
        const bool close =
            vertical->pointCount >= 1 && double(distance) / vertical->pointCount < kJoinCloseness;
        if (vertical->list_y[0] < right->list_y[0] && close) {
            result = AO_CLASS_LEFT_VERTICAL, line = kClassBothVertical, partner = vertical;
        } else {
            result = AO_CLASS_LEFT_RIGHT, line = kClassBothRight, partner = right;
        }
    } else if (right != nullptr) {
        result = AO_CLASS_LEFT_RIGHT, line = kClassRight, partner = right;
    } else if (vertical != nullptr) {
        result = AO_CLASS_LEFT_VERTICAL, line = kClassVertical, partner = vertical;
    }
    aoStrokeLog(kPassLevel, line, "FindClassType", AoStrokeLogMark::Out);
    if (partner != nullptr && ppPartner != nullptr)
        *ppPartner = partner;
    return result;
}

int32_t aoClassOfLeftFalling(const AOStroke& s, const AOStroke* strokes, int32_t n,
                             const AOStroke** ppPartner)
{
    if (aoIndexedPoints(s) <= 1)
        return AO_CLASS_NONE;
    // The mean run of the second part must be strictly shorter than that
    // of the first, both parts having runs.
    const AoRuns runs = aoColumnRuns(s);
    if (runs.firstCount * runs.secondSum >= runs.secondCount * runs.firstSum)
        return AO_CLASS_NONE;
    if (s.list_y[aoLast(s)] > s.minY)
        return AO_CLASS_NONE;
    if (n < 1) {
        aoStrokeLog(kDetailLevel, kClassScanned, "FindClassType", AoStrokeLogMark::OutSpaced);
        return AO_CLASS_NONE;
    }

    const AOStroke* vertical = nullptr;
    const AOStroke* right = nullptr;
    for (int32_t k = 0; k < n; ++k) {
        const AOStroke& t = strokes[k];
        if (t.id == s.id)
            continue;
        if (t.ori == AO_ORI_VERTICAL) {
            const bool qualifies = aoStrictlyBetween(s.minY, aoMid(t.maxY, t.minY), s.maxY) &&
                                   t.minX > s.minX && t.maxX > s.maxX;
            if (!qualifies)
                continue;
            if (vertical == nullptr) {
                if (aoMid(t.minX, t.maxX) < t.list_x[aoLast(t)])
                    vertical = &t;
            } else if (t.list_x[aoLast(t)] > vertical->list_x[aoLast(*vertical)] &&
                       t.list_y[0] < vertical->list_y[0]) {
                vertical = &t;
            }
        } else if (t.ori == AO_ORI_RIGHT_FALLING && right == nullptr) {
            if (t.minY >= s.maxY && aoStrictlyBetween(s.minX, aoMid(t.maxX, t.minX), s.maxX))
                right = &t;
        }
    }
    aoStrokeLog(kDetailLevel, kClassScanned, "FindClassType", AoStrokeLogMark::OutSpaced);
    return aoDecideClass(s, vertical, right, ppPartner);
}

int32_t aoClassOfRightFalling(const AOStroke& s, const AOStroke* strokes, int32_t n,
                              const AOStroke** ppPartner)
{
    const int32_t sx = s.list_x[aoLast(s)], sy = s.list_y[aoLast(s)];
    for (int32_t k = 0; k < n; ++k) {
        const AOStroke& t = strokes[k];
        if (t.id == s.id)
            continue;
        const int32_t tx = t.list_x[aoLast(t)], ty = t.list_y[aoLast(t)];
        if (t.list_x[0] < tx && t.list_y[0] > ty && tx + 1 == sx && ty - 1 == sy) {
            aoStrokeLog(kPassLevel, kClassTail, "FindClassType", AoStrokeLogMark::Out);
            if (ppPartner != nullptr)
                *ppPartner = &t;
            return AO_CLASS_RIGHT_TAIL;
        }
    }
    aoStrokeLog(kPassLevel, kClassNoTail, "FindClassType", AoStrokeLogMark::Out);
    return AO_CLASS_NONE;
}

int32_t aoFindClassType(const AOStroke& s, const AOStroke* strokes, int32_t n,
                        const AOStroke** ppPartner)
{
    aoStrokeLog(kDetailLevel, kClassIn, "FindClassType", AoStrokeLogMark::In);
    if (s.ori == AO_ORI_LEFT_FALLING)
        return aoClassOfLeftFalling(s, strokes, n, ppPartner);
    if (s.ori == AO_ORI_RIGHT_FALLING)
        return aoClassOfRightFalling(s, strokes, n, ppPartner);
    return AO_CLASS_NONE;
}

void aoLogEnds(int32_t starx, int32_t endy)
{
    MDBG(kDetailLevel, "", "", "[%s:%d] starx=%d, endy=%d in \n", "AOstroke", kLineEnds, starx,
         endy);
}

int32_t aoTakePStrokeCheck(const AOStroke& s, int32_t width, int32_t height)
{
    aoStrokeLog(kDetailLevel, kLineIn, "TakePStrokeCheck", AoStrokeLogMark::In);
    MDBG(kDetailLevel, "", "", "[%s:%d] width=%d, height=%d,list_x=%d,list_y=%d,ori=%d,slant=%f\n",
         "AOstroke", kLineParameters, width, height, s.list_x[0], s.list_y[0], s.ori, s.slant);
    const double slatn = s.slant == 0.0 ? AO_INFINITE_SLOPE : 1.0 / s.slant;
    const auto refuse = [] {
        aoStrokeLog(kDetailLevel, kLineOut, "TakePStrokeCheck", AoStrokeLogMark::OutSpaced);
        return 0;
    };
    if (!(aoMid(s.minY, s.maxY) < width / 2 && s.ori == AO_ORI_LEFT_FALLING))
        return refuse();

    // The line y = slatn (x - xm) + ym through the middle point.
    const int32_t nMidSize = aoIndexedPoints(s) / 2;
    const int32_t xm = s.list_x[nMidSize], ym = s.list_y[nMidSize];
    const double c = slatn * xm;
    const int32_t ntmp = aoTrunc(ym - c);  // its column on row 0
    MDBG(kDetailLevel, "", "", "[%s:%d] nMidSize=%d, x=%d,y=%d,ntmp=%d , slatn=%f \n", "AOstroke",
         kLineMiddle, nMidSize, xm, ym, ntmp, slatn);

    int32_t starx = 0;
    if (!(ntmp >= 0 && ntmp <= width)) {
        starx = aoTrunc((c + (width - 1 - ym)) / slatn);  // its row on the last column
        if (starx < 0 || starx >= height)
            starx = -1;
    }
    const int32_t t = aoTrunc((c - ym) / slatn);  // its row on column 0
    int32_t endy = 0;
    if (!(t >= 0 && t <= height)) {
        endy = aoTrunc(ym + slatn * (height - 1) - c);  // its column on the last row
        if (endy < 0 || endy >= width) {
            aoLogEnds(starx, -1);
            return refuse();
        }
    }
    aoLogEnds(starx, endy);
    if (starx == 0 && endy == 0)
        return 1;
    return refuse();
}

// The side bits of (x, y) against the box of a stroke of class ori.
uint8_t aoSideBits(int32_t x, int32_t y, int32_t maxX, int32_t maxY, int32_t minX, int32_t minY,
                   int32_t ori)
{
    switch (ori) {
    case AO_ORI_HORIZONTAL:
        return y <= minY ? 0x01 : y >= maxY ? 0x10 : 0x11;
    case AO_ORI_VERTICAL:
        return x <= minX ? 0x40 : x >= maxX ? 0x04 : 0x44;
    case AO_ORI_LEFT_FALLING:
        if (minX == maxX)
            return y > minY ? 0x20 : 0x02;
        return x <= minX ? 0x20 : x >= maxX ? 0x02 : 0x22;
    case AO_ORI_RIGHT_FALLING:
        if (minX == maxX)
            return y > minY ? 0x80 : 0x08;
        return x <= minX ? 0x80 : x >= maxX ? 0x08 : 0x88;
    default:
        return 0;
    }
}

void aoAssignCodeOri(int32_t x, int32_t y, int32_t maxX, int32_t maxY, int32_t minX, int32_t minY,
                     AOStrokeCode& code, int32_t ori)
{
    aoStrokeLog(kPassLevel, kCodeIn, "AssignCodeOri", AoStrokeLogMark::In);
    // A record without bits first takes those of its stored box.
    if (code.oriCode == 0 && tag == 0) {
        tag = 1;
        aoAssignCodeOri(x, y, code.boxMaxX, code.boxMaxY, code.boxMinX, code.boxMinY, code,
                        code.boxOri);
    } else {
        tag = 0;
    }
    code.oriCode |= aoSideBits(x, y, maxX, maxY, minX, minY, ori);
    aoStrokeLog(kPassLevel, kCodeOut, "AssignCodeOri", AoStrokeLogMark::Out);
}

// Whether a stroke r of the buffer rules out the pair of q and p.
bool aoVetoes(const AOStroke& r, const AOStroke& q, const AOStroke& p)
{
    if (r.ori == AO_ORI_RIGHT_FALLING) {
        const int32_t mx = aoMid(r.minX, r.maxX), my = aoMid(r.maxY, r.minY);
        if (r.minX >= q.maxX && (aoStrictlyBetween(q.minY, my, q.maxY) ||
                                 aoStrictlyBetween(r.minY, aoMid(q.maxY, q.minY), r.maxY)))
            return true;
        if (r.maxY <= p.minY && aoStrictlyBetween(p.minX, mx, p.maxX))
            return true;
        if (aoWithin(mx, q.minX, q.maxX) && my < p.maxY)
            return true;
    }
    if (r.ori == AO_ORI_VERTICAL && r.id != p.id && aoWithin(aoMid(r.maxY, r.minY), p.minY, p.maxY))
        return true;
    const int32_t qx = q.list_x[aoLast(q)], qy = q.list_y[aoLast(q)];
    return std::abs(r.list_x[0] - qx) <= 1 && std::abs(r.list_y[0] - qy) <= 1;
}

int32_t aoPairScore(const AOStrokeCode& code, int32_t height)
{
    const int32_t span = int32_t(code.boxMaxX) - code.boxMinX + 1;
    if (code.boxMinY >= 7)
        return 30;
    if (code.boxMinY >= 4)
        return span >= height - 9 ? 40 : 30;
    return span >= height - 6 ? 50 : span >= height - 9 ? 40 : 30;
}

struct AoPass {
    const AOStroke* strokes;
    int32_t n, width, height;
    bool boxAndScore;  // OnlyStrokeIntegrate's box and score of a pair
};

void aoWritePair(const AoPass& pass, const AOStroke& q, const AOStroke& p, AOStrokeCode& w)
{
    w.jointY = p.list_y[0];
    w.jointX = uint8_t((aoMid(q.minX, q.maxX) + p.list_x[0]) >> 1);
    for (int32_t j = 0; j < aoIndexedPoints(q); ++j)
        if (q.list_y[j] == p.list_y[0]) {
            w.jointX = uint8_t((int32_t(q.list_x[j]) + p.list_x[0]) >> 1);
            break;
        }
    w.oriCode = 0;
    w.pair = 1;
    if (pass.boxAndScore) {
        w.boxMaxX = std::max(q.maxX, p.maxX);
        w.boxMaxY = std::max(q.maxY, p.maxY);
        w.boxMinX = std::min(q.minX, p.minX);
        w.boxMinY = std::min(q.minY, p.minY);
        w.score = aoPairScore(w, pass.height);
    }
    aoAssignCodeOri(w.jointX, w.jointY, q.maxX, q.maxY, q.minX, q.minY, w, q.ori);
    w.boxOri = 0;
    aoAssignCodeOri(w.jointX, w.jointY, p.maxX, p.maxY, p.minX, p.minY, w, p.ori);
}

// Whether q starts an entry; a pair writes its junction and codes into w.
bool aoMakesEntry(const AoPass& pass, const AOStroke& q, AOStrokeCode& w)
{
    const AOStroke* partner = nullptr;
    if (q.ori == AO_ORI_LEFT_FALLING) {
        if (q.pointCount < kMinCandidatePoints ||
            aoFindClassType(q, pass.strokes, pass.n, &partner) != AO_CLASS_LEFT_VERTICAL ||
            aoTakePStrokeCheck(q, pass.width, pass.height) != 1)
            return false;
        for (int32_t k = 0; k < pass.n; ++k)
            if (aoVetoes(pass.strokes[k], q, *partner))
                return false;
        aoWritePair(pass, q, *partner, w);
        return true;
    }
    if (q.ori == AO_ORI_RIGHT_FALLING) {
        if (q.pointCount < kMinCandidatePoints || q.list_x[0] < (pass.height >> 1) ||
            aoFindClassType(q, pass.strokes, pass.n, &partner) != AO_CLASS_RIGHT_TAIL)
            return false;
        w.jointX = 0;
        w.jointY = 0;
        w.oriCode = kTailCode;
        w.pair = 0;
        return true;
    }
    return false;
}

// The entries of one pass from codes[0] on, the slot after the last one
// opened; returns their count.
int32_t aoIntegrate(const AoPass& pass, AOStrokeCode* codes)
{
    int32_t count = 0;
    codes[0].boxOri = kOpenSlot;
    for (int32_t e = 0; e < pass.n; ++e) {
        if (!aoMakesEntry(pass, pass.strokes[e], codes[count]))
            continue;
        ++count;
        codes[count].boxOri = kOpenSlot;
    }
    return count;
}

}  // namespace

extern "C" {

void StrokeIntegrate(void* /*pUnused*/, const uint8_t* pImage, AOStroke* pStrokes,
                     int32_t* pStrokeCount, AOStrokeCode* pStrokeCodes, int32_t* pCodeCount,
                     int32_t lWidth, int32_t lHeight)
{
    if (pStrokes == nullptr || pStrokeCount == nullptr || pStrokeCodes == nullptr ||
        pCodeCount == nullptr)
        return;
    aoStrokeLog(kPassLevel, kIntegrateIn, "StrokeIntegrate", AoStrokeLogMark::In);
    MDBG(kPassLevel, "", "", "[%s:%d] width=%d, height=%d \n", "AOstroke", kIntegrateSize, lWidth,
         lHeight);
    // The section plane serves the picture only; the pass goes on without it.
    uint8_t* section = nullptr;
    const int64_t planeBytes = int64_t(lWidth) * lHeight;
    const int32_t taken =
        planeBytes >= 0 && planeBytes <= INT_MAX ? MUCCreateArray(int(planeBytes), &section) : 0;
    MDBG(kPassLevel, "", "", "[%s:%d] low memory(value=0)-- value=%d \n", "AOstroke",
         kIntegratePlane, taken);

    const int32_t n = *pStrokeCount;
    const int32_t count = aoIntegrate(AoPass{pStrokes, n, lWidth, lHeight, false}, pStrokeCodes);
    *pStrokeCount = n;
    if (taken != 0) {
        aoDrawStrokeSection(pImage, section, lWidth, lHeight, lWidth);
        MUCDeleteArray(&section);
    }
    *pCodeCount = count;
    aoStrokeLog(kPassLevel, kIntegrateOut, "StrokeIntegrate", AoStrokeLogMark::OutSpaced);
}

void OnlyStrokeIntegrate(AOStroke* pStrokes, int32_t* pStrokeCount, AOStrokeCode* pStrokeCodes,
                         int32_t* pCodeCount, int32_t lWidth, int32_t lHeight)
{
    if (pStrokes == nullptr || pStrokeCount == nullptr || pStrokeCodes == nullptr ||
        pCodeCount == nullptr)
        return;
    aoStrokeLog(kPassLevel, kOnlyIntegrateIn, "OnlyStrokeIntegrate", AoStrokeLogMark::In);
    const int32_t n = *pStrokeCount;
    const int32_t count = aoIntegrate(AoPass{pStrokes, n, lWidth, lHeight, true}, pStrokeCodes);
    *pStrokeCount = n;
    *pCodeCount = count;
    aoStrokeLog(kPassLevel, kOnlyIntegrateOut, "OnlyStrokeIntegrate", AoStrokeLogMark::OutSpaced);
}

int32_t FindClassType(const AOStroke* pStroke, const AOStroke* pStrokes, int32_t lStrokeCount,
                      const AOStroke** ppPartner)
{
    if (pStroke == nullptr || (pStrokes == nullptr && lStrokeCount > 0))
        return AO_CLASS_NONE;
    return aoFindClassType(*pStroke, pStrokes, lStrokeCount, ppPartner);
}

int32_t TakePStrokeCheck(const AOStroke* pStroke, int32_t lWidth, int32_t lHeight)
{
    if (pStroke == nullptr)
        return 0;
    return aoTakePStrokeCheck(*pStroke, lWidth, lHeight);
}

void AssignCodeOri(int32_t lX, int32_t lY, int32_t lMaxX, int32_t lMaxY, int32_t lMinX,
                   int32_t lMinY, AOStrokeCode* pCode, int32_t lOri)
{
    if (pCode != nullptr)
        aoAssignCodeOri(lX, lY, lMaxX, lMaxY, lMinX, lMinY, *pCode, lOri);
}

int32_t CheckOverlap(const AOStroke* pA, const AOStroke* pB)
{
    aoStrokeLog(kPassLevel, kOverlapIn, "CheckOverlap", AoStrokeLogMark::In);
    bool overlap = false;
    if (pA != nullptr && pB != nullptr) {
        const AOStroke& a = *pA;
        const AOStroke& b = *pB;
        const bool rows = a.minX <= b.maxX && a.maxX >= b.minX;
        const auto reaches = [rows](const AOStroke& u, const AOStroke& v) {
            return (aoWithin(u.minY, v.minY, v.maxY) || aoWithin(u.maxY, v.minY, v.maxY)) &&
                   (aoWithin(u.minX, v.minX, v.maxX) || rows);
        };
        overlap = reaches(a, b) || reaches(b, a);
    }
    aoStrokeLog(kPassLevel, overlap ? kOverlapYes : kOverlapNo, "CheckOverlap",
                AoStrokeLogMark::Out);
    return overlap ? 1 : 0;
}

int32_t FirstCheckConnectOri(int32_t lX1, int32_t lY1, int32_t lX2, int32_t lY2, int32_t lX3,
                             int32_t lY3, int32_t lX4, int32_t lY4, double dThreshold)
{
    aoStrokeLog(kPassLevel, kParallelIn, "FirstCheckConnectOri", AoStrokeLogMark::In);
    // Integer products in 128 bits: differences of int32 values pass 32
    // bits, and their squares 64.
    const __int128 ux = int64_t(lX2) - lX1, uy = int64_t(lY2) - lY1;
    const __int128 vx = int64_t(lX4) - lX3, vy = int64_t(lY4) - lY3;
    const __int128 d = ux * vx + uy * vy;
    const __int128 uu = ux * ux + uy * uy, vv = vx * vx + vy * vy;
    bool parallel = false;
    if (uu != 0 && vv != 0) {
        const long double cosine2 = (static_cast<long double>(d) * static_cast<long double>(d)) /
                                    (static_cast<long double>(uu) * static_cast<long double>(vv));
        parallel = cosine2 >= dThreshold;
    }
    aoStrokeLog(kPassLevel, parallel ? kParallelYes : kParallelNo, "FirstCheckConnectOri",
                AoStrokeLogMark::Out);
    return parallel ? 1 : 0;
}

}  // extern "C"
