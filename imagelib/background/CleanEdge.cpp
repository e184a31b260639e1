// CleanEdge - the edge clean-up: paints fixed margins of a 1-, 8- or
// 24-bit page with the background of its depth.
//
//   CleanEdge    the call (background/Background.h)
//
// The margins come from OutImage.Edge: Top and Bottom whole rows, Left and
// Right pixels at the two ends of every row between. A row is the whole
// BytesPerLine: the right band is counted back from its last byte, padding
// included. One-bit pages take BW.BackgroundColor for whole bytes and set
// (fill 255) or clear (any other fill) the bits of a partial byte; gray
// pages take Gray.BackgroundColor; colour pages repeat Color.Background
// R, G, B, in whole triples in the side bands.
//
// Margins larger than the page are limited to it: Top and Bottom to the
// rows, each side band to the row's bytes (colour: the whole triples that
// fit). The top band is written first, then the side bands row by row,
// then the bottom band.
#include "background/Background.h"

#include <algorithm>
#include <cstring>

namespace {

// The background of a page's depth.
struct EdgeFill {
    uint32_t bits = 0;
    uint8_t value = 0;  // 1- and 8-bit pages
    uint8_t rgb[3] = {};
};

EdgeFill FillOf(const NIDATA& ni)
{
    EdgeFill fill;
    fill.bits = ni.InImage.BitsPerPixel;
    const NIDATA_OUTIMAGE& out = ni.OutImage;
    if (fill.bits == 1)
        fill.value = out.BW.BackgroundColor;
    else if (fill.bits == 8)
        fill.value = out.Gray.BackgroundColor;
    fill.rgb[0] = out.Color.BackgroundColorR;
    fill.rgb[1] = out.Color.BackgroundColorG;
    fill.rgb[2] = out.Color.BackgroundColorB;
    return fill;
}

// n bytes of repeating R, G, B from p on.
void FillTriples(uint8_t* p, uint64_t n, const uint8_t rgb[3])
{
    for (uint64_t i = 0; i < n; ++i)
        p[i] = rgb[i % 3];
}

// Sets (fill 255) or clears the bits of mask in *p.
void PaintBits(uint8_t* p, uint8_t mask, uint8_t value)
{
    *p = static_cast<uint8_t>(value == 255 ? *p | mask : *p & ~mask);
}

void PaintRow(uint8_t* row, uint64_t stride, const EdgeFill& fill)
{
    if (fill.bits == 24)
        FillTriples(row, stride, fill.rgb);
    else
        std::memset(row, fill.value, stride);
}

// The first `pixels` pixels of a row between the bands.
void PaintLeft(uint8_t* row, uint64_t stride, uint64_t pixels, const EdgeFill& fill)
{
    if (fill.bits == 24) {
        FillTriples(row, 3 * std::min(pixels, stride / 3), fill.rgb);
    } else if (fill.bits == 8) {
        std::memset(row, fill.value, std::min(pixels, stride));
    } else {
        const uint64_t bytes = std::min(pixels / 8, stride);
        std::memset(row, fill.value, bytes);
        const unsigned bits = pixels % 8;
        if (bits != 0 && bytes < stride)
            PaintBits(row + bytes, static_cast<uint8_t>(0xFF00u >> bits), fill.value);
    }
}

// The last `pixels` pixels of a row between the bands.
void PaintRight(uint8_t* row, uint64_t stride, uint64_t pixels, const EdgeFill& fill)
{
    if (fill.bits == 24) {
        const uint64_t bytes = 3 * std::min(pixels, stride / 3);
        FillTriples(row + stride - bytes, bytes, fill.rgb);
    } else if (fill.bits == 8) {
        const uint64_t bytes = std::min(pixels, stride);
        std::memset(row + stride - bytes, fill.value, bytes);
    } else {
        const uint64_t bytes = std::min(pixels / 8, stride);
        std::memset(row + stride - bytes, fill.value, bytes);
        const unsigned bits = pixels % 8;
        if (bits != 0 && bytes < stride)
            PaintBits(row + stride - bytes - 1, static_cast<uint8_t>((1u << bits) - 1), fill.value);
    }
}

}  // namespace

LF_MSG CleanEdge(const void* pSrc, void* pDes, NIDATA* pNi, LF_STATUS* pStatus)
{
    if (pDes == nullptr) {
        if (pStatus != nullptr)
            *pStatus = SS_BADNIDATA;
        return ERR_LOWMEMORY;
    }
    const NIDATA_INIMAGE& in = pNi->InImage;
    const NIDATA_EDGE& edge = pNi->OutImage.Edge;
    const uint64_t stride = in.BytesPerLine;
    const uint64_t rows = in.Line;
    auto* page = static_cast<uint8_t*>(pDes);
    // The same block needs no copy, with margins or without.
    if (pSrc != pDes)
        std::memcpy(page, pSrc, rows * stride);

    const EdgeFill fill = FillOf(*pNi);
    if (fill.bits == 1 || fill.bits == 8 || fill.bits == 24) {
        const uint64_t top = std::min<uint64_t>(edge.Top, rows);
        const uint64_t bottom = rows - std::min<uint64_t>(edge.Bottom, rows);
        for (uint64_t y = 0; y < top; ++y)
            PaintRow(page + y * stride, stride, fill);
        for (uint64_t y = top; y < bottom; ++y) {
            PaintLeft(page + y * stride, stride, edge.Left, fill);
            PaintRight(page + y * stride, stride, edge.Right, fill);
        }
        for (uint64_t y = bottom; y < rows; ++y)
            PaintRow(page + y * stride, stride, fill);
    }

    pNi->OutImage.ImageWidth = in.Pixel;
    pNi->OutImage.ImageHeight = in.Line;
    if (fill.bits == 1)
        pNi->OutImage.BW.BytesPerLine = static_cast<uint16_t>(in.BytesPerLine);
    return ERR_SUCCESS;
}
