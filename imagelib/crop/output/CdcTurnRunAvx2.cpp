// The output renderer's inner run with AVX2, byte for byte the scalar loop
// of the renderer.
//
// Method: positions, columns, lines and weights of eight points are worked
// in 32-bit lanes (the run lies inside the source, whose size in 1/2048
// pixel fits 31 bits). The column map is read as one 32-bit load per
// point (its entries for col and col + 1), or not at all when it is the
// identity. Where all eight right neighbours are the next columns and each
// half of the eight points lies within 16 bytes of two neighbouring lines
// (a small turn), three 16-byte reads a half hold every neighbour, and one
// byte shuffle a read gives each point's four neighbours of a channel as
// (top left, top right, bottom left, bottom right). A multiply-add of
// those bytes with the horizontal weights negated (so that 1 fits a signed
// byte as -128) gives minus the top and bottom blends in 16 bits; a
// multiply-add of that pair with the vertical weights negated gives the
// scalar loop's sum. Otherwise the four neighbours of each point are
// loaded as four bytes each (one pixel and what follows; the run stops
// before a read that would pass the line's pixels), or both neighbours on
// a line by one 8-byte read, and blended per channel by three multiply-adds
// of 16-bit pairs. Both give the scalar loop's integer sums. The source
// lines a few rows below are fetched ahead: the tile's next rows read them.
//
// Runs along the output row with the identity map and a small turn (at
// most 1 column a point, and a few points a line) know from the turn alone
// that every step's reads hold its points: their loops check nothing per
// step but the line's end, and find each half's reads from scalar
// positions. Grey ones take sixteen points a step in 16-bit lanes.
#include "crop/output/CdcTurnRun.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>

// Helpers inlined whatever the run's variants: as calls, their vectors
// would pass through memory.
#define CDC_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

namespace {

constexpr int32_t kLanes = 8;
constexpr int kPositionShift = 11;
constexpr int kWeightShift = 4;
constexpr int32_t kWeightOne = 128;
constexpr int kBlendShift = 14;
constexpr int64_t kPositionOne = int64_t{1} << kPositionShift;
constexpr int32_t kAheadLines = kCdcTurnGuardLines;

inline int32_t Load4(const uint8_t* p)
{
    int32_t v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

// The four bytes at each lane's line and offset.
CDC_AVX2_INLINE __m256i Gather(const uint8_t* const* lines, const int32_t* offsets)
{
    return _mm256_setr_epi32(Load4(lines[0] + offsets[0]), Load4(lines[1] + offsets[1]),
                             Load4(lines[2] + offsets[2]), Load4(lines[3] + offsets[3]),
                             Load4(lines[4] + offsets[4]), Load4(lines[5] + offsets[5]),
                             Load4(lines[6] + offsets[6]), Load4(lines[7] + offsets[7]));
}

inline int64_t Load8(const uint8_t* p)
{
    int64_t v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

// The low 32 bits of each 64-bit lane of lo, then of hi.
CDC_AVX2_INLINE __m256i Low32(__m256i lo, __m256i hi)
{
    const __m256i even = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    return _mm256_permute2x128_si256(_mm256_permutevar8x32_epi32(lo, even),
                                     _mm256_permutevar8x32_epi32(hi, even), 0x20);
}

// The pixel at each lane's offset and the one after it, from one 8-byte
// read per lane.
template <int32_t Bpp>
CDC_AVX2_INLINE void GatherPairs(const uint8_t* const* lines, const int32_t* offsets,
                                 __m256i* first, __m256i* second)
{
    const __m256i lo =
        _mm256_setr_epi64x(Load8(lines[0] + offsets[0]), Load8(lines[1] + offsets[1]),
                           Load8(lines[2] + offsets[2]), Load8(lines[3] + offsets[3]));
    const __m256i hi =
        _mm256_setr_epi64x(Load8(lines[4] + offsets[4]), Load8(lines[5] + offsets[5]),
                           Load8(lines[6] + offsets[6]), Load8(lines[7] + offsets[7]));
    *first = Low32(lo, hi);
    *second = Low32(_mm256_srli_epi64(lo, 8 * Bpp), _mm256_srli_epi64(hi, 8 * Bpp));
}

// (1 - f, f) as a 16-bit pair per lane.
CDC_AVX2_INLINE __m256i Pair(__m256i f)
{
    return _mm256_or_si256(_mm256_sub_epi32(_mm256_set1_epi32(kWeightOne), f),
                           _mm256_slli_epi32(f, 16));
}

// Channel k of a and b as the 16-bit pair (a_k, b_k) per lane.
template <int K>
CDC_AVX2_INLINE __m256i Channel(__m256i a, __m256i b)
{
    const __m256i low = _mm256_and_si256(_mm256_srli_epi32(a, 8 * K), _mm256_set1_epi32(0xFF));
    __m256i high;
    if constexpr (K < 2)
        high = _mm256_slli_epi32(b, 16 - 8 * K);
    else
        high = b;
    return _mm256_or_si256(low, _mm256_and_si256(high, _mm256_set1_epi32(0xFF0000)));
}

// 16 bytes from lo in the low half, 16 from hi in the high one.
CDC_AVX2_INLINE __m256i Halves(const uint8_t* lo, const uint8_t* hi)
{
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lo))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi)), 1);
}

