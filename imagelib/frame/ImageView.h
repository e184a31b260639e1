// ImageView - an image as the library's helpers see it: a pointer, the
// size in pixels, the distance between rows and the depth. It owns
// nothing; the block stays the caller's.
//
//   LFImageView, LFConstImageView   the view, writable or read-only
//   LFViewOf(ni, data)              the view of a page described by NIDATA
//   LFRowStride                     the rows' distance: the one rule for a
//                                   caller's BytesPerLine
//   LFStrideFits, LFScanModeDepth,  the checks of a caller's page record
//   LFCheckPageRecord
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
// rowBytes a row: BytesPerLine, or the packed row when BytesPerLine is 0
// (a record that leaves it unset means rows without padding). A non-zero
// BytesPerLine below the packed row, or one that reads negative as the
// callers' int32_t, contradicts the record's own width: every call that
// reads a caller's page refuses it first (LFStrideFits, LFCheckPageRecord)
// and then steps by this, padded rows included.
inline uint64_t LFRowStride(uint64_t rowBytes, uint64_t bytesPerLine)
{
    return std::max(rowBytes, bytesPerLine);
}

// Whether rows of rowBytes can lie bytesPerLine apart: 0 (packed rows) or
// a positive distance of at least the row.
inline bool LFStrideFits(uint64_t rowBytes, int64_t bytesPerLine)
{
    return bytesPerLine == 0 ||
           (bytesPerLine > 0 && static_cast<uint64_t>(bytesPerLine) >= rowBytes);
}

// The depth the mode bits of a ScanMode name: 1 black and white, 8 grey,
// 24 colour; 0 for bits that name none of them alone (each call judges
// those modes itself).
inline uint32_t LFScanModeDepth(uint8_t scanMode)
{
    switch (scanMode & 7) {
    case 1:
        return 1;
    case 2:
        return 8;
    case 4:
        return 24;
    default:
        return 0;
    }
}

// What makes a caller's page record unreadable: rows that do not fit their
// stride, or a ScanMode naming another depth than BitsPerPixel.
enum class LFRecordFault : uint8_t { kNone, kStride, kDepth };

inline LFRecordFault LFCheckPageRecord(const NIDATA_INIMAGE& in)
{
    const uint32_t depth = LFScanModeDepth(in.ScanMode);
    if (depth != 0 && depth != in.BitsPerPixel)
        return LFRecordFault::kDepth;
    const uint64_t packed = (static_cast<uint64_t>(in.BitsPerPixel) * in.Pixel + 7) / 8;
    if (!LFStrideFits(packed, static_cast<int32_t>(in.BytesPerLine)))
        return LFRecordFault::kStride;
    return LFRecordFault::kNone;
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
LFBasicImageView<Byte> LFViewOf(const NIDATA_INIMAGE& in, Byte* pData)
{
    LFBasicImageView<Byte> view{pData, in.Pixel, in.Line, 0, in.BitsPerPixel};
    view.stride = LFRowStride(view.RowBytes(), in.BytesPerLine);
    return view;
}

template <typename Byte>
LFBasicImageView<Byte> LFViewOf(const NIDATA& ni, Byte* pData)
{
    return LFViewOf(ni.InImage, pData);
}

inline LFImageView LFViewOf(const NIDATA& ni, void* pData)
{
    return LFViewOf(ni, static_cast<uint8_t*>(pData));
}

inline LFConstImageView LFViewOf(const NIDATA& ni, const void* pData)
{
    return LFViewOf(ni, static_cast<const uint8_t*>(pData));
}
