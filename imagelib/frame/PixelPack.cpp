// PixelPack - gray and colour pages packed into one-bit rows, colour
// reduced to gray.
//
//   Gray2BW      8-bit rows to 1-bit rows at a threshold
//   Color2BW     one channel of 24-bit rows to 1-bit rows
//   Color2Gray   24-bit page to 8-bit gray by the gray output's filter
//
// One-bit rows hold the first pixel in bit 7 and 1 for white (a pixel at or
// above the threshold). An output row longer than its source row is padded:
// the bit slots of the last partial byte follow the background value
// compared with the threshold, every further byte is the background value.
#include "frame/PixelConvert.h"
#include "frame/debug.h"

#include "lumenforge.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char kUnit[] = "Public";

#if defined(__SSE2__)
// Bit order reversed within a byte: the comparison mask holds pixel 0 in
// bit 0, the output wants it in bit 7.
constexpr std::array<uint8_t, 256> kReversed = [] {
    std::array<uint8_t, 256> table{};
    for (int v = 0; v < 256; ++v) {
        int r = 0;
        for (int b = 0; b < 8; ++b)
            r |= ((v >> b) & 1) << (7 - b);
        table[v] = static_cast<uint8_t>(r);
    }
    return table;
}();

// Packs 16 * count gray pixels into 2 * count bytes.
inline void PackSixteens(const uint8_t* s, uint8_t* d, size_t count, uint8_t threshold)
{
    const __m128i t = _mm_set1_epi8(static_cast<char>(threshold));
    for (size_t k = 0; k < count; ++k) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * k));
        // Unsigned v >= t exactly where max(v, t) == v.
        const unsigned mask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(v, t), v)));
        d[2 * k] = kReversed[mask & 0xFF];
        d[2 * k + 1] = kReversed[mask >> 8];
    }
}
#endif

// Eight pixels Step bytes apart, the first into bit 7.
template <int Step>
inline uint8_t PackEight(const uint8_t* s, uint8_t threshold)
{
    unsigned bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = (bits << 1) | (s[i * Step] >= threshold ? 1u : 0u);
    return static_cast<uint8_t>(bits);
}

// Packs `pixels` samples Step bytes apart from each source row.
template <int Step>
void PackRows(uint8_t* dst, const uint8_t* src, uint32_t lines, ptrdiff_t inStride, size_t pixels,
              uint32_t outBytes, uint8_t threshold, uint8_t background)
{
    const unsigned padBits = background >= threshold ? 1u : 0u;
    const size_t wholeBytes = std::min<size_t>(pixels / 8, outBytes);
    for (uint32_t row = 0; row < lines; ++row) {
        const uint8_t* s = src + static_cast<ptrdiff_t>(row) * inStride;
        uint8_t* d = dst + static_cast<size_t>(row) * outBytes;
        size_t k = 0;
#if defined(__SSE2__)
        if constexpr (Step == 1) {
            PackSixteens(s, d, wholeBytes / 2, threshold);
            k = wholeBytes / 2 * 2;
        }
#endif
        for (; k < wholeBytes; ++k)
            d[k] = PackEight<Step>(s + k * 8 * Step, threshold);
        size_t o = wholeBytes;
        if (o < outBytes) {
            // Room left means every whole group was packed: 0 to 7 pixels remain.
            const size_t left = pixels - wholeBytes * 8;
            unsigned bits = 0;
            for (size_t i = 0; i < 8; ++i) {
                const unsigned bit =
                    i < left ? (s[(wholeBytes * 8 + i) * Step] >= threshold ? 1u : 0u) : padBits;
                bits = (bits << 1) | bit;
            }
            d[o++] = static_cast<uint8_t>(bits);
        }
        std::fill(d + o, d + outBytes, background);
    }
}

}  // namespace

