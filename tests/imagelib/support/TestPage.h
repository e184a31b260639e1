// The test page: how image tests build a page record and hold a page.
//
//   MakePageRecord()                       an empty record, Size set
//   MakePageRecord(bits, width, height)    the record of a source page
//   TestPage                               a record and its pixel block
//
// Pages live in blocks of the library's allocator and go back through
// FreeMemory, like the blocks the library hands out, so a call that takes
// over or grows a page's block is tested with the block it would see.
#pragma once

#include "frame/Geometry.h"
#include "frame/ImageView.h"

#include "lumenforge.h"

#include <cstdint>
#include <memory>

namespace lftest {

// A zero record with its Size, as a caller hands it over before filling it.
NIDATA MakePageRecord();

// The source page of a call: InImage with ScanMode and SamplePerPixel by
// depth (1: black-and-white, 8: gray, 24: colour), Pixel, Line, XRes and
// YRes, and BytesPerLine (the packed row when bytesPerLine is 0).
NIDATA MakePageRecord(uint8_t bits, uint32_t width, uint32_t height, uint16_t resolution = 200,
                      uint32_t bytesPerLine = 0);

struct FreeMemoryDeleter {
    void operator()(void* p) const { FreeMemory(p); }
};

// A block the library allocated, released with FreeMemory.
using LibraryBlock = std::unique_ptr<uint8_t, FreeMemoryDeleter>;

class TestPage {
public:
    // A page of BytesPerLine x Line bytes, every byte `fill`.
    explicit TestPage(const NIDATA& record, uint8_t fill = 255);
    TestPage(uint8_t bits, uint32_t width, uint32_t height, uint8_t fill = 255,
             uint16_t resolution = 200);

    uint8_t* data() const { return block_.get(); }
    uint64_t size() const { return size_; }
    LFImageView View() const { return LFViewOf(ni, data()); }

    // Every channel of the pixels in the region (8 and 24 bits); on a
    // one-bit page, the bits set for a non-zero value and cleared for 0.
    void Fill(const LFRect& region, uint8_t value);
    // The colour pixels in the region (24 bits), channels R, G, B.
    void FillColour(const LFRect& region, uint8_t r, uint8_t g, uint8_t b);

    NIDATA ni;

private:
    // Calls paint(row, x) for each pixel of the region inside the page.
    template <typename Paint>
    void ForEachPixel(const LFRect& region, Paint&& paint);

    LibraryBlock block_;
    uint64_t size_ = 0;
};

}  // namespace lftest
