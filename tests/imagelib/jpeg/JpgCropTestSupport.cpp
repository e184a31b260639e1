/*
 * Builds the inputs and calls of the JPEG-domain crop tests. Pages are drawn flat or scanner-like,
 * packed into oracle images, encoded at the crop's quality code, and cut or sliced into expected
 * results. They are then passed to the page entry JPGKWJpegCrop, to the box search and to the
 * strip entry JPGKWJpegCropStrip. Each wrapper that gets a block allocated by the library copies
 * it into a Bytes vector and frees it with FreeMemory at once, so tests hold only their own
 * copies. MakeSide allocates a chunk list that FreeSide must later release.
 */
#include "JpgCropTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "JpgTestSupport.h"
#include "ScannerPage.h"
#include "interface/jpegcrop/JpgCropChain.h"
#include "jpeg/JpgCropRows.h"
#include "jpeg/JpgDomainCrop.h"
#include "jpeg/JpgEncoderFront.h"
#include "jpeg/JpgQualityCode.h"

namespace croptest {

lftest::TestPage FlatDocumentPage(int bits, int width, int height, const LFRect& document, int dpi)
{
    lftest::TestPage page(static_cast<uint8_t>(bits), static_cast<uint32_t>(width),
                          static_cast<uint32_t>(height), kBackground, static_cast<uint16_t>(dpi));
    // Only the document rectangle is overwritten; the rest of the page keeps the kBackground value
    // passed to the constructor.
    page.Fill(document, kPaper);
    return page;
}

// The test page's rows lie BytesPerLine apart, which can exceed width times components, so rows
// are copied one by one into a packed image.
qtxtest::RawImage ToRawImage(const lftest::TestPage& page)
{
    qtxtest::RawImage image;
    image.width = static_cast<int>(page.ni.InImage.Pixel);
    image.height = static_cast<int>(page.ni.InImage.Line);
    image.components = page.ni.InImage.BitsPerPixel / 8;
    const size_t row = static_cast<size_t>(image.width) * image.components;
    image.pixels.resize(row * image.height);
    for (int y = 0; y < image.height; ++y)
        std::memcpy(image.pixels.data() + row * y,
                    page.data() + static_cast<size_t>(page.ni.InImage.BytesPerLine) * y, row);
    return image;
}

// The caller must keep first + count within the image's height; for example, Slice(image, 16, 32)
// gives rows 16 to 47.
qtxtest::RawImage Slice(const qtxtest::RawImage& image, int first, int count)
{
    qtxtest::RawImage out = image;
    const size_t row = static_cast<size_t>(image.width) * image.components;
    out.height = count;
    out.pixels.assign(image.pixels.begin() + static_cast<ptrdiff_t>(row * first),
                      image.pixels.begin() + static_cast<ptrdiff_t>(row * (first + count)));
    return out;
}

Bytes Encode(const qtxtest::RawImage& image, int dpi)
{
    uint8_t* out = nullptr;
    uint32_t size = 0;
    LF_STATUS status = 0;
    // The input rows are packed (stride width times components). A failure throws, so no test goes
    // on with an empty stream.
    if (jpgEncoder(image.pixels.data(), &out, kJpgCropQualityCode, 8 * image.components,
                   image.width, image.height, image.width * image.components, dpi, dpi, &size,
                   &status) != ERR_SUCCESS)
        throw std::runtime_error("encoding failed");
    // The library's block is copied, then freed at once.
    Bytes stream(out, out + size);
    FreeMemory(out);
    return stream;
}

qtxtest::RawImage SmallScannerPage(int components, double dpi, double angleDeg)
{
    qtxtest::ScannerPageSpec spec;
    spec.xDpi = spec.yDpi = dpi;
    spec.components = components;
    spec.pageWidthInch = 3.5;
    spec.pageHeightInch = 4.0;
    spec.docWidthInch = 2.5;
    spec.docHeightInch = 3.0;
    // Centre (1.75, 2.0) is the middle of the 3.5 x 4 inch page, leaving half an inch of
    // background on each side of the unturned document.
    spec.docCentreXInch = 1.75;
    spec.docCentreYInch = 2.0;
    spec.angleDeg = angleDeg;
    spec.backgroundLevel = qtxtest::background_level::kDark;
    return qtxtest::MakeScannerPage(spec).image;
}

qtxtest::RawImage OutputImage(const NIDATA& ni, int components, const Bytes& pixels)
{
    qtxtest::RawImage image;
    image.width = static_cast<int>(ni.OutImage.ImageWidth);
    image.height = static_cast<int>(ni.OutImage.ImageHeight);
    image.components = components;
    image.pixels = pixels;
    return image;
}

// A failed ASSERT_TRUE returns from this helper only, so the size and PSNR checks are skipped but
// the calling test continues.
void ExpectJpegNearRaw(const Bytes& jpeg, const qtxtest::RawImage& raw)
{
    const qtxtest::JpegDecodeResult d = qtxtest::DecodeJpeg(jpeg);
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.warnings, 0);
    EXPECT_EQ(d.image.width, raw.width);
    EXPECT_EQ(d.image.height, raw.height);
    EXPECT_GE(qtxtest::Psnr(d.image, raw), 30.0);
}

