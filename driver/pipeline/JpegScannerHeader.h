// Bounded reading of the JPEG header a scanner puts in front of its data.
//
// The header is device data: every segment length is checked against the
// data and against kJpegScannerHeaderLimit, and nothing is read past the
// data. The reader never copies; it reports where things are.
#pragma once

#include <cstddef>
#include <cstdint>

// A scanner header (SOI up to the end of SOS) never exceeds this.
constexpr size_t kJpegScannerHeaderLimit = 1020;
// The end-of-image marker is looked for only in this many last bytes.
constexpr size_t kJpegEoiSearchWindow = 258;
// Room for the segments a header can have: each takes at least 4 bytes.
constexpr size_t kJpegScannerHeaderMaxSegments = kJpegScannerHeaderLimit / 4;

struct JpegByteSpan {
    size_t offset = 0;
    size_t length = 0;
};

struct JpegScannerHeader {
    // Segments to keep, in stream order (SOI, APP0, APP1 and COM dropped).
    JpegByteSpan kept[kJpegScannerHeaderMaxSegments];
    size_t keptCount = 0;

    bool hasSof0 = false;
    uint8_t sof0Precision = 0;
    uint8_t sof0Components = 0;
    uint8_t sof0FirstSampling = 0;  // H << 4 | V of the first component
    uint16_t sof0Width = 0;
    uint16_t sof0Height = 0;
    size_t sof0HeightOffset = 0;  // of the 16-bit height field, in the data

    bool hasDri = false;
    size_t driValueOffset = 0;  // of the 16-bit interval, in the data

    // Entropy-coded data after SOS, up to and including the EOI when the
    // EOI is found within the last kJpegEoiSearchWindow bytes, else up to
    // the end of the data.
    JpegByteSpan entropy;
};

// True when data starts with SOI followed by a marker (FF D8 FF).
bool JpegStartsWithHeader(const uint8_t* data, size_t size);

// Reads the header of data that starts FF D8 FF. False when a segment
// runs past the data or past the header limit, a length is below 2, an
// SOF0 is shorter than its component count says or gives no width, a DRI
// is shorter than 4 bytes, or no SOS is reached.
bool ParseJpegScannerHeader(const uint8_t* data, size_t size, JpegScannerHeader& header);