// One channel's value from its (left, right) pairs on the top and bottom
// lines.
CDC_AVX2_INLINE __m256i BlendPairs(__m256i topPair, __m256i bottomPair, __m256i wx, __m256i wy)
{
    const __m256i top = _mm256_madd_epi16(topPair, wx);
    const __m256i bottom = _mm256_madd_epi16(bottomPair, wx);
    const __m256i pair = _mm256_or_si256(top, _mm256_slli_epi32(bottom, 16));
    return _mm256_srli_epi32(_mm256_madd_epi16(pair, wy), kBlendShift);
}

// Three channels' values as one pixel a lane, channel k in byte k.
CDC_AVX2_INLINE __m256i Join(__m256i r, __m256i g, __m256i b)
{
    return _mm256_or_si256(r, _mm256_or_si256(_mm256_slli_epi32(g, 8), _mm256_slli_epi32(b, 16)));
}

// Channel K's value from the four neighbours.
template <int K>
CDC_AVX2_INLINE __m256i BlendChannel(__m256i p0, __m256i p1, __m256i q0, __m256i q1, __m256i wx,
                                     __m256i wy)
{
    return BlendPairs(Channel<K>(p0, p1), Channel<K>(q0, q1), wx, wy);
}

// Every channel's value, channel k in byte k, from the four neighbours.
template <int32_t Bpp>
CDC_AVX2_INLINE __m256i Blend(__m256i p0, __m256i p1, __m256i q0, __m256i q1, __m256i wx,
                              __m256i wy)
{
    if constexpr (Bpp == 1)
        return BlendChannel<0>(p0, p1, q0, q1, wx, wy);
    else
        return Join(BlendChannel<0>(p0, p1, q0, q1, wx, wy),
                    BlendChannel<1>(p0, p1, q0, q1, wx, wy),
                    BlendChannel<2>(p0, p1, q0, q1, wx, wy));
}

// Eight points' positions in 32-bit lanes, moved eight points on a step.
struct LanePositions {
    __m256i X, Y, stepX, stepY;
};

CDC_AVX2_INLINE LanePositions FirstPositions(const CdcTurnRun& run)
{
    const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const int32_t C = static_cast<int32_t>(run.C);
    const int32_t S = static_cast<int32_t>(run.S);
    return {_mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(run.X)),
                             _mm256_mullo_epi32(steps, _mm256_set1_epi32(C))),
            _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(run.Y)),
                             _mm256_mullo_epi32(steps, _mm256_set1_epi32(S))),
            _mm256_set1_epi32(kLanes * C), _mm256_set1_epi32(kLanes * S)};
}

CDC_AVX2_INLINE void Advance(LanePositions& p)
{
    p.X = _mm256_add_epi32(p.X, p.stepX);
    p.Y = _mm256_add_epi32(p.Y, p.stepY);
}

// The source under eight points whose halves each lie within one 16-byte
// read of three neighbouring lines: each half's reads start at its first
// point's column and `at` holds each point's byte offset in them. A point
// on the half's first line takes its top neighbours from R0 and its bottom
// ones from R1, a point on the second line from R1 and R2; `fromMiddle` and
// `fromLast` mark, in each lane's (left, right, left, right) bytes, those
// that come from R1 and from R2.
struct Rows {
    __m256i R0, R1, R2;
    __m256i at;
    __m256i fromMiddle, fromLast;
};

