// Huffman decoding of MCUs and their placement as samples.
//
//   jpgDecodeMCURun  decodes consecutive MCUs of one restart segment,
//                    runs each block through the inverse DCT and writes
//                    it into the component planes of an MCU row
//
// Method: the segment's unstuffed data is read through a 64-bit bit
// buffer topped up to 56..63 bits; the segment's spare zeros keep every
// load inside its block. Codes of up to kJpgHuffLookupBits bits come from
// one table lookup, longer ones from the canonical per-length limits (T.81
// F.2.2.3); the commonest AC codes decode with their value in one lookup
// of kJpgAcFastBits bits, and so does the end of a block (a plain page's
// blocks are mostly a DC term and that code).
//
// Most MCUs end far from the segment's end. Their blocks refill the buffer
// at fixed points (before the DC code, before each run of AC lookups that
// a refill's bits cover, before each longer code) instead of whenever it
// runs low: how many bits a code takes is as unpredictable as the data,
// and a refill that waited on that guess cost more than refilling. Value
// signs are taken without branches for the same reason. The MCUs near the
// end refill only when the buffer runs low and watch the end as below;
// both ways read the same bits and give the same coefficients.
//
// End of data: a DC code that would start past the segment's last byte is
// damaged data; AC decoding stops the block when the position reaches the
// last byte (checked only in blocks that start within one block's longest
// coding of the end). Damaged codes, DC sizes above 11 and runs past
// coefficient 63 answer JPGMsg_DamagedData.
#include "jpeg/JpgDecode.h"

#include <cstring>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#include "jpeg/JpgIdct.h"

namespace {

constexpr int kMaxDcSize = 11;

// The most bits one code takes with its value bits: a 16-bit code and up
// to 15 value bits.
constexpr int kCodeBits = 16 + 15;

// The most bits one block can take: a DC code and its value, then at most
// 63 AC codes with their value bits.
constexpr uint64_t kMaxBlockBits = 16 + kMaxDcSize + 63 * kCodeBits;

// Reads bits most significant first. Invariants: the top `count` bits of
// buf are the stream's bits from the read position on, and `next` is the
// byte that follows them.
struct BitReader {
    const uint8_t* data;
    const uint8_t* next;
    uint64_t buf;
    int count;
    uint64_t endBits;  // 8 * data bytes

    BitReader(const JPGECS& segment)
        : data(segment.data), next(segment.data + segment.bytePos), buf(0), count(0),
          endBits(static_cast<uint64_t>(segment.length) * 8)
    {
        Refill();
        Skip(segment.bitPos);
    }

    uint64_t Position() const
    {
        return static_cast<uint64_t>(next - data) * 8 - static_cast<uint64_t>(count);
    }

    // Tops the buffer up to 56..63 bits.
    void Refill()
    {
        uint64_t w;
        std::memcpy(&w, next, sizeof(w));
        buf |= __builtin_bswap64(w) >> count;
        next += (63 - count) >> 3;
        count |= 56;
    }

    // Holds at least the bits of one code with its value bits.
    void Ensure()
    {
        if (count < kCodeBits)
            Refill();
    }

    void Skip(int n)
    {
        buf <<= n;
        count -= n;
    }

