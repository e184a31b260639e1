// PixelTurnAvx2 - the byte-image turns with AVX2, byte for byte the scalar
// reference (PixelTurn.cpp).
//
// Grey: 32 source rows of 16 bytes, two rows a register (one a lane), are
// transposed in four rounds of interleaving (bytes, pairs, quads, halves)
// that work on both lanes at once; output row i of the block is source
// column i, 32 bytes stored whole. The rows are loaded in the order the
// output wants them (top down for a quarter turn, bottom up for three
// quarters), so no reversal follows. Colour: 8 source rows of 8 pixels are
// widened to a 32-bit lane a pixel, transposed as an 8 x 8 block of lanes,
// narrowed back to 24 bytes a row and stored. Reads and writes stay inside
// the pixels they turn. A half turn of grey rows reverses 32 bytes at a
// time; colour rows run the scalar loop.
#include "frame/PixelTurn.h"

#include "frame/Angle.h"
#include "frame/PixelTurnTiles.h"

#if defined(__x86_64__)
#include <immintrin.h>

#define LF_AVX2 __attribute__((target("avx2")))
#define LF_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

namespace {

constexpr int32_t kQuarter = kLFQuarterTurn.Units();
// Grey blocks: 32 source rows of 16 bytes, a pair of rows to a register;
// colour blocks: 8 x 8 pixels.
constexpr size_t kGreyBlockRows = 32, kGreyBlockColumns = 16;
constexpr size_t kColourBlock = 8;

LF_AVX2_INLINE __m128i Load16(const uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

LF_AVX2_INLINE void Store16(uint8_t* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// 16 bytes from low in the lower lane, 16 from high in the upper lane.
LF_AVX2_INLINE __m256i LoadLanes(const uint8_t* low, const uint8_t* high)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(Load16(low)), Load16(high), 1);
}

// In each lane, byte i of c[i'] = byte i' of r[i]: the two 16 x 16 byte
// blocks the lanes hold are transposed side by side.
LF_AVX2_INLINE void TransposeLanes16(const __m256i* r, __m256i* c)
{
    __m256i a[16], b[16];
    for (int k = 0; k < 8; ++k) {
        a[2 * k] = _mm256_unpacklo_epi8(r[2 * k], r[2 * k + 1]);
        a[2 * k + 1] = _mm256_unpackhi_epi8(r[2 * k], r[2 * k + 1]);
    }
    // a[4q + 2m + h]: rows 4q + 2m, +1; columns 8h .. 8h + 7.
    for (int q = 0; q < 4; ++q)
        for (int h = 0; h < 2; ++h) {
            b[4 * q + 2 * h] = _mm256_unpacklo_epi16(a[4 * q + h], a[4 * q + 2 + h]);
            b[4 * q + 2 * h + 1] = _mm256_unpackhi_epi16(a[4 * q + h], a[4 * q + 2 + h]);
        }
    // b[4q + k]: rows 4q .. 4q + 3; columns 4k .. 4k + 3.
    for (int e = 0; e < 2; ++e)
        for (int k = 0; k < 4; ++k) {
            a[8 * e + 2 * k] = _mm256_unpacklo_epi32(b[8 * e + k], b[8 * e + 4 + k]);
            a[8 * e + 2 * k + 1] = _mm256_unpackhi_epi32(b[8 * e + k], b[8 * e + 4 + k]);
        }
    // a[8e + p]: rows 8e .. 8e + 7; columns 2p, 2p + 1.
    for (int p = 0; p < 8; ++p) {
        c[2 * p] = _mm256_unpacklo_epi64(a[p], a[8 + p]);
        c[2 * p + 1] = _mm256_unpackhi_epi64(a[p], a[8 + p]);
    }
}

// Output row i of a block is source column i over the block's 32 rows. For
// a quarter turn they run top down, for three quarters bottom up; loading
// the rows in that order (0..15 in the lower lanes, 16..31 in the upper)
// leaves each output row whole in one register.
LF_AVX2 void TileGrey(const LFPixelTurn& t, const LFTurnTile& tile)
{
    const size_t w = t.width, h = t.height;
    const size_t xv = tile.x0 + (tile.x1 - tile.x0) / kGreyBlockColumns * kGreyBlockColumns;
    const size_t yv = tile.y0 + (tile.y1 - tile.y0) / kGreyBlockRows * kGreyBlockRows;
    const bool quarter = t.angle == kQuarter;
    constexpr size_t kHalf = kGreyBlockRows / 2;
    for (size_t y = tile.y0; y < yv; y += kGreyBlockRows)
        for (size_t x = tile.x0; x < xv; x += kGreyBlockColumns) {
            __m256i rows[kHalf], columns[kGreyBlockColumns];
            for (size_t j = 0; j < kHalf; ++j) {
                const size_t low = quarter ? y + j : y + kGreyBlockRows - 1 - j;
                const size_t high = quarter ? low + kHalf : low - kHalf;
                rows[j] = LoadLanes(t.src + low * w + x, t.src + high * w + x);
            }
            TransposeLanes16(rows, columns);
            for (size_t i = 0; i < kGreyBlockColumns; ++i) {
                uint8_t* d = quarter ? t.dst + (w - 1 - x - i) * h + y
                                     : t.dst + (x + i) * h + (h - y - kGreyBlockRows);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), columns[i]);
            }
        }
    if (xv < tile.x1)
        LFTurnTileScalar(t, {xv, tile.x1, tile.y0, tile.y1});
    if (yv < tile.y1)
        LFTurnTileScalar(t, {tile.x0, xv, yv, tile.y1});
}