// Reads the rows under eight points with first columns c0 and top lines
// `line`; false (nothing read) where the points spread too far.
template <int32_t Bpp>
CDC_AVX2_INLINE bool ReadRows(const uint8_t* const* lines, __m256i c0, __m256i line,
                              int32_t safeBlock, Rows* rows)
{
    // Columns from each half's first point: at most kSpread further, so
    // that the right neighbour's last byte is within the 16 bytes read.
    constexpr int32_t kSpread = (16 - 2 * Bpp) / Bpp;
    const __m256i base = _mm256_shuffle_epi32(c0, 0x00);
    const __m256i d = _mm256_sub_epi32(c0, base);
    const __m256i outside = _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), d),
                                            _mm256_cmpgt_epi32(d, _mm256_set1_epi32(kSpread)));
    const __m256i lineLow =
        _mm256_min_epi32(_mm256_shuffle_epi32(line, 0x00), _mm256_shuffle_epi32(line, 0xFF));
    const __m256i lower = _mm256_cmpgt_epi32(line, lineLow);  // the second line's points
    const __m256i apart = _mm256_cmpgt_epi32(_mm256_sub_epi32(line, lineLow), _mm256_set1_epi32(1));
    const __m256i wrong = _mm256_or_si256(outside, apart);
    if (!_mm256_testz_si256(wrong, wrong))
        return false;
    alignas(32) int32_t first[kLanes], low[kLanes];
    _mm256_store_si256(reinterpret_cast<__m256i*>(first), base);
    _mm256_store_si256(reinterpret_cast<__m256i*>(low), lineLow);
    if (first[0] > safeBlock || first[4] > safeBlock)
        return false;
    const int32_t spread = _mm256_movemask_ps(_mm256_castsi256_ps(lower));
    // The third line only where a half reaches the second line.
    const int32_t third0 = (spread & 0x0F) != 0 ? 2 : 1;
    const int32_t third4 = (spread & 0xF0) != 0 ? 2 : 1;
    const int32_t o0 = first[0] * Bpp, o4 = first[4] * Bpp;
    rows->R0 = Halves(lines[low[0]] + o0, lines[low[4]] + o4);
    rows->R1 = Halves(lines[low[0] + 1] + o0, lines[low[4] + 1] + o4);
    rows->R2 = Halves(lines[low[0] + third0] + o0, lines[low[4] + third4] + o4);
    // The tile's next rows read the lines below: fetched ahead, as the
    // hardware does not foresee reads that jump from line to line.
    _mm_prefetch(reinterpret_cast<const char*>(lines[low[0] + kAheadLines] + o0), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(lines[low[4] + kAheadLines] + o4), _MM_HINT_T0);
    rows->at = Bpp == 1 ? d : _mm256_add_epi32(d, _mm256_slli_epi32(d, 1));
    // The bottom pair comes from R1 on the first line, the top pair on the
    // second; R2 gives the second line's bottom pair.
    const __m256i bottomBytes = _mm256_set1_epi32(static_cast<int32_t>(0xFFFF0000u));
    rows->fromMiddle = _mm256_xor_si256(lower, bottomBytes);
    rows->fromLast = _mm256_and_si256(lower, bottomBytes);
    return true;
}

// The bytes that `index` picks from each point's top and bottom lines.
CDC_AVX2_INLINE __m256i Pick(const Rows& rows, __m256i index)
{
    const __m256i fromFirst = _mm256_shuffle_epi8(rows.R0, index);
    const __m256i mid = _mm256_shuffle_epi8(rows.R1, index);
    const __m256i last = _mm256_shuffle_epi8(rows.R2, index);
    return _mm256_blendv_epi8(_mm256_blendv_epi8(fromFirst, mid, rows.fromMiddle), last,
                              rows.fromLast);
}

// Each lane's low byte in all four of its bytes (a shuffle where a
// multiply by 0x01010101 would do the same for values below 256).
CDC_AVX2_INLINE __m256i SpreadLowByte(__m256i v)
{
    const __m256i low = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0, 0,
                                         0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12);
    return _mm256_shuffle_epi8(v, low);
}

// Per lane the bytes (f - 128, -f) twice: the weights (1 - f, f) negated,
// as the signed bytes of a multiply-add of bytes.
CDC_AVX2_INLINE __m256i NegatedBytePairs(__m256i f)
{
    const __m256i spread = SpreadLowByte(f);
    return _mm256_add_epi8(
        _mm256_sign_epi8(spread, _mm256_set1_epi32(static_cast<int32_t>(0xFF01FF01u))),
        _mm256_set1_epi32(0x00800080));
}

// Per lane the 16-bit pair (f - 128, -f): the weights (1 - f, f) negated.
CDC_AVX2_INLINE __m256i NegatedWordPairs(__m256i f)
{
    const __m256i spread = _mm256_or_si256(f, _mm256_slli_epi32(f, 16));
    return _mm256_add_epi16(
        _mm256_sign_epi16(spread, _mm256_set1_epi32(static_cast<int32_t>(0xFFFF0001u))),
        _mm256_set1_epi32(0x0000FF80));
}

// Channel K's value from rows read whole. Each lane picks the bytes (top
// left, top right, bottom left, bottom right); one multiply-add of bytes
// with the negated weights gives minus the top and bottom blends, one of
// 16-bit pairs with the negated vertical weights the sum the scalar loop
// shifts.
template <int K>
CDC_AVX2_INLINE __m256i BlendRowChannel(const Rows& rows, __m256i index, __m256i wxNeg,
                                        __m256i wyNeg)
{
    const __m256i channel =
        K == 0 ? index : _mm256_add_epi32(index, _mm256_set1_epi32(K * 0x01010101));
    const __m256i lines = _mm256_maddubs_epi16(Pick(rows, channel), wxNeg);
    return _mm256_srli_epi32(_mm256_madd_epi16(lines, wyNeg), kBlendShift);
}

