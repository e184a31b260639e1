// Helpers of the JPEG-domain crop tests: pages drawn as a document on the
// scanner's dark background, calls of the two entries, and sides built
// chunk by chunk the way the crop pipeline holds them.
#pragma once

#include <cstdint>
#include <vector>

#include "JpegOracle.h"
#include "lumenforge.h"
#include "TestPage.h"
#include "jpeg/JpgCropBox.h"
#include "jpeg/JpgCropRecords.h"

namespace croptest {

using Bytes = std::vector<uint8_t>;

// The scanner's background and the paper of the flat test documents.
constexpr uint8_t kBackground = 45;
constexpr uint8_t kPaper = 240;

// A flat page of kBackground with a kPaper document on it, 8 or 24 bits.
lftest::TestPage FlatDocumentPage(int bits, int width, int height, const LFRect& document, int dpi);
// The pixels of a test page as an oracle image (rows packed).
qtxtest::RawImage ToRawImage(const lftest::TestPage& page);

// Rows [first, first + count) of an image.
qtxtest::RawImage Slice(const qtxtest::RawImage& image, int first, int count);
// An image through our encoder at the crop's quality code, dpi in both
// directions; throws when the encoder fails.
Bytes Encode(const qtxtest::RawImage& image, int dpi = 200);

// A 3.5 x 4 inch page with a 2.5 x 3 inch document (and its content) in
// the middle, turned by angleDeg, on the scanner's dark background.
qtxtest::RawImage SmallScannerPage(int components, double dpi, double angleDeg);

// A raw output block of ImageWidth x ImageHeight packed rows as an image.
qtxtest::RawImage OutputImage(const NIDATA& ni, int components, const Bytes& pixels);
// Expects a JFIF output to decode cleanly (libjpeg) to the raw output's
// size, within 30 dB of it.
void ExpectJpegNearRaw(const Bytes& jpeg, const qtxtest::RawImage& raw);

// The whole page cut to a box.
qtxtest::RawImage Cut(const qtxtest::RawImage& page, const JpgCropBox& box);

// The document box of a page (raw rows, or a JFIF stream when jpeg is
// given) as the page entry finds it.
JpgCropBox PageBox(const qtxtest::RawImage& page, int dpi, const Bytes* jpeg = nullptr);

struct CropCall {
    int32_t msg = 0;
    int32_t status = 0;
    int32_t width = 0, height = 0, bytesPerLine = 0;
    uint32_t jfifSize = 0;
    Bytes output;  // raw rows or the JFIF stream
};

// JPGKWJpegCrop with cropping on a JFIF stream or on raw packed rows
// (jpeg empty), into a block the call allocates.
CropCall CropPage(const qtxtest::RawImage& page, const Bytes& jpeg, int dpi, bool jpegOut,
                  int32_t quality);

// The page through our own decoder, whole.
qtxtest::RawImage DecodeOwn(const Bytes& stream);

// A side holding the page's rows in chunks of the given heights: raw rows,
// or one JFIF stream per chunk encoded at the crop's quality code.
JPGCropSide MakeSide(const qtxtest::RawImage& page, const std::vector<int>& chunkLines, bool jpeg,
                     int dpi);
// Releases the side's chunks and clears it.
void FreeSide(JPGCropSide* side);

struct Strip {
    int32_t msg = 0, status = 0, rows = 0, width = 0, height = 0, bytesPerLine = 0;
    uint32_t jfifSize = 0;
    Bytes data;
};
// One JPGKWJpegCropStrip call into a block it allocates.
Strip NextStrip(JPGCropSide* side, bool crop, bool jpegOut, int32_t maxLines = 0);

}  // namespace croptest
