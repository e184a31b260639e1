// The test page: record maker and page holder.
#include "TestPage.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace lftest {

// Zeroing the whole record first leaves every field not set later at 0.
NIDATA MakePageRecord()
{
    NIDATA ni;
    std::memset(&ni, 0, sizeof ni);
    ni.Size = sizeof ni;
    return ni;
}

NIDATA MakePageRecord(uint8_t bits, uint32_t width, uint32_t height, uint16_t resolution,
                      uint32_t bytesPerLine)
{
    NIDATA ni = MakePageRecord();
    NIDATA_INIMAGE& in = ni.InImage;
    // A depth of 1 maps to ScanMode 1 and 24 maps to 4; every other depth, 8 included, maps to 2.
    // Only 24 bits gets three samples per pixel.
    in.ScanMode = bits == 1 ? 1 : bits == 24 ? 4 : 2;
    in.BitsPerPixel = bits;
    in.SamplePerPixel = bits == 24 ? 3 : 1;
    in.Pixel = width;
    in.Line = height;
    in.XRes = in.YRes = resolution;
    // Rounds partial bytes up: 10 one-bit pixels need (10+7)/8 = 2 bytes, and 5 pixels at 24 bits
    // need 15.
    const uint64_t packed = (uint64_t{bits} * width + 7) / 8;
    in.BytesPerLine = bytesPerLine != 0 ? bytesPerLine : static_cast<uint32_t>(packed);
    return ni;
}

TestPage::TestPage(const NIDATA& record, uint8_t fill) : ni(record)
{
    // A view with no data is built only to get the block size from the record.
    const LFImageView view = LFViewOf(ni, static_cast<void*>(nullptr));
    size_ = view.Bytes();
    // At least one byte, so an empty page still has a block.
    void* block =
        size_ < UINT32_MAX
            ? AllocateMemory(nullptr, static_cast<uint32_t>(std::max<uint64_t>(size_, 1)), 0)
            : nullptr;
    // A size of UINT32_MAX or more, or an allocator that returns null, both throw bad_alloc.
    if (block == nullptr)
        throw std::bad_alloc();
    block_.reset(static_cast<uint8_t*>(block));
    std::memset(block, fill, size_);
}

TestPage::TestPage(uint8_t bits, uint32_t width, uint32_t height, uint8_t fill, uint16_t resolution)
    : TestPage(MakePageRecord(bits, width, height, resolution), fill)
{}

template <typename Paint>
void TestPage::ForEachPixel(const LFRect& region, Paint&& paint)
{
    const LFImageView view = View();
    // Clamps the region to the page. For example, left -3 becomes 0 and right 1000 on a 640-wide
    // page becomes 640. When left is not below right, or top is not below bottom, nothing is
    // painted.
    const int32_t left = std::max(region.left, 0), top = std::max(region.top, 0);
    const int32_t right = static_cast<int32_t>(std::min<int64_t>(region.right, view.width));
    const int32_t bottom = static_cast<int32_t>(std::min<int64_t>(region.bottom, view.height));
    for (int32_t y = top; y < bottom; ++y) {
        uint8_t* row = view.Row(static_cast<uint32_t>(y));
        for (int32_t x = left; x < right; ++x)
            paint(row, static_cast<size_t>(x));
    }
}

void TestPage::Fill(const LFRect& region, uint8_t value)
{
    const uint32_t bits = ni.InImage.BitsPerPixel;
    const size_t bytes = bits / 8;
    ForEachPixel(region, [&](uint8_t* row, size_t x) {
        if (bits == 1) {
            // Pixels are packed most significant bit first, so x = 10 is bit 0x20 of byte 1.
            const auto bit = static_cast<uint8_t>(0x80u >> (x & 7));
            row[x >> 3] = static_cast<uint8_t>(value != 0 ? row[x >> 3] | bit : row[x >> 3] & ~bit);
        } else {
            // bits/8 gives 1 byte per pixel at 8 bits and 3 at 24.
            std::memset(row + x * bytes, value, bytes);
        }
    });
}

void TestPage::FillColour(const LFRect& region, uint8_t r, uint8_t g, uint8_t b)
{
    ForEachPixel(region, [&](uint8_t* row, size_t x) {
        // The page depth is not checked; the three-byte stride is correct only for 24-bit pages.
        row[3 * x] = r;
        row[3 * x + 1] = g;
        row[3 * x + 2] = b;
    });
}

}  // namespace lftest
