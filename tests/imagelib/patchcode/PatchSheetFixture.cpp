/*
 * Wraps the module's patch-sheet creator and reader for tests. CreateSheet copies a made sheet
 * into a PageBytes that owns its bytes, and ReadStatus hands such a page back to the reader for
 * its status. The To/From helpers move a page between PageBytes and the test image types, keeping
 * or dropping row padding. DrawBarGroup and DrawReferenceSheet paint expected bar layouts from a
 * 4-bit pattern, which PatternOfType derives from a patch type.
 */
#include "PatchSheetFixture.h"

#include "patchcode/PatchCode.h"

#include <gtest/gtest.h>

#include <cstring>

namespace pcrtest {

namespace {

int Round(double value)
{
    // Rounds half up for the non-negative values used here: 200 / 16.0 = 12.5 gives 13.
    return static_cast<int>(value + 0.5);
}

}  // namespace

PageBytes CreateSheet(int32_t type, int bits, int width, int height, int xres, int yres)
{
    PageBytes page;
    void* block = nullptr;
    int32_t bytesPerLine = 0;
    LF_STATUS status = 1;
    const LF_MSG msg =
        pcrPatchCodeCreator(type, &block, &bytesPerLine, bits, width, height, xres, yres, &status);
    EXPECT_EQ(msg, 0);
    EXPECT_EQ(status, 0);
    // With no block the page stays default and empty.
    if (block == nullptr)
        return page;
    page.bits = bits;
    page.width = width;
    page.height = height;
    page.stride = bytesPerLine;
    const auto* p = static_cast<const uint8_t*>(block);
    // All stride * height bytes are kept, padding included, and the module's block is freed so the
    // page owns its copy.
    page.bytes.assign(p, p + static_cast<size_t>(bytesPerLine) * height);
    FreeMemory(block);
    return page;
}

qtxtest::RawImage ToRaw(const PageBytes& page)
{
    qtxtest::RawImage image;
    image.width = page.width;
    image.height = page.height;
    // 8 bits gives 1 component and 24 gives 3.
    image.components = page.bits / 8;
    const size_t row = static_cast<size_t>(page.width) * image.components;
    image.pixels.resize(row * page.height);
    // Only width * components bytes of each row are copied, dropping the stride padding: a
    // 700-wide 8-bit page in 768-byte rows gives 700-byte rows.
    for (int y = 0; y < page.height; ++y)
        std::memcpy(&image.pixels[y * row], &page.bytes[static_cast<size_t>(y) * page.stride], row);
    return image;
}

PageBytes FromRaw(const qtxtest::RawImage& image)
{
    PageBytes page;
    page.bits = 8 * image.components;
    page.width = image.width;
    page.height = image.height;
    // Raw rows are packed, so the stride is the row length.
    page.stride = image.width * image.components;
    page.bytes = image.pixels;
    return page;
}

qtxtest::Bitmap ToBitmap(const PageBytes& page)
{
    qtxtest::Bitmap bitmap;
    bitmap.width = page.width;
    bitmap.height = page.height;
    bitmap.bytesPerLine = page.stride;
    bitmap.bits = page.bytes;
    return bitmap;
}

PageBytes FromBitmap(const qtxtest::Bitmap& bitmap)
{
    PageBytes page;
    // Bitmaps are one bit per pixel; their stride and bytes are taken as they are.
    page.bits = 1;
    page.width = bitmap.width;
    page.height = bitmap.height;
    page.stride = bitmap.bytesPerLine;
    page.bytes = bitmap.bits;
    return page;
}

int32_t ReadStatus(const PageBytes& page, int xres, int yres)
{
    LF_STATUS status = 1;
    // Returns the type the reader reports in status; a non-zero message fails the calling test,
    // but the status is still returned.
    const LF_MSG msg = pcrPatchCodeReader(page.bytes.data(), page.bits, page.width, page.height,
                                          page.stride, xres, yres, &status);
    EXPECT_EQ(msg, 0);
    return status;
}

qtxtest::RawImage DrawBarGroup(int width, int height, int dpi, int pattern, int firstRow,
                               const std::vector<ColumnBand>& bands, int components,
                               const uint8_t (&colour)[3])
{
    qtxtest::RawImage image{width, height, components, {}};
    image.pixels.assign(static_cast<size_t>(width) * height * components, 255);
    // At 200 dpi: narrow Round(12.5) = 13 rows, wide Round(25.0) = 25, pitch Round(600 / 16.0) =
    // 38 rows from one bar's top to the next.
    const int narrow = Round(dpi / 16.0), wide = Round(dpi / 8.0), pitch = Round(dpi * 3 / 16.0);
    for (int bar = 0; bar < 4; ++bar) {
        // Bar 0 tests bit 3 of pattern and bar 3 tests bit 0, so pattern 12 (1100) draws wide,
        // wide, narrow, narrow.
        const bool isWide = (pattern & (8 >> bar)) != 0;
        const int top = firstRow + bar * pitch;
        // Rows past height and columns past width are clipped; each band fills columns from up to
        // but not including to, in colour on a white background.
        for (int y = top; y < top + (isWide ? wide : narrow) && y < height; ++y)
            for (const ColumnBand& band : bands)
                for (int x = band.from; x < band.to && x < width; ++x)
                    for (int c = 0; c < components; ++c)
                        image.pixels[(static_cast<size_t>(y) * width + x) * components + c] =
                            colour[c];
    }
    return image;
}

qtxtest::RawImage DrawReferenceSheet(int width, int height, int dpi, int pattern, int components)
{
    // At 200 dpi the margin is 120, and the first bar starts at 120 + 25 = 145.
    const int margin = Round(dpi * 0.6);
    const int firstRow = margin + Round(dpi / 8.0);
    qtxtest::RawImage image =
        DrawBarGroup(width, height, dpi, pattern, firstRow, {{margin, width - margin}}, components);
    // The bottom group: the top half turned over.
    const size_t row = static_cast<size_t>(width) * components;
    // Top rows are copied to the matching rows counted from the bottom. Writes start at height -
    // height/2, so no source row is overwritten, and for an odd height the middle row stays as
    // drawn.
    for (int y = 0; y < height / 2; ++y)
        std::memcpy(&image.pixels[(height - 1 - y) * row], &image.pixels[y * row], row);
    return image;
}

int PatternOfType(int32_t type)
{
    // Bars first to last, W wide and n narrow, for Patch 1 ... Patch 10.
    static const char* const kBars[10] = {"WWnn", "WnnW", "WnWn", "nWWn", "nWnW",
                                          "nnWW", "WWWn", "WWnW", "WnWW", "nWWW"};
    // type must lie between -1034 and -1025; -1025 gives k = 1, which is Patch 1.
    const int k = -1024 - type;
    int pattern = 0;
    // The first bar becomes the top bit: -1030 gives k = 6, "nnWW", pattern 0011 = 3.
    for (int bar = 0; bar < 4; ++bar)
        pattern = pattern * 2 + (kBars[k - 1][bar] == 'W');
    return pattern;
}

}  // namespace pcrtest
