// The scanner's JPEG compression: baseline, one interleaved scan, the
// standard Huffman tables, the quantisation tables the host sent (or the
// scanner's own), no restart markers. A page goes out either as its
// entropy-coded data only (up to and with the EOI marker) or as the whole
// stream with the scanner's own header.
#pragma once

#include "Bytes.h"
#include "PageImage.h"

#include <string>

namespace vscan {

constexpr size_t kQuantTableSize = 64;

struct JpegSettings {
    const uint8_t *luminance = nullptr;    // 64 values, natural order
    const uint8_t *chrominance = nullptr;  // 64 values, natural order
    int hSampling = 1;  // of the first colour component (2x2: 4:2:0, 2x1: 4:2:2)
    int vSampling = 1;
    bool ownHeader = false;
};

// Encodes rows [y0, y1) of the page as a stream of its own (height y1 - y0).
bool EncodeJpeg(const PageImage &page, uint32_t y0, uint32_t y1, const JpegSettings &settings, Bytes &out,
                std::string &error);

// Lengthens a stream that ends with EOI to size bytes with 0xFF fill bytes
// before the marker (a decoder skips them).
void PadJpeg(Bytes &stream, size_t size);

// The scanner's own tables: the standard luminance and chrominance tables
// scaled to quality (1-100), natural order, 128 bytes.
Bytes OwnQuantTables(int quality);

}  // namespace vscan
