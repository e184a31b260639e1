// Inverse DCT: the AAN (Arai, Agui, Nakajima) fast integer method.
//
// Dequantisation multipliers carry the AAN scale factors and 2 extra bits
// (jpgBuildQuantTb with shift 12); the constants 362, 473, 669 and 277
// are 1.414, 1.848, 2.613 and 1.082 in 8-bit fixed point, and products are
// shifted right without rounding. Columns first, then rows, whose results
// lose the 2 + 3 scale bits (>> 5) before the level shift by 128.
//
// The arithmetic is 32-bit two's complement, wrapping: damaged data can
// push intermediate values past 32 bits, and the sample step limits
// whatever comes out, so unsigned arithmetic keeps every input defined.
//
// Two implementations give identical results for every input: a scalar one
// that skips the work of all-zero columns and rows, and an AVX2 one that
// runs eight columns (then, transposed, eight rows) per instruction.
#include "jpeg/JpgIdct.h"

#include "jpeg/JpgVectorChoice.h"

#if defined(__x86_64__)
#include "jpeg/JpgAvx2Block.h"
#endif

namespace {

using u32 = uint32_t;

inline int32_t AsSigned(u32 v)
{
    return static_cast<int32_t>(v);
}

// (v * k) >> 8 with an arithmetic shift.
inline u32 Mul(u32 v, int32_t k)
{
    return static_cast<u32>(AsSigned(v * static_cast<u32>(k)) >> 8);
}

// Limits to 0..255 without branches (the samples' signs are unpredictable).
inline uint8_t Limit(int32_t v)
{
    v &= ~(v >> 31);
    return static_cast<uint8_t>(v | ((255 - v) >> 31));
}

// One 8-point pass: reads in[0], in[step], ..., in[7 * step] (already
// dequantised) and writes the results to out the same way.
template <typename Store>
inline void Butterfly(u32 d0, u32 d1, u32 d2, u32 d3, u32 d4, u32 d5, u32 d6, u32 d7, Store store)
{
    // Even part.
    const u32 t10 = d0 + d4;
    const u32 t11 = d0 - d4;
    const u32 t13 = d2 + d6;
    const u32 t12 = Mul(d2 - d6, 362) - t13;
    const u32 e0 = t10 + t13;
    const u32 e3 = t10 - t13;
    const u32 e1 = t11 + t12;
    const u32 e2 = t11 - t12;
    // Odd part.
    const u32 z13 = d5 + d3;
    const u32 z10 = d5 - d3;
    const u32 z11 = d1 + d7;
    const u32 z12 = d1 - d7;
    const u32 o7 = z11 + z13;
    const u32 z5 = Mul(z10 + z12, 473);
    const u32 o6 = Mul(z10, -669) - o7 + z5;
    const u32 o5 = Mul(z11 - z13, 362) - o6;
    const u32 o4 = Mul(z12, 277) - z5 + o5;
    store(0, e0 + o7);
    store(7, e0 - o7);
    store(1, e1 + o6);
    store(6, e1 - o6);
    store(2, e2 + o5);
    store(5, e2 - o5);
    store(4, e3 + o4);
    store(3, e3 - o4);
}

inline uint8_t Sample(u32 v)
{
    return Limit((AsSigned(v) >> 5) + 128);
}

}  // namespace

void jpgIdctBlockScalar(const int32_t* pCoef, const int32_t* pMultiplier, uint8_t* pOut, int stride)
{
    u32 ws[64];
    for (int col = 0; col < 8; ++col) {
        const int32_t* c = pCoef + col;
        const int32_t* m = pMultiplier + col;
        u32* w = ws + col;
        const u32 d0 = static_cast<u32>(c[0]) * static_cast<u32>(m[0]);
        if ((c[8] | c[16] | c[24] | c[32] | c[40] | c[48] | c[56]) == 0) {
            for (int r = 0; r < 8; ++r)
                w[8 * r] = d0;
            continue;
        }
        Butterfly(d0, static_cast<u32>(c[8]) * static_cast<u32>(m[8]),
                  static_cast<u32>(c[16]) * static_cast<u32>(m[16]),
                  static_cast<u32>(c[24]) * static_cast<u32>(m[24]),
                  static_cast<u32>(c[32]) * static_cast<u32>(m[32]),
                  static_cast<u32>(c[40]) * static_cast<u32>(m[40]),
                  static_cast<u32>(c[48]) * static_cast<u32>(m[48]),
                  static_cast<u32>(c[56]) * static_cast<u32>(m[56]),
                  [w](int i, u32 v) { w[8 * i] = v; });
    }
    for (int row = 0; row < 8; ++row) {
        const u32* w = ws + 8 * row;
        uint8_t* out = pOut + row * stride;
        if ((w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7]) == 0) {
            const uint8_t v = Sample(w[0]);
            for (int i = 0; i < 8; ++i)
                out[i] = v;
            continue;
        }
        Butterfly(w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7],
                  [out](int i, u32 v) { out[i] = Sample(v); });
    }
}

#if defined(__x86_64__)