// Right and bottom are exclusive: left 10, right 110 gives 100 columns. The source offset assumes
// the page's rows are packed.
qtxtest::RawImage Cut(const qtxtest::RawImage& page, const JpgCropBox& box)
{
    qtxtest::RawImage out;
    out.width = box.right - box.left;
    out.height = box.bottom - box.top;
    out.components = page.components;
    const size_t row = static_cast<size_t>(out.width) * out.components;
    out.pixels.resize(row * out.height);
    for (int y = 0; y < out.height; ++y)
        std::memcpy(out.pixels.data() + row * y,
                    page.pixels.data() +
                        (static_cast<size_t>(box.top + y) * page.width + box.left) *
                            page.components,
                    row);
    return out;
}

JpgCropBox PageBox(const qtxtest::RawImage& page, int dpi, const Bytes* jpeg)
{
    const int32_t stride = page.width * page.components;
    JpgCropRows rows = jpeg != nullptr
                           ? JpgCropRows(jpeg->data(), jpeg->size(), page.height, true, page.width,
                                         page.components, stride)
                           : JpgCropRows(page.pixels.data(), page.pixels.size(), page.height, false,
                                         page.width, page.components, stride);
    // Only the JPEG road reserves a decoded-row buffer before the search; a failure to reserve
    // throws.
    if (jpeg != nullptr && !rows.ReserveDecoded(2 * (kJpgCropStripRows + 16)))
        throw std::runtime_error("no strip buffer");
    // All -1 until jpgFindDocumentBox writes it.
    JpgCropBox box{-1, -1, -1, -1};
    const JpgFrontResult r =
        jpgFindDocumentBox(rows, JpgCropEntry::Page, page.width, page.height, page.components, dpi,
                           dpi, kJpgCropPageBackgroundInches, &box);
    if (r.msg != ERR_SUCCESS)
        throw std::runtime_error("box search failed");
    return box;
}

CropCall CropPage(const qtxtest::RawImage& page, const Bytes& jpeg, int dpi, bool jpegOut,
                  int32_t quality)
{
    CropCall c;
    uint8_t* out = nullptr;
    // An empty jpeg selects raw rows, and jpeg.size() then passes 0 as the stream size.
    const bool jpegIn = !jpeg.empty();
    const uint8_t* src = jpegIn ? jpeg.data() : page.pixels.data();
    c.msg =
        JPGKWJpegCrop(1, 1, jpegIn, src, static_cast<uint32_t>(jpeg.size()), 8 * page.components,
                      page.width, page.height, page.width * page.components, dpi, dpi, jpegOut,
                      quality, &out, &c.jfifSize, &c.width, &c.height, &c.bytesPerLine, &c.status);
    if (out != nullptr) {
        // A JFIF output is jfifSize bytes; a raw output is bytesPerLine times height.
        const size_t size = jpegOut ? c.jfifSize : static_cast<size_t>(c.bytesPerLine) * c.height;
        c.output.assign(out, out + size);
        FreeMemory(out);
    }
    return c;
}