// Eight pixels of 3 bytes as eight 32-bit lanes (the fourth byte zero).
LF_AVX2_INLINE __m256i LoadColour8(const uint8_t* p)
{
    const __m128i low = Load16(p);
    const __m128i high = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 16));
    // Bytes 12 .. 23 at the start of the upper half.
    const __m256i both = _mm256_set_m128i(_mm_alignr_epi8(high, low, 12), low);
    const __m256i widen = _mm256_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1, 0,
                                           1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    return _mm256_shuffle_epi8(both, widen);
}

LF_AVX2_INLINE void StoreColour8(uint8_t* p, __m256i v)
{
    const __m256i narrow = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1,
                                            0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    // 24 bytes in order: lanes 0-2 of each half, then packed together.
    const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(v, narrow),
                                                       _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
    Store16(p, _mm256_castsi256_si128(packed));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 16), _mm256_extracti128_si256(packed, 1));
}

// c[i] = lane i of every r[j], j in order.
LF_AVX2_INLINE void Transpose8(const __m256i* r, __m256i* c)
{
    __m256i t[8], s[8];
    for (int k = 0; k < 4; ++k) {
        t[2 * k] = _mm256_unpacklo_epi32(r[2 * k], r[2 * k + 1]);
        t[2 * k + 1] = _mm256_unpackhi_epi32(r[2 * k], r[2 * k + 1]);
    }
    for (int q = 0; q < 2; ++q) {
        s[4 * q] = _mm256_unpacklo_epi64(t[4 * q], t[4 * q + 2]);
        s[4 * q + 1] = _mm256_unpackhi_epi64(t[4 * q], t[4 * q + 2]);
        s[4 * q + 2] = _mm256_unpacklo_epi64(t[4 * q + 1], t[4 * q + 3]);
        s[4 * q + 3] = _mm256_unpackhi_epi64(t[4 * q + 1], t[4 * q + 3]);
    }
    // s[4q + i]: rows 4q .. 4q + 3 of lane i (low half) and lane i + 4.
    for (int i = 0; i < 4; ++i) {
        c[i] = _mm256_permute2x128_si256(s[i], s[4 + i], 0x20);
        c[4 + i] = _mm256_permute2x128_si256(s[i], s[4 + i], 0x31);
    }
}

LF_AVX2 void TileColour(const LFPixelTurn& t, const LFTurnTile& tile)
{
    const size_t w = t.width, h = t.height;
    const size_t xv = tile.x0 + (tile.x1 - tile.x0) / kColourBlock * kColourBlock;
    const size_t yv = tile.y0 + (tile.y1 - tile.y0) / kColourBlock * kColourBlock;
    const bool quarter = t.angle == kQuarter;
    const __m256i reverse = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
    for (size_t y = tile.y0; y < yv; y += kColourBlock)
        for (size_t x = tile.x0; x < xv; x += kColourBlock) {
            __m256i rows[kColourBlock], columns[kColourBlock];
            for (size_t j = 0; j < kColourBlock; ++j)
                rows[j] = LoadColour8(t.src + ((y + j) * w + x) * 3);
            Transpose8(rows, columns);
            for (size_t i = 0; i < kColourBlock; ++i) {
                if (quarter)
                    StoreColour8(t.dst + ((w - 1 - x - i) * h + y) * 3, columns[i]);
                else
                    StoreColour8(t.dst + ((x + i) * h + (h - y - kColourBlock)) * 3,
                                 _mm256_permutevar8x32_epi32(columns[i], reverse));
            }
        }
    if (xv < tile.x1)
        LFTurnTileScalar(t, {xv, tile.x1, tile.y0, tile.y1});
    if (yv < tile.y1)
        LFTurnTileScalar(t, {tile.x0, xv, yv, tile.y1});
}

LF_AVX2 void HalfTurnGrey(const LFPixelTurn& t)
{
    constexpr size_t kStep = 32;
    const size_t w = t.width;
    const __m256i reverse = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0,
                                             15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
    const size_t xv = w / kStep * kStep;
    for (size_t y = 0; y < t.height; ++y) {
        const uint8_t* s = t.src + y * w;
        uint8_t* d = t.dst + (t.height - 1 - y) * w;
        for (size_t x = 0; x < xv; x += kStep) {
            const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x));
            const __m256i r = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, reverse), 0x4E);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + w - x - kStep), r);
        }
        if (xv < w)
            LFHalfTurnRowScalar(t, y, xv, w);
    }
}

}  // namespace

void LFTurnPixelsAvx2(const LFPixelTurn& turn)
{
    if (turn.angle != kLFHalfTurn.Units())
        LFTurnTiles(turn, turn.bytesPerPixel == 1 ? TileGrey : TileColour);
    else if (turn.bytesPerPixel == 1)
        HalfTurnGrey(turn);
    else
        LFTurnPixelsScalar(turn);
}

#else

void LFTurnPixelsAvx2(const LFPixelTurn& turn)
{
    LFTurnPixelsScalar(turn);
}

#endif