namespace {

using namespace jpgavx2;

// The same 8-point pass as Butterfly, lane by lane.
__attribute__((target("avx2"))) inline void ButterflyV(v8* d)
{
    const v8 t10 = _mm256_add_epi32(d[0], d[4]);
    const v8 t11 = _mm256_sub_epi32(d[0], d[4]);
    const v8 t13 = _mm256_add_epi32(d[2], d[6]);
    const v8 t12 = _mm256_sub_epi32(MulV(_mm256_sub_epi32(d[2], d[6]), 362), t13);
    const v8 e0 = _mm256_add_epi32(t10, t13);
    const v8 e3 = _mm256_sub_epi32(t10, t13);
    const v8 e1 = _mm256_add_epi32(t11, t12);
    const v8 e2 = _mm256_sub_epi32(t11, t12);
    const v8 z13 = _mm256_add_epi32(d[5], d[3]);
    const v8 z10 = _mm256_sub_epi32(d[5], d[3]);
    const v8 z11 = _mm256_add_epi32(d[1], d[7]);
    const v8 z12 = _mm256_sub_epi32(d[1], d[7]);
    const v8 o7 = _mm256_add_epi32(z11, z13);
    const v8 z5 = MulV(_mm256_add_epi32(z10, z12), 473);
    const v8 o6 = _mm256_add_epi32(_mm256_sub_epi32(MulV(z10, -669), o7), z5);
    const v8 o5 = _mm256_sub_epi32(MulV(_mm256_sub_epi32(z11, z13), 362), o6);
    const v8 o4 = _mm256_add_epi32(_mm256_sub_epi32(MulV(z12, 277), z5), o5);
    d[0] = _mm256_add_epi32(e0, o7);
    d[7] = _mm256_sub_epi32(e0, o7);
    d[1] = _mm256_add_epi32(e1, o6);
    d[6] = _mm256_sub_epi32(e1, o6);
    d[2] = _mm256_add_epi32(e2, o5);
    d[5] = _mm256_sub_epi32(e2, o5);
    d[4] = _mm256_add_epi32(e3, o4);
    d[3] = _mm256_sub_epi32(e3, o4);
}

// Bytes 0-7 to pOut, bytes 8-15 to the next row.
__attribute__((target("avx2"))) inline void StoreTwoRows(__m128i rows, uint8_t* pOut, int stride)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pOut), rows);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pOut + stride), _mm_unpackhi_epi64(rows, rows));
}

}  // namespace

__attribute__((target("avx2"))) void
jpgIdctBlockAvx2(const int32_t* pCoef, const int32_t* pMultiplier, uint8_t* pOut, int stride)
{
    v8 d[8];
    for (int r = 0; r < 8; ++r) {
        const v8 c = _mm256_loadu_si256(reinterpret_cast<const v8*>(pCoef + 8 * r));
        const v8 m = _mm256_loadu_si256(reinterpret_cast<const v8*>(pMultiplier + 8 * r));
        d[r] = _mm256_mullo_epi32(c, m);
    }
    ButterflyV(d);  // columns: d[r] is row r of the work block
    Transpose(d);
    ButterflyV(d);  // rows: d[c] is column c of the result, lane r its row r
    const v8 level = _mm256_set1_epi32(128);
    for (int c = 0; c < 8; ++c)
        d[c] = _mm256_add_epi32(_mm256_srai_epi32(d[c], 5), level);
    // Saturating packs limit to 0..255 while still in columns: each
    // 128-bit lane then holds four columns of rows 0-3 (low lane) or 4-7
    // (high lane), four bytes a column. Turning bytes round is cheaper than
    // turning the 32-bit block back before the packs.
    const v8 left = _mm256_packus_epi16(_mm256_packs_epi32(d[0], d[1]),
                                        _mm256_packs_epi32(d[2], d[3]));  // columns 0-3
    const v8 right = _mm256_packus_epi16(_mm256_packs_epi32(d[4], d[5]),
                                         _mm256_packs_epi32(d[6], d[7]));  // columns 4-7
    // Within each lane, four bytes a row instead of a column.
    const v8 toRows = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4,
                                       8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const v8 l = _mm256_shuffle_epi8(left, toRows);
    const v8 r = _mm256_shuffle_epi8(right, toRows);
    // Eight bytes a row: rows 0, 1 | 4, 5 and rows 2, 3 | 6, 7.
    const v8 rows01and45 = _mm256_unpacklo_epi32(l, r);
    const v8 rows23and67 = _mm256_unpackhi_epi32(l, r);
    StoreTwoRows(_mm256_castsi256_si128(rows01and45), pOut, stride);
    StoreTwoRows(_mm256_castsi256_si128(rows23and67), pOut + 2 * stride, stride);
    StoreTwoRows(_mm256_extracti128_si256(rows01and45, 1), pOut + 4 * stride, stride);
    StoreTwoRows(_mm256_extracti128_si256(rows23and67, 1), pOut + 6 * stride, stride);
}

JpgIdctFunction jpgSelectIdct()
{
    return jpgVectorPathsOn() ? jpgIdctBlockAvx2 : jpgIdctBlockScalar;
}

#else

JpgIdctFunction jpgSelectIdct()
{
    return jpgIdctBlockScalar;
}

#endif