// Every channel's value, channel k in byte k, from rows read whole.
template <int32_t Bpp>
CDC_AVX2_INLINE __m256i BlendRows(const Rows& rows, __m256i fx, __m256i fy)
{
    // Bytes (at, at + Bpp, at, at + Bpp) per lane: each point's pixel and
    // the next one, twice.
    const __m256i index =
        _mm256_add_epi32(SpreadLowByte(rows.at), _mm256_set1_epi32(Bpp * 0x01000100));
    const __m256i wxNeg = NegatedBytePairs(fx);
    const __m256i wyNeg = NegatedWordPairs(fy);
    if constexpr (Bpp == 1)
        return BlendRowChannel<0>(rows, index, wxNeg, wyNeg);
    else
        return Join(BlendRowChannel<0>(rows, index, wxNeg, wyNeg),
                    BlendRowChannel<1>(rows, index, wxNeg, wyNeg),
                    BlendRowChannel<2>(rows, index, wxNeg, wyNeg));
}

// Every channel's value from each point's four neighbours read apart.
template <int32_t Bpp>
CDC_AVX2_INLINE __m256i BlendApart(const uint8_t* const* lines, const int32_t* line, __m256i c0,
                                   __m256i c1, bool allAdjacent, __m256i safePair, __m256i fx,
                                   __m256i fy)
{
    alignas(32) int32_t o0[kLanes], o1[kLanes];
    _mm256_store_si256(reinterpret_cast<__m256i*>(o0),
                       _mm256_mullo_epi32(c0, _mm256_set1_epi32(Bpp)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(o1),
                       _mm256_mullo_epi32(c1, _mm256_set1_epi32(Bpp)));
    const uint8_t* P[kLanes];
    const uint8_t* Q[kLanes];
    for (int32_t i = 0; i < kLanes; ++i) {
        P[i] = lines[line[i]];
        Q[i] = lines[line[i] + 1];
    }
    __m256i P0, P1, Q0, Q1;
    const __m256i pairBeyond = _mm256_cmpgt_epi32(c0, safePair);
    if (allAdjacent && _mm256_testz_si256(pairBeyond, pairBeyond)) {
        // Neighbouring columns: one 8-byte read holds both.
        GatherPairs<Bpp>(P, o0, &P0, &P1);
        GatherPairs<Bpp>(Q, o0, &Q0, &Q1);
    } else {
        P0 = Gather(P, o0);
        P1 = Gather(P, o1);
        Q0 = Gather(Q, o0);
        Q1 = Gather(Q, o1);
    }
    return Blend<Bpp>(P0, P1, Q0, Q1, Pair(fx), Pair(fy));
}

// The eight lanes' pixels, channel k in byte k of each, stored packed
// along the output row: 8 * Bpp bytes.
template <int32_t Bpp>
CDC_AVX2_INLINE void StorePacked(__m256i value, uint8_t* pixel)
{
    const __m256i pack =
        Bpp == 1 ? _mm256_setr_epi8(0, 4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0,
                                    4, 8, 12, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1)
                 : _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2,
                                    4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    // The two halves' bytes side by side in the low 24 (or 8), stored from
    // registers.
    const __m256i packed = _mm256_permutevar8x32_epi32(
        _mm256_shuffle_epi8(value, pack), Bpp == 1 ? _mm256_setr_epi32(0, 4, 1, 2, 3, 5, 6, 7)
                                                   : _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
    const __m128i low = _mm256_castsi256_si128(packed);
    if constexpr (Bpp == 3) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixel), low);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pixel + 16),
                         _mm256_extracti128_si256(packed, 1));
    } else {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pixel), low);
    }
}