    // The s bits that follow the first `skip` bits, as a T.81 F.2.2.1
    // signed value; 0 for s = 0. Without branches: the sign of a value is
    // as unpredictable as the data.
    int32_t Value(int skip, int s) const
    {
        const uint64_t w = buf << skip;
        const int32_t t = static_cast<int32_t>((w >> 1) >> (63 - s));
        // A leading 0 bit marks a negative value: t + 1 - 2^s.
        const int32_t negative = static_cast<int32_t>(w >> 63) - 1;
        return t + (negative & (1 - (1 << s)));
    }
};

// Decodes the code at the top of w: returns the symbol and its length, or
// -1 for no code.
inline int DecodeSymbol(const JPGHuffTable& t, uint64_t w, int* pLength)
{
    const uint16_t e = t.lookup[w >> (64 - kJpgHuffLookupBits)];
    if (e != 0) {
        *pLength = e >> 8;
        return e & 0xFF;
    }
    for (int l = kJpgHuffLookupBits + 1; l <= 16; ++l) {
        const int64_t code = static_cast<int64_t>(w >> (64 - l));
        if (code <= t.maxCode[l]) {
            *pLength = l;
            return t.values[code + t.valueOffset[l]];
        }
    }
    return -1;
}

// Decodes a block's DC code and value at the top of r.buf into coef[0]
// and the component's predictor; false for damaged data.
inline bool DecodeDc(BitReader& r, const JPGHuffTable& dc, int32_t* pPredictor, int32_t* coef)
{
    int len = 0;
    const int s = DecodeSymbol(dc, r.buf, &len);
    if (s < 0 || s > kMaxDcSize)
        return false;
    // Wrapping add: damaged data must not overflow the predictor.
    *pPredictor = static_cast<int32_t>(static_cast<uint32_t>(*pPredictor) +
                                       static_cast<uint32_t>(r.Value(len, s)));
    r.Skip(len + s);
    coef[0] = *pPredictor;
    return true;
}

enum class AcStep { kNext, kEndOfBlock, kDamaged };

// Decodes one AC code the fast lookup does not hold, at the top of r.buf
// (which holds a code with its value bits): stores its coefficient, moves
// *pK past it and sets *pLast to the coefficient's index.
inline AcStep DecodeLongAc(BitReader& r, const JPGHuffTable& ac, int32_t* coef, int* pK,
                           int* pLast)
{
    int len = 0;
    const int rs = DecodeSymbol(ac, r.buf, &len);
    if (rs < 0)
        return AcStep::kDamaged;
    if (rs == 0) {
        r.Skip(len);
        return AcStep::kEndOfBlock;
    }
    const int run = rs >> 4;
    const int size = rs & 15;
    if (size == 0) {
        // 0xF0 codes sixteen zeros; other zero-size symbols a run of
        // zeros and one zero coefficient.
        r.Skip(len);
        *pK += run + 1;
        return *pK > 64 ? AcStep::kDamaged : AcStep::kNext;
    }
    *pK += run;
    if (*pK > 63)
        return AcStep::kDamaged;
    coef[kJpgZigZagToNatural[*pK]] = r.Value(len, size);
    r.Skip(len + size);
    *pLast = (*pK)++;
    return AcStep::kNext;
}

// One block's coefficients (natural order) into coef, which must be zero.
// *pLast: the last zig-zag index written (0 for a DC-only block).
// kNearEnd: the block may reach the data's end, so AC decoding watches it.
template <bool kNearEnd>
inline int32_t DecodeBlock(BitReader& r, const JPGHuffTable& dc, const JPGHuffTable& ac,
                           int32_t* pPredictor, int32_t* coef, int* pLast)
{
    if (r.Position() > r.endBits + 7)
        return JPGMsg_DamagedData;
    r.Ensure();
    if (!DecodeDc(r, dc, pPredictor, coef))
        return JPGMsg_DamagedData;

    int last = 0;
    for (int k = 1; k < 64;) {
        if (kNearEnd && r.Position() >= r.endBits)
            break;
        r.Ensure();
        const int32_t fast = ac.acFast[r.buf >> (64 - kJpgAcFastBits)];
        if (fast != 0) {
            if (fast & kJpgAcFastEnd) {
                r.Skip(fast & 0xFF);
                break;  // end of block
            }
            k += (fast >> 8) & 15;
            if (k > 63)
                return JPGMsg_DamagedData;
            coef[kJpgZigZagToNatural[k]] = fast >> 16;
            r.Skip(fast & 0xFF);
            last = k++;
            continue;
        }
        const AcStep step = DecodeLongAc(r, ac, coef, &k, &last);
        if (step == AcStep::kDamaged)
            return JPGMsg_DamagedData;
        if (step == AcStep::kEndOfBlock)
            break;
    }
    *pLast = last;
    return JPGMsg_Ok;
}

// The same for a block that ends well before the data's end, with fewer
// branches: the buffer is topped up before the DC code, then before every
// run of up to kFastPerRefill AC lookups (each takes at most
// kJpgAcFastBits of the 56 bits a refill leaves, and the last still finds
// kJpgAcFastBits), and before every code the lookup does not hold. No
// refill then waits on a guess of whether the buffer runs low.
constexpr int kFastPerRefill = (56 - kJpgAcFastBits) / kJpgAcFastBits + 1;

inline int32_t DecodeBlockFar(BitReader& r, const JPGHuffTable& dc, const JPGHuffTable& ac,
                              int32_t* pPredictor, int32_t* coef, int* pLast)
{
    r.Refill();
    if (!DecodeDc(r, dc, pPredictor, coef))
        return JPGMsg_DamagedData;

    const int32_t* acFast = ac.acFast;
    int last = 0;
    int k = 1;
    for (;;) {
        r.Refill();
        int32_t fast = 0;
        int n = 0;
#pragma GCC unroll 8
        for (; n < kFastPerRefill; ++n) {
            fast = acFast[r.buf >> (64 - kJpgAcFastBits)];
            if (fast == 0 || (fast & kJpgAcFastEnd) != 0)
                break;
            k += (fast >> 8) & 15;
            if (k > 63)
                return JPGMsg_DamagedData;
            coef[kJpgZigZagToNatural[k]] = fast >> 16;
            r.Skip(fast & 0xFF);
            last = k++;
            if (k == 64)
                break;
        }
        if (k == 64)
            break;
        if (n == kFastPerRefill)
            continue;
        if (fast != 0) {
            r.Skip(fast & 0xFF);
            break;  // end of block
        }
        r.Refill();
        const AcStep step = DecodeLongAc(r, ac, coef, &k, &last);
        if (step == AcStep::kDamaged)
            return JPGMsg_DamagedData;
        if (step == AcStep::kEndOfBlock || k == 64)
            break;
    }
    *pLast = last;
    return JPGMsg_Ok;
}

// Clears what DecodeBlock wrote: the DC term of a flat block, else the
// whole block in plain stores. (Clearing just the written terms costs a
// mispredicted loop; left rolled, the stores become a string store, which
// costs several times as much.)
inline void ClearBlock(int32_t* coef, int last)
{
    if (last == 0) {
        coef[0] = 0;
    } else {
#if defined(__x86_64__)
        const __m128i zero = _mm_setzero_si128();
#pragma GCC unroll 16
        for (int i = 0; i < 64; i += 4)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(coef + i), zero);
#else
        std::memset(coef, 0, 64 * sizeof(*coef));
#endif
    }
}