extern "C" {

int32_t Gray2BW(void* pDst, const void* pSrc, uint32_t ulLines, int32_t lInBytes,
                uint32_t ulOutBytes, uint8_t bThreshold, uint8_t bBackground)
{
    MDBG(1, "", "",
         "[%s:%d] %s In: length=%d, inbytes=%d, outbytes=%d, threshold=%d, BackgroundColor=%d\n",
         kUnit, __LINE__, "Gray2BW", static_cast<int>(ulLines), static_cast<int>(lInBytes),
         static_cast<int>(ulOutBytes), bThreshold, bBackground);
    const size_t pixels = lInBytes > 0 ? static_cast<size_t>(lInBytes) : 0;
    PackRows<1>(static_cast<uint8_t*>(pDst), static_cast<const uint8_t*>(pSrc), ulLines, lInBytes,
                pixels, ulOutBytes, bThreshold, bBackground);
    MDBG(1, "", "", "[%s:%d] %s Out: Success\n", kUnit, __LINE__, "Gray2BW");
    MDBG_IMG(pDst, static_cast<int32_t>(ulOutBytes * 8), static_cast<int32_t>(ulLines), LF_DUMP_BW,
             0, "dropbw_out.tif");
    return 0;
}

int32_t Color2BW(void* pDst, const void* pSrc, uint32_t ulLines, int32_t lInBytes,
                 uint32_t ulOutBytes, uint8_t bThreshold, uint8_t bBackground, uint8_t bFilter)
{
    MDBG(1, "", "",
         "[%s:%d] %s In: length=%d, inbytes=%d, outbytes=%d, threshold=%d, BackgroundColor=%d, "
         "filter=%d\n",
         kUnit, __LINE__, "Color2BW", static_cast<int>(ulLines), static_cast<int>(lInBytes),
         static_cast<int>(ulOutBytes), bThreshold, bBackground, bFilter);
    const int channel = bFilter == 2 ? 1 : bFilter == 3 ? 2 : 0;
    // A trailing partial pixel counts only when its channel byte lies in the
    // row; reading past it would leave the source block on the last row.
    const size_t pixels =
        lInBytes > channel ? (static_cast<size_t>(lInBytes) - channel + 2) / 3 : 0;
    PackRows<3>(static_cast<uint8_t*>(pDst), static_cast<const uint8_t*>(pSrc) + channel, ulLines,
                lInBytes, pixels, ulOutBytes, bThreshold, bBackground);
    MDBG(1, "", "", "[%s:%d] %s Out: Success\n", kUnit, __LINE__, "Color2BW");
    return 0;
}

int32_t Color2Gray(void* pDst, const void* pSrc, NIDATA* pNi)
{
    const uint8_t filter = pNi->OutImage.Gray.ColorFilter;
    const uint32_t lines = pNi->InImage.Line;
    const uint32_t pixels = pNi->InImage.Pixel;
    MDBG(1, "", "", "[%s:%d] %s In: filter=%d, lines=%d, pixels=%d\n", kUnit, __LINE__,
         "Color2Gray", filter, static_cast<int>(lines), static_cast<int>(pixels));
    if (pNi->InImage.BitsPerPixel == 8) {
        MDBG(1, "", "", "[%s:%d] %s Out: Success - 8 bit input so bypass\n", kUnit, __LINE__,
             "Color2Gray");
        return 0;
    }
    const auto* s = static_cast<const uint8_t*>(pSrc);
    auto* d = static_cast<uint8_t*>(pDst);
    const size_t count = static_cast<size_t>(lines) * pixels;
    if (filter == 0) {
        for (size_t i = 0; i < count; ++i, s += 3)
            d[i] = WeightedGray(s[0], s[1], s[2]);
    } else {
        const int channel = filter == 3 ? 2 : filter == 2 ? 1 : 0;
        for (size_t i = 0; i < count; ++i)
            d[i] = s[i * 3 + channel];
    }
    pNi->OutImage.ImageHeight = lines;
    pNi->OutImage.ImageWidth = pixels;
    MDBG(1, "", "", "[%s:%d] %s Out: Success\n", kUnit, __LINE__, "Color2Gray");
    return 0;
}

}  // extern "C"
