// ImageView - an image as the library's helpers see it: a pointer, the
// size in pixels, the distance between rows and the depth. It owns
// nothing; the block stays the caller's.
//
//   LFImageView, LFConstImageView   the view, writable or read-only
//   LFViewOf(ni, data)              the view of a page described by NIDATA
//   LFRowStride                     the rows' distance: the one rule for a
//                                   caller's BytesPerLine
//   LFSourceBytesPerLine            that distance as the modules' int32_t
//   LFClampToInt32                  a size as an int32_t argument
//
// Rows run top to bottom. One-bit rows pack pixels most significant bit
// first; 24-bit pixels are R, G, B.
#pragma once

#include "lumenforge.h"

#include <algorithm>
#include <cstdint>
#include <limits>

template <typename Byte>
struct LFBasicImageView {
    Byte* data = nullptr;
    uint32_t width = 0;   // pixels a row
    uint32_t height = 0;  // rows
    uint64_t stride = 0;  // bytes from the start of one row to the next
    uint32_t bitsPerPixel = 0;

    // Bytes the pixels of one row take, without padding.
    uint64_t RowBytes() const { return (uint64_t{bitsPerPixel} * width + 7) / 8; }
    bool Tight() const { return stride == RowBytes(); }
    // The block the view covers, padding of the last row included.
    uint64_t Bytes() const { return stride * height; }
    Byte* Row(uint32_t y) const { return data + y * stride; }

    operator LFBasicImageView<const uint8_t>() const
    {
        return {data, width, height, stride, bitsPerPixel};
    }
};

using LFImageView = LFBasicImageView<uint8_t>;
using LFConstImageView = LFBasicImageView<const uint8_t>;

// The distance between the rows of a caller's page whose pixels take
// rowBytes a row: BytesPerLine, or the packed row when BytesPerLine is 0 or
// shorter than the pixels (a record that leaves it unset means rows
// without padding). Every reader of a caller's page steps by this.
inline uint64_t LFRowStride(uint64_t rowBytes, uint64_t bytesPerLine)
{
    return std::max(rowBytes, bytesPerLine);
}

// A 32-bit size or count as the modules' int32_t arguments take it; larger
// values stop at INT32_MAX, which the modules refuse as a bad geometry.
inline int32_t LFClampToInt32(uint64_t value)
{
    return static_cast<int32_t>(std::min<uint64_t>(value, std::numeric_limits<int32_t>::max()));
}

// The source's line length as the modules take it: LFRowStride of the
// packed row at InImage.BitsPerPixel and InImage.BytesPerLine.
inline int32_t LFSourceBytesPerLine(const NIDATA_INIMAGE& in)
{
    const uint64_t packed = (static_cast<uint64_t>(in.BitsPerPixel) * in.Pixel + 7) / 8;
    return LFClampToInt32(LFRowStride(packed, in.BytesPerLine));
}

// The source page of a call: InImage.Pixel x InImage.Line at
// InImage.BitsPerPixel, rows LFRowStride apart.
template <typename Byte>
LFBasicImageView<Byte> LFViewOf(const NIDATA& ni, Byte* pData)
{
    const NIDATA_INIMAGE& in = ni.InImage;
    LFBasicImageView<Byte> view{pData, in.Pixel, in.Line, 0, in.BitsPerPixel};
    view.stride = LFRowStride(view.RowBytes(), in.BytesPerLine);
    return view;
}

inline LFImageView LFViewOf(const NIDATA& ni, void* pData)
{
    return LFViewOf(ni, static_cast<uint8_t*>(pData));
}

inline LFConstImageView LFViewOf(const NIDATA& ni, const void* pData)
{
    return LFViewOf(ni, static_cast<const uint8_t*>(pData));
}