// One block of an MCU: its tables, predictor and place.
struct BlockPlan {
    const JPGHuffTable* dc;
    const JPGHuffTable* ac;
    const int32_t* factors;
    int32_t* predictor;
    uint8_t* first;     // the block's top-left sample in the first MCU column
    ptrdiff_t mcuStep;  // bytes from one MCU column to the next
    int stride;
};

}  // namespace

int32_t jpgDecodeMCURun(const JPGJfifInfo* pInfo, JPGECS* pSegment, const JpgMcuRowPlanes& planes,
                        int firstColumn, int count, bool discard)
{
    const JpgIdctFunction idct = jpgSelectIdct();
    BitReader r(*pSegment);
    int32_t coef[64];
    std::memset(coef, 0, sizeof(coef));
    // The MCU's blocks in coding order, looked up once for the run.
    BlockPlan blocks[kJpgMaxComponents * 4];
    int blockCount = 0;
    for (int c = 0; c < pInfo->components; ++c) {
        const int h = pInfo->H[c];
        const int stride = planes.stride[c];
        uint8_t* column = planes.plane[c] + static_cast<ptrdiff_t>(firstColumn) * h * 8;
        for (int by = 0; by < pInfo->V[c]; ++by) {
            for (int bx = 0; bx < h; ++bx) {
                BlockPlan& b = blocks[blockCount++];
                b.dc = pInfo->dc[pInfo->Td[c]];
                b.ac = pInfo->ac[pInfo->Ta[c]];
                b.factors = pInfo->quant[pInfo->Tq[c]]->factors;
                b.predictor = &pSegment->dcPred[c];
                b.first = column + static_cast<ptrdiff_t>(by) * 8 * stride + bx * 8;
                b.mcuStep = static_cast<ptrdiff_t>(h) * 8;
                b.stride = stride;
            }
        }
    }
    const uint64_t mcuBits = static_cast<uint64_t>(blockCount) * kMaxBlockBits;
    int32_t result = JPGMsg_Ok;
    for (int m = 0; m < count && result == JPGMsg_Ok; ++m) {
        // An MCU that ends well before the data's end takes the lighter
        // block decoder; one near the end checks each block.
        const bool far = r.Position() + mcuBits < r.endBits;
        for (int i = 0; i < blockCount; ++i) {
            const BlockPlan& b = blocks[i];
            int last = 0;
            if (far)
                result = DecodeBlockFar(r, *b.dc, *b.ac, b.predictor, coef, &last);
            else if (r.Position() + kMaxBlockBits < r.endBits)
                result = DecodeBlock<false>(r, *b.dc, *b.ac, b.predictor, coef, &last);
            else
                result = DecodeBlock<true>(r, *b.dc, *b.ac, b.predictor, coef, &last);
            if (result != JPGMsg_Ok)
                break;
            if (!discard) {
                uint8_t* out = b.first + static_cast<ptrdiff_t>(m) * b.mcuStep;
                if (last == 0)
                    jpgIdctFlat(coef[0], b.factors[0], out, b.stride);
                else
                    idct(coef, b.factors, out, b.stride);
            }
            ClearBlock(coef, last);
        }
        if (result == JPGMsg_Ok)
            ++pSegment->mcuCount;
    }
    const uint64_t position = r.Position();
    pSegment->bytePos = static_cast<int32_t>(position >> 3);
    pSegment->bitPos = static_cast<int32_t>(position & 7);
    return result;
}
