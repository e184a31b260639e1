// Scaling - LFScaling, the library's resampler of 8-, 24- and 32-bit images.
//
//   LFScaling(src, srcWidth, srcHeight, srcStride, &des, desWidth, desHeight,
//             desStride, bits, type)
//       type 1 nearest by truncation, 2 nearest by rounding, 3 bilinear in
//       2048ths; any other type allocates the destination when asked and
//       writes no pixel.
//
// Rows of srcStride / desStride bytes start with width pixels of bits / 8
// bytes, channels interleaved. An empty *ppDes gets a zero-filled
// AllocateMemory block of desStride x desHeight bytes that the caller
// releases with FreeMemory; a caller's block must hold that many bytes.
//
// Results: 0; SS_BADSCANMODE for bits other than 8, 24 and 32;
// SS_ILLEGALINPUTBUFFER for a missing pSrc or ppDes; SS_ILLEGALDATA for a
// size of 0 or below or a stride shorter than its row (all three before
// anything is allocated); SS_LOWMEMORY when the destination or the column
// table cannot be allocated (a destination this call allocated is then
// released and *ppDes emptied).
#pragma once

#include <cstdint>

// Resampling types.
enum : int32_t {
    LF_SCALE_TRUNCATE = 1,
    LF_SCALE_ROUND = 2,
    LF_SCALE_BILINEAR = 3,
};

// Bilinear weights are 2048ths: two weights of a pair add up to this.
constexpr uint32_t kScalingWeightBits = 11;
constexpr uint32_t kScalingWeightOne = 1u << kScalingWeightBits;

extern "C" {

int32_t LFScaling(const void* pSrc, int32_t lSrcWidth, int32_t lSrcHeight, int32_t lSrcStride,
                  void** ppDes, int32_t lDesWidth, int32_t lDesHeight, int32_t lDesStride,
                  int32_t lBits, int32_t lType);

}  // extern "C"