template <int32_t Bpp, bool IdentityMap, bool Packed>
__attribute__((target("avx2"))) int64_t RunAs(const CdcTurnRun& run)
{
    // The run's fields as locals: the output stores may alias anything.
    const uint8_t* const* const lines = run.lines;
    const uint8_t* const map = reinterpret_cast<const uint8_t*>(run.map);
    const int32_t safeBlock = run.safeBlockColumn;
    const int64_t count = run.count;
    const int64_t du = run.du;
    uint8_t* pixel = run.pixel;
    const __m256i weightMask = _mm256_set1_epi32(kWeightOne - 1);
    const __m256i safe = _mm256_set1_epi32(run.safeColumn);
    const __m256i safePair = _mm256_set1_epi32(run.safePairColumn);
    const __m256i one = _mm256_set1_epi32(1);
    LanePositions at = FirstPositions(run);
    int64_t done = 0;
    for (; done + kLanes <= count; done += kLanes, Advance(at)) {
        const __m256i X = at.X, Y = at.Y;
        const __m256i col = _mm256_srai_epi32(X, kPositionShift);
        __m256i c0, c1;
        if constexpr (IdentityMap) {
            // col + 1 is map[col + 1] below the last column; at the last
            // column c0 itself passes safeColumn and the run stops.
            c0 = col;
            c1 = _mm256_add_epi32(col, one);
        } else {
            // map[col] and map[col + 1] in one 32-bit read each, eight
            // loads rather than the gather instruction (slower here).
            alignas(32) int32_t at[kLanes];
            _mm256_store_si256(reinterpret_cast<__m256i*>(at), _mm256_slli_epi32(col, 1));
            const __m256i both = _mm256_setr_epi32(
                Load4(map + at[0]), Load4(map + at[1]), Load4(map + at[2]), Load4(map + at[3]),
                Load4(map + at[4]), Load4(map + at[5]), Load4(map + at[6]), Load4(map + at[7]));
            c0 = _mm256_and_si256(both, _mm256_set1_epi32(0xFFFF));
            c1 = _mm256_srli_epi32(both, 16);
        }
        const __m256i beyond =
            _mm256_or_si256(_mm256_cmpgt_epi32(c0, safe), _mm256_cmpgt_epi32(c1, safe));
        if (!_mm256_testz_si256(beyond, beyond))
            break;
        const __m256i lineOf = _mm256_srai_epi32(Y, kPositionShift);
        const __m256i adjacent = _mm256_cmpeq_epi32(c1, _mm256_add_epi32(c0, one));
        const bool allAdjacent = _mm256_movemask_epi8(adjacent) == -1;
        const __m256i fx = _mm256_and_si256(_mm256_srai_epi32(X, kWeightShift), weightMask);
        const __m256i fy = _mm256_and_si256(_mm256_srai_epi32(Y, kWeightShift), weightMask);
        __m256i value;
        Rows rows;
        if (allAdjacent && ReadRows<Bpp>(lines, c0, lineOf, safeBlock, &rows)) {
            value = BlendRows<Bpp>(rows, fx, fy);
        } else {
            alignas(32) int32_t line[kLanes];
            _mm256_store_si256(reinterpret_cast<__m256i*>(line), lineOf);
            value = BlendApart<Bpp>(lines, line, c0, c1, allAdjacent, safePair, fx, fy);
        }
        if constexpr (Packed) {
            StorePacked<Bpp>(value, pixel);
            pixel += kLanes * Bpp;
        } else {
            alignas(32) uint8_t bytes[kLanes * 4];
            _mm256_store_si256(reinterpret_cast<__m256i*>(bytes), value);
            for (int32_t i = 0; i < kLanes; ++i, pixel += du)
                std::memcpy(pixel, bytes + 4 * i, Bpp);
        }
    }
    return done;
}

// What a step along the output row needs to find its reads.
struct AlongRow {
    const uint8_t* const* lines;
    int32_t safeBlock;  // largest column a 16-byte read may start at
    int64_t C, S;
};

// The reads of a step along the output row whose first point is at (X, Y)
// and whose halves hold Half points each: for each half, 16 bytes of Count
// lines from its top one down (its first point's line, or its last's where
// lines rise) at its first point's pixel, line k in rows[k]. Lines past
// the top two are clamped to the last, as only points on them use them,
// and the lines kAheadLines below are fetched ahead. false (nothing read)
// where the second half's read would pass the line's end.
template <int32_t Bpp, int32_t Count, int32_t Half>
CDC_AVX2_INLINE bool ReadHalves(const AlongRow& along, int64_t X, int64_t Y, __m256i* rows)
{
    const int64_t colA = X >> kPositionShift;
    const int64_t colB = (X + Half * along.C) >> kPositionShift;
    if (colB > along.safeBlock)
        return false;
    const int64_t rise = along.S >= 0 ? 0 : (Half - 1) * along.S;
    const int64_t lineA = (Y + rise) >> kPositionShift;
    const int64_t lineB = (Y + Half * along.S + rise) >> kPositionShift;
    const int64_t oA = colA * Bpp, oB = colB * Bpp;
    const uint8_t* const* const linesA = along.lines + lineA;
    const uint8_t* const* const linesB = along.lines + lineB;
#pragma GCC unroll 4
    for (int32_t k = 0; k < Count; ++k)
        rows[k] = Halves(linesA[k] + oA, linesB[k] + oB);
    _mm_prefetch(reinterpret_cast<const char*>(linesA[kAheadLines] + oA), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(linesB[kAheadLines] + oB), _MM_HINT_T0);
    return true;
}