qtxtest::RawImage DecodeOwn(const Bytes& stream)
{
    const jpgtest::Decoded d = jpgtest::DecodeWhole(stream);
    if (d.msg != 0)
        throw std::runtime_error("own decoder failed");
    qtxtest::RawImage image;
    image.width = d.width;
    image.height = d.height;
    // 24 bits per pixel gives 3 components.
    image.components = d.bits / 8;
    image.pixels = d.pixels;
    return image;
}

JPGCropSide MakeSide(const qtxtest::RawImage& page, const std::vector<int>& chunkLines, bool jpeg,
                     int dpi)
{
    JPGCropSide side{};
    side.nIsJpeg = jpeg;
    side.nChannels = page.components;
    side.nDepth = 8;
    side.nResolutionX = side.nResolutionY = dpi;
    side.nImageWidth = page.width;
    side.nImageWidthStep = page.width * page.components;
    // link always points at the pointer the next node must be stored in, so the first node goes
    // into pFirst without a special case.
    JPGCropNode** link = &side.pFirst;
    int first = 0;
    for (const int lines : chunkLines) {
        // Zero-filled, so each node's pNext stays null until the next chunk is linked.
        auto* node = static_cast<JPGCropNode*>(
            AllocateMemory(nullptr, sizeof(JPGCropNode), LF_ALLOC_ZEROFILL));
        const uint8_t* rows =
            page.pixels.data() + static_cast<size_t>(first) * side.nImageWidthStep;
        // For a JPEG chunk, the encoder overwrites size with the length of its JFIF stream; for a
        // raw chunk it stays the row count times the stride.
        uint32_t size = static_cast<uint32_t>(lines) * side.nImageWidthStep;
        if (jpeg) {
            LF_STATUS status = 0;
            if (jpgEncoder(rows, &node->pMemory, kJpgCropQualityCode, 8 * page.components,
                           page.width, lines, side.nImageWidthStep, dpi, dpi, &size,
                           &status) != ERR_SUCCESS)
                throw std::runtime_error("chunk encoding failed");
        } else {
            node->pMemory = static_cast<uint8_t*>(AllocateMemory(nullptr, size, 0));
            std::memcpy(node->pMemory, rows, size);
        }
        node->nMemorySize = node->nImageSize = static_cast<int32_t>(size);
        // Each chunk is one strip of its own height.
        node->nLines = node->nStripHeight = lines;
        node->nStripCount = 1;
        *link = node;
        link = &node->pNext;
        first += lines;
        ++side.nImageStripNum;
    }
    // The side's height is the sum of the chunk heights: chunks {16, 16, 8} give three nodes and
    // 40 lines, and the second node starts at row 16.
    side.nImageHeight = first;
    return side;
}

void FreeSide(JPGCropSide* side)
{
    jpgFreeChunks(side->pFirst);
    *side = JPGCropSide{};
}

Strip NextStrip(JPGCropSide* side, bool crop, bool jpegOut, int32_t maxLines)
{
    Strip s;
    uint8_t* out = nullptr;
    s.msg = JPGKWJpegCropStrip(1, crop, side->nIsJpeg, side, jpegOut, maxLines, kJpgCropQualityCode,
                               &out, &s.jfifSize, &s.rows, &s.width, &s.height, &s.bytesPerLine,
                               &s.status);
    if (out != nullptr) {
        // A raw strip's size uses the rows it returned, not the page height.
        const size_t size = jpegOut ? s.jfifSize : static_cast<size_t>(s.bytesPerLine) * s.rows;
        s.data.assign(out, out + size);
        FreeMemory(out);
    }
    return s;
}

}  // namespace croptest
