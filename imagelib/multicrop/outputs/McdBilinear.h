// McdBilinear - the page sampled at frame positions in 11-bit fixed point,
// for the straightening producers.
//
// A = trunc(2048 cos t) and C = trunc(2048 sin t); frame position (x', y')
// lies on the page at X = x' A - y' C, Y = x' C + y' A (1/2048 pixels).
// Along a frame row X grows by A and Y by C. The position has a
// neighbourhood when X, Y >= 0 and its whole parts H = X >> 11,
// I = Y >> 11 are at most xsize - 2 and ysize - 2; then each byte is the
// blend of the four pixels from (H, I) weighted by the fractions, in 1/2048
// each way, shifted down by 22 (a row fraction of 0 reads row I only).
// Positions stay within 32 bits for pages up to 32768 pixels a side.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

constexpr int32_t kMcdFixedShift = 11;
constexpr int32_t kMcdFixedOne = 1 << kMcdFixedShift;

class McdBilinearPage {
public:
    McdBilinearPage(const uint8_t* page, int32_t xsize, int32_t ysize, int32_t n, double theta)
        : page_(page), xsize_(xsize), ysize_(ysize), n_(n),
          a_(static_cast<int32_t>(kMcdFixedOne * std::cos(theta))),
          c_(static_cast<int32_t>(kMcdFixedOne * std::sin(theta)))
    {}

    int32_t A() const { return a_; }
    int32_t C() const { return c_; }

    // Blends the n bytes at (X, Y) into out; false, with out untouched,
    // where the position has no neighbourhood on the page.
    bool Sample(int32_t X, int32_t Y, uint8_t* out) const
    {
        if (X < 0 || Y < 0)
            return false;
        const int32_t h = X >> kMcdFixedShift, i = Y >> kMcdFixedShift;
        if (h > xsize_ - 2 || i > ysize_ - 2)
            return false;
        const int32_t fx = X - kMcdFixedOne * h, fy = Y - kMcdFixedOne * i;
        const size_t stride = static_cast<size_t>(xsize_) * n_;
        const uint8_t* p0 = page_ + static_cast<size_t>(i) * stride + static_cast<size_t>(h) * n_;
        const int32_t w00 = (kMcdFixedOne - fx) * (kMcdFixedOne - fy);
        const int32_t w10 = fx * (kMcdFixedOne - fy);
        for (int32_t b = 0; b < n_; ++b) {
            int32_t v = p0[b] * w00 + p0[n_ + b] * w10;
            if (fy != 0) {
                const uint8_t* p1 = p0 + stride;
                v += p1[b] * ((kMcdFixedOne - fx) * fy) + p1[n_ + b] * (fx * fy);
            }
            out[b] = static_cast<uint8_t>(v >> (2 * kMcdFixedShift));
        }
        return true;
    }

private:
    const uint8_t* page_;
    int32_t xsize_, ysize_, n_;
    int32_t a_, c_;
};