// Grey points along the output row, sixteen a step in 16-bit lanes, eight
// in each half. With the identity map and a turn of at most 1 column a
// point, a half's points and their right neighbours lie within 9 columns
// of its first point; with 7 * |S| below 2048 (below 4096) they lie on at
// most two (three) neighbouring lines from the half's top one. A point's
// offsets in column and line from its half's first and top points follow
// from the low 16 bits of the positions alone, as do its weights: bits 4
// to 15 of the 16-bit sums are those of the full ones.
//
// Each half reads 16 bytes of each line from its top one down, at its
// first point's column; a byte shuffle of each read gives every point its
// left and right neighbours on that line, and a blend by the point's line
// picks its top and bottom pairs. A multiply-add of bytes with the negated
// horizontal weights gives minus the top and bottom blends, and one of
// 16-bit pairs with the negated vertical weights the scalar loop's sum.
template <bool ThreeLines>
__attribute__((target("avx2"))) int64_t GreyAlongRow(const CdcTurnRun& run)
{
    constexpr int32_t kStep = 16;
    const AlongRow along{run.lines, run.safeBlockColumn, run.C, run.S};
    const int64_t count = run.count;
    const int64_t C = run.C, S = run.S;
    uint8_t* pixel = run.pixel;
    alignas(32) uint16_t lowX[kStep], lowY[kStep];
    for (int32_t i = 0; i < kStep; ++i) {
        lowX[i] = static_cast<uint16_t>(run.X + i * C);
        lowY[i] = static_cast<uint16_t>(run.Y + i * S);
    }
    __m256i X16 = _mm256_load_si256(reinterpret_cast<const __m256i*>(lowX));
    __m256i Y16 = _mm256_load_si256(reinterpret_cast<const __m256i*>(lowY));
    // 16 * C is 32768 at most: its low 16 bits.
    const __m256i stepX = _mm256_set1_epi16(static_cast<int16_t>(static_cast<uint16_t>(kStep * C)));
    const __m256i stepY = _mm256_set1_epi16(static_cast<int16_t>(static_cast<uint16_t>(kStep * S)));
    // Each half's first point and its top one (the last where lines rise).
    const __m256i firstOfHalf = _mm256_set1_epi16(0x0100);
    const __m256i topOfHalf = S >= 0 ? firstOfHalf : _mm256_set1_epi16(0x0F0E);
    const __m256i weightMask = _mm256_set1_epi16(kWeightOne - 1);
    const __m256i positionMask = _mm256_set1_epi16(31);
    const __m256i rightByte = _mm256_set1_epi16(0x0100);
    const __m256i low128 = _mm256_set1_epi16(0x0080);
    const __m256i one128 = _mm256_set1_epi16(kWeightOne);
    const __m256i zero = _mm256_setzero_si256();
    int64_t X = run.X, Y = run.Y;
    int64_t done = 0;
    for (; done + kStep <= count; done += kStep, X += kStep * C, Y += kStep * S,
                                  X16 = _mm256_add_epi16(X16, stepX),
                                  Y16 = _mm256_add_epi16(Y16, stepY)) {
        __m256i R[4];
        if (!ReadHalves < 1, ThreeLines ? 4 : 3, kStep / 2 > (along, X, Y, R))
            break;
        // Columns and lines from the half's first and top points.
        const __m256i col = _mm256_srli_epi16(X16, kPositionShift);
        const __m256i at = _mm256_and_si256(
            _mm256_sub_epi16(col, _mm256_shuffle_epi8(col, firstOfHalf)), positionMask);
        const __m256i line = _mm256_srli_epi16(Y16, kPositionShift);
        const __m256i down = _mm256_and_si256(
            _mm256_sub_epi16(line, _mm256_shuffle_epi8(line, topOfHalf)), positionMask);
        // Bytes (at, at + 1): the point's left and right neighbours.
        const __m256i index =
            _mm256_add_epi16(_mm256_or_si256(at, _mm256_slli_epi16(at, 8)), rightByte);
        const __m256i s0 = _mm256_shuffle_epi8(R[0], index);
        const __m256i s1 = _mm256_shuffle_epi8(R[1], index);
        const __m256i s2 = _mm256_shuffle_epi8(R[2], index);
        __m256i top, bottom;
        if constexpr (ThreeLines) {
            const __m256i s3 = _mm256_shuffle_epi8(R[3], index);
            const __m256i second = _mm256_cmpgt_epi16(down, zero);
            const __m256i third = _mm256_cmpgt_epi16(down, _mm256_set1_epi16(1));
            top = _mm256_blendv_epi8(_mm256_blendv_epi8(s0, s1, second), s2, third);
            bottom = _mm256_blendv_epi8(_mm256_blendv_epi8(s1, s2, second), s3, third);
        } else {
            const __m256i second = _mm256_sub_epi16(zero, down);
            top = _mm256_blendv_epi8(s0, s1, second);
            bottom = _mm256_blendv_epi8(s1, s2, second);
        }
        // Bytes (fx - 128, -fx) and words (fy - 128, -fy): the weights
        // negated.
        const __m256i fx = _mm256_and_si256(_mm256_srli_epi16(X16, kWeightShift), weightMask);
        const __m256i wx = _mm256_or_si256(_mm256_or_si256(fx, low128),
                                           _mm256_slli_epi16(_mm256_sub_epi16(zero, fx), 8));
        const __m256i fy = _mm256_and_si256(_mm256_srli_epi16(Y16, kWeightShift), weightMask);
        const __m256i upper = _mm256_sub_epi16(fy, one128);
        const __m256i lower = _mm256_sub_epi16(zero, fy);
        const __m256i topBlend = _mm256_maddubs_epi16(top, wx);
        const __m256i bottomBlend = _mm256_maddubs_epi16(bottom, wx);
        const __m256i front =
            _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(topBlend, bottomBlend),
                                                _mm256_unpacklo_epi16(upper, lower)),
                              kBlendShift);
        const __m256i back =
            _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(topBlend, bottomBlend),
                                                _mm256_unpackhi_epi16(upper, lower)),
                              kBlendShift);
        const __m256i words = _mm256_packus_epi32(front, back);
        const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words, words), 0x08);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixel), _mm256_castsi256_si128(bytes));
        pixel += kStep;
    }
    return done;
}

// Channel K's sum from rows read whole, with vertical weights four times
// the scalar loop's: its value in byte 2 of each lane.
template <int K>
CDC_AVX2_INLINE __m256i ScaledChannel(const Rows& rows, __m256i index, __m256i wxNeg,
                                      __m256i wyNeg4)
{
    const __m256i channel = K == 0 ? index : _mm256_add_epi8(index, _mm256_set1_epi8(K));
    return _mm256_madd_epi16(_mm256_maddubs_epi16(Pick(rows, channel), wxNeg), wyNeg4);
}

// Colour points along the output row, eight a step, with the identity map,
// a turn of at most 1 column a point and 3 * |S| below 2048: each half's
// four points lie within 15 bytes of its first point's pixel, on at most
// two neighbouring lines from its top one, so the rows read whole always
// hold them and nothing is checked per step but the line's end.
//
// Each lane holds the low 16 bits of its point's X and Y side by side: as
// for grey, the point's offsets in column and line from its half's first
// and top points, and its weights, follow from them. The vertical weights
// are taken four times over, which puts the scalar loop's sum shifted
// right by 14 in byte 2 of each lane, whence byte shuffles take the three
// channels' values straight to their places in the output.
__attribute__((target("avx2"))) int64_t ColourAlongRow(const CdcTurnRun& run)
{
    constexpr int32_t kBpp = 3;
    const AlongRow along{run.lines, run.safeBlockColumn, run.C, run.S};
    const int64_t count = run.count;
    const int64_t C = run.C, S = run.S;
    uint8_t* pixel = run.pixel;
    alignas(32) uint16_t low[2 * kLanes];
    for (int32_t i = 0; i < kLanes; ++i) {
        low[2 * i] = static_cast<uint16_t>(run.X + i * C);
        low[2 * i + 1] = static_cast<uint16_t>(run.Y + i * S);
    }
    __m256i XY = _mm256_load_si256(reinterpret_cast<const __m256i*>(low));
    const __m256i step = _mm256_set1_epi32(
        static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint16_t>(kLanes * S)) << 16 |
                             static_cast<uint16_t>(kLanes * C)));
    // Each lane's bytes: its half's first point's column and the top
    // point's line (the first's, or the last's where lines rise).
    const __m256i firstOfHalf =
        S >= 0 ? _mm256_set1_epi32(0x03020100) : _mm256_set1_epi32(0x0F0E0100);
    const __m256i positionMask = _mm256_set1_epi16(31);
    const __m256i weightMask = _mm256_set1_epi16(kWeightOne - 1);
    // The 16-bit word 1 of each lane in both words.
    const __m256i spreadWord1 =
        _mm256_setr_epi8(2, 3, 2, 3, 6, 7, 6, 7, 10, 11, 10, 11, 14, 15, 14, 15, 2, 3, 2, 3, 6, 7,
                         6, 7, 10, 11, 10, 11, 14, 15, 14, 15);
    const __m256i spreadByte2 =
        _mm256_setr_epi8(2, 2, 2, 2, 6, 6, 6, 6, 10, 10, 10, 10, 14, 14, 14, 14, 2, 2, 2, 2, 6, 6,
                         6, 6, 10, 10, 10, 10, 14, 14, 14, 14);
    const __m256i times3 =
        _mm256_setr_epi8(0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45, 0, 3, 6, 9, 12,
                         15, 18, 21, 24, 27, 30, 33, 36, 39, 42, 45);
    // A point's bytes (top left, top right, bottom left, bottom right) come
    // from the second line read where these compare equal with the point's
    // line offset, from the third where the others do.
    const __m256i middleWhere = _mm256_set1_epi32(0x00000101);
    const __m256i lastWhere = _mm256_set1_epi32(0x0101FFFF);
    // Byte 2 of each lane's R, G and B sums to the half's 12 output bytes,
    // then the halves' bytes side by side.
    const __m256i pickR =
        _mm256_setr_epi8(2, -1, -1, 6, -1, -1, 10, -1, -1, 14, -1, -1, -1, -1, -1, -1, 2, -1, -1, 6,
                         -1, -1, 10, -1, -1, 14, -1, -1, -1, -1, -1, -1);
    const __m256i pickG =
        _mm256_setr_epi8(-1, 2, -1, -1, 6, -1, -1, 10, -1, -1, 14, -1, -1, -1, -1, -1, -1, 2, -1,
                         -1, 6, -1, -1, 10, -1, -1, 14, -1, -1, -1, -1, -1);
    const __m256i pickB =
        _mm256_setr_epi8(-1, -1, 2, -1, -1, 6, -1, -1, 10, -1, -1, 14, -1, -1, -1, -1, -1, -1, 2,
                         -1, -1, 6, -1, -1, 10, -1, -1, 14, -1, -1, -1, -1);
    const __m256i together = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7);
    int64_t X = run.X, Y = run.Y;
    int64_t done = 0;
    for (; done + kLanes <= count; done += kLanes, X += kLanes * C, Y += kLanes * S,
                                   XY = _mm256_add_epi16(XY, step), pixel += kLanes * kBpp) {
        Rows rows;
        __m256i R[3];
        if (!ReadHalves<kBpp, 3, kLanes / 2>(along, X, Y, R))
            break;
        rows.R0 = R[0];
        rows.R1 = R[1];
        rows.R2 = R[2];
        // (column, line) offsets from the half's first and top points.
        const __m256i at = _mm256_srli_epi16(XY, kPositionShift);
        const __m256i offsets = _mm256_and_si256(
            _mm256_sub_epi16(at, _mm256_shuffle_epi8(at, firstOfHalf)), positionMask);
        const __m256i down = _mm256_shuffle_epi8(offsets, spreadByte2);
        rows.fromMiddle = _mm256_cmpeq_epi8(down, middleWhere);
        rows.fromLast = _mm256_cmpeq_epi8(down, lastWhere);
        // Bytes (3d, 3d + 3, 3d, 3d + 3): the point's pixel and the next.
        const __m256i index = _mm256_add_epi8(_mm256_shuffle_epi8(times3, SpreadLowByte(offsets)),
                                              _mm256_set1_epi32(kBpp * 0x01000100));
        // (fx, fy), then the weights negated: bytes (fx - 128, -fx) and
        // words (4 fy - 512, -4 fy).
        const __m256i f = _mm256_and_si256(_mm256_srli_epi16(XY, kWeightShift), weightMask);
        const __m256i wxNeg = NegatedBytePairs(f);
        const __m256i wyNeg = _mm256_add_epi16(
            _mm256_sign_epi16(_mm256_slli_epi16(_mm256_shuffle_epi8(f, spreadWord1), 2),
                              _mm256_set1_epi32(static_cast<int32_t>(0xFFFF0001u))),
            _mm256_set1_epi32(0x0000FE00));
        const __m256i packed = _mm256_or_si256(
            _mm256_or_si256(
                _mm256_shuffle_epi8(ScaledChannel<0>(rows, index, wxNeg, wyNeg), pickR),
                _mm256_shuffle_epi8(ScaledChannel<1>(rows, index, wxNeg, wyNeg), pickG)),
            _mm256_shuffle_epi8(ScaledChannel<2>(rows, index, wxNeg, wyNeg), pickB));
        const __m256i bytes = _mm256_permutevar8x32_epi32(packed, together);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(pixel), _mm256_castsi256_si128(bytes));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(pixel + 16),
                         _mm256_extracti128_si256(bytes, 1));
    }
    return done;
}

// The run's loop for its depth, map and output step, each fixed at compile
// time.
template <int32_t Bpp, bool IdentityMap>
__attribute__((target("avx2"))) int64_t RunWithMap(const CdcTurnRun& run)
{
    return run.du == Bpp ? RunAs<Bpp, IdentityMap, true>(run) : RunAs<Bpp, IdentityMap, false>(run);
}

template <int32_t Bpp>
__attribute__((target("avx2"))) int64_t RunWithDepth(const CdcTurnRun& run)
{
    return run.identityMap ? RunWithMap<Bpp, true>(run) : RunWithMap<Bpp, false>(run);
}

}  // namespace

int64_t cdcTurnRunAvx2(const CdcTurnRun& run)
{
    // Along the output row with the identity map, turned by at most 1
    // column a point: grey below 16.6 degrees, colour below 19.4.
    int64_t done = 0;
    const int64_t rise = std::abs(run.S);
    if (run.identityMap && run.du == run.bpp && run.C > 0 && run.C <= kPositionOne) {
        if (run.bpp == 3 && 3 * rise < kPositionOne)
            done = ColourAlongRow(run);
        else if (run.bpp == 1 && 7 * rise < kPositionOne)
            done = GreyAlongRow<false>(run);
        else if (run.bpp == 1 && 7 * rise < 2 * kPositionOne)
            done = GreyAlongRow<true>(run);
    }
    if (done == run.count)
        return done;
    CdcTurnRun rest = run;
    rest.X += done * run.C;
    rest.Y += done * run.S;
    rest.count -= done;
    rest.pixel += done * run.du;
    return done + (run.bpp == 1 ? RunWithDepth<1>(rest) : RunWithDepth<3>(rest));
}

#else

int64_t cdcTurnRunAvx2(const CdcTurnRun&)
{
    return 0;
}

#endif
