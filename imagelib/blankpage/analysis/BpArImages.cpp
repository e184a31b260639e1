// The toolbox's output images: edge and flat-area maps, the reduction,
// masks and combinations, the smoothing, the text-layout counts and
// shears, and the numbered dump.
#include "blankpage/analysis/BpArAnalysis.h"

#include "frame/ZTresources.h"
#include "frame/debug.h"
#include "frame/tiff.h"

#include "lumenforge.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Numbers the dumps; fetch_add hands each call of ARClassifyOutputImgD its own number, so two
// callers never write the same file name.
std::atomic<int32_t> siCount{0};

namespace {

uint64_t PixelCount(int32_t width, int32_t height)
{
    // Zero when either side is zero or negative, so the loops and allocations below then see an
    // empty image; the product is taken in 64 bits, so 65536 x 65536 does not overflow.
    return width > 0 && height > 0 ? uint64_t(width) * uint64_t(height) : 0;
}

// A new block of bytes filled with fill, recorded under the caller's key;
// NULL when it cannot be had.
uint8_t* NewBlock(uint64_t bytes, uint8_t fill, const void* key, int line)
{
    // The allocator takes an int size, so a larger request is refused rather than cut short.
    if (bytes > INT_MAX)
        return nullptr;
    // An empty image still gets a one-byte block, so the allocator is never asked for zero bytes.
    const int size = bytes == 0 ? 1 : int(bytes);
    char* block = ZTAllocateMemoryWithFunctionInfo(nullptr, size, LF_ALLOC_ZEROFILL, key, line,
                                                   kBpArAnalysisUnit);
    // A fill of 0 relies on the LF_ALLOC_ZEROFILL request; only other fills need the memset.
    if (block != nullptr && fill != 0)
        std::memset(block, fill, size_t(size));
    return reinterpret_cast<uint8_t*>(block);
}

// The output image: the caller's, or a new one of bytes filled with fill.
// kBpArOk, kBpArBadArgument for a NULL address, kBpArNoMemory.
int32_t ObtainOutput(uint8_t** output, uint64_t bytes, uint8_t fill, const void* key, int line)
{
    if (output == nullptr)
        return kBpArBadArgument;
    // A block the caller passes in is used as it stands and is not filled, so pixels the caller's
    // routine never writes keep their old bytes.
    if (*output == nullptr) {
        *output = NewBlock(bytes, fill, key, line);
        if (*output == nullptr)
            return kBpArNoMemory;
    }
    return kBpArOk;
}

// An output starting all 255 that receives every pixel off the frame for
// which keep(pixel, its eight neighbours) holds; those pixels are counted.
template <typename Keep>
int32_t KeptPixelsImage(const uint8_t* image, int32_t width, int32_t height, uint8_t** output,
                        int32_t* histogram, const void* key, int line, Keep keep)
{
    const int32_t got = ObtainOutput(output, PixelCount(width, height), 255, key, line);
    if (got != kBpArOk)
        return got;
    const int64_t w = width;
    // The frame rows and columns are never tested, and an image under 3 pixels in either direction
    // is left untouched.
    for (int64_t y = 1; y + 1 < height; ++y)
        for (int64_t x = 1; x + 1 < w; ++x) {
            const uint8_t* p = image + y * w + x;
            const uint8_t around[8] = {p[-w - 1], p[-w],    p[-w + 1], p[-1],
                                       p[1],      p[w - 1], p[w],      p[w + 1]};
            if (keep(*p, around)) {
                (*output)[y * w + x] = *p;
                // Counts are added to whatever the histogram already holds, indexed by level, so
                // it needs 256 entries.
                ++histogram[*p];
            }
        }
    return kBpArOk;
}

bool HasNeighbourAt(const uint8_t* p, int64_t w, uint8_t level)
{
    return p[-w - 1] == level || p[-w] == level || p[-w + 1] == level || p[-1] == level ||
           p[1] == level || p[w - 1] == level || p[w] == level || p[w + 1] == level;
}

bool WithinSixteen(uint8_t v, uint8_t level)
{
    const int d = std::abs(v - level);
    // A pixel already at the level does not match, so smoothing does not count it as a change; for
    // level 100, 116 matches and 117 does not.
    return d >= 1 && d <= 16;
}

}  // namespace

int32_t ARGetEdgeHistogramAndImg(const uint8_t* image, int32_t width, int32_t height,
                                 uint8_t** output, int32_t* histogram, const void* key)
{
    return KeptPixelsImage(image, width, height, output, histogram, key, __LINE__,
                           [](uint8_t v, const uint8_t* around) {
                               // For example, 200 beside a 176 differs by 24 and is kept as an
                               // edge pixel.
                               return std::any_of(around, around + 8,
                                                  [v](uint8_t n) { return std::abs(v - n) > 23; });
                           });
}

int32_t ARGetMassHistogramAndImg(const uint8_t* image, int32_t width, int32_t height,
                                 uint8_t** output, int32_t* histogram, const void* key)
{
    return KeptPixelsImage(image, width, height, output, histogram, key, __LINE__,
                           [](uint8_t v, const uint8_t* around) {
                               // Kept only where all eight neighbours have exactly the pixel's
                               // level.
                               return std::all_of(around, around + 8,
                                                  [v](uint8_t n) { return n == v; });
                           });
}

int32_t ARScaledDownViaKeepingMostValuedLevel(const uint8_t* image, int32_t width, int32_t height,
                                              uint8_t** output, int32_t* outWidth,
                                              int32_t* outHeight, const void* key)
{
    // Partial blocks are dropped: a 100 x 60 image gives 12 x 7, leaving the last 4 columns and 4
    // rows unread.
    const int32_t ow = std::max(width, 0) / 8, oh = std::max(height, 0) / 8;
    const int32_t got = ObtainOutput(output, PixelCount(ow, oh), 0, key, __LINE__);
    if (got != kBpArOk)
        return got;
    *outWidth = ow;
    *outHeight = oh;
    for (int32_t by = 0; by < oh; ++by)
        for (int32_t bx = 0; bx < ow; ++bx) {
            // Each of the 32 bins covers 8 levels, so a pixel of 75 falls in bin 9.
            int32_t bins[32] = {};
            for (int32_t y = 0; y < 8; ++y) {
                const uint8_t* row =
                    image + (uint64_t(by) * 8 + uint64_t(y)) * uint64_t(width) + uint64_t(bx) * 8;
                for (int32_t x = 0; x < 8; ++x)
                    ++bins[row[x] / 8];
            }
            int32_t best = 0;
            // On a tie the later bin wins, except bin 1: with 32 pixels in bin 0 and 32 in bin 1,
            // bin 0 stays; with 32 in bin 0 and 32 in bin 31, the result is 31 * 8 = 248.
            for (int32_t b = 1; b < 32; ++b)
                if (bins[b] > bins[best] || (bins[b] == bins[best] && b != 1))
                    best = b;
            (*output)[uint64_t(by) * uint64_t(ow) + uint64_t(bx)] = uint8_t(best * 8);
        }
    return kBpArOk;
}

int32_t ARStripLowBitsGrayLevel(const uint8_t* image, int32_t width, int32_t height,
                                uint8_t** output, int32_t n, const void* key)
{
    const uint64_t pixels = PixelCount(width, height);
    const int32_t got = ObtainOutput(output, pixels, 0, key, __LINE__);
    if (got != kBpArOk)
        return got;
    // n is clamped to 0..8: n = 3 gives 0xF8, 200 becomes 200; n = 0 keeps every bit; n = 8 shifts
    // every bit out, so each pixel becomes 0.
    const uint8_t mask = uint8_t(0xFFu << std::clamp(n, 0, 8));
    for (uint64_t i = 0; i < pixels; ++i)
        (*output)[i] = image[i] & mask;
    return kBpArOk;
}

int32_t ARGetNewImageByMask100dpiImgWithEdge(const uint8_t* image, const uint8_t* mask,
                                             uint8_t** output, int32_t width, int32_t height,
                                             const void* key)
{
    const uint64_t pixels = PixelCount(width, height);
    const int32_t got = ObtainOutput(output, pixels, 255, key, __LINE__);
    if (got != kBpArOk)
        return got;
    // Only pixels whose mask byte is exactly 255 are copied; in a new output the rest stay 255.
    for (uint64_t i = 0; i < pixels; ++i)
        if (mask[i] == 255)
            (*output)[i] = image[i];
    return kBpArOk;
}

int32_t ARCombineHorVerDia(const uint8_t* a, const uint8_t* b, const uint8_t* c, uint8_t** output,
                           int32_t width, int32_t height, const void* key)
{
    const uint64_t pixels = PixelCount(width, height);
    const int32_t got = ObtainOutput(output, pixels, 0, key, __LINE__);
    if (got != kBpArOk)
        return got;
    // In a new output the pixels that no input marks stay 0.
    for (uint64_t i = 0; i < pixels; ++i)
        if (a[i] != 0 || b[i] != 0 || c[i] != 0)
            (*output)[i] = 255;
    return kBpArOk;
}

int32_t ARDoesTextLayout(const uint8_t* image, int32_t stride, int32_t, int32_t x0, int32_t y0,
                         int32_t width, int32_t height, uint16_t** columns, int32_t columnCapacity,
                         uint16_t** rows, int32_t rowCapacity, uint8_t** work, const void* key)
{
    // The capacities are in bytes and each count takes two, hence the doubling; the third argument
    // is not read.
    if (columns == nullptr || rows == nullptr || work == nullptr || x0 < 0 || y0 < 0 || width < 0 ||
        height < 0 || int64_t(columnCapacity) < 2 * int64_t(width) ||
        int64_t(rowCapacity) < 2 * int64_t(height))
        return kBpArBadArgument;
    const uint64_t columnBytes = 2 * uint64_t(width), rowBytes = 2 * uint64_t(height);
    const uint64_t workBytes = 4 * uint64_t(width) * uint64_t(height);
    // Blocks made here go again when a later one cannot be had.
    uint8_t* made[3] = {};
    // A block the caller supplied is kept; only one made here is recorded in made for the cleanup
    // below.
    auto obtain = [&](void** slot, uint64_t bytes, int index) {
        if (*slot == nullptr)
            *slot = made[index] = NewBlock(bytes, 0, key, __LINE__);
        return *slot != nullptr;
    };
    // Short-circuit order: columns, then rows, then work; a failure stops the rest.
    if (!obtain(reinterpret_cast<void**>(columns), columnBytes, 0) ||
        !obtain(reinterpret_cast<void**>(rows), rowBytes, 1) ||
        !obtain(reinterpret_cast<void**>(work), workBytes, 2)) {
        void** slots[3] = {reinterpret_cast<void**>(columns), reinterpret_cast<void**>(rows),
                           reinterpret_cast<void**>(work)};
        // Only blocks made in this call are freed and their slots cleared, so the caller's own
        // blocks survive a failure.
        for (int i = 0; i < 3; ++i)
            if (made[i] != nullptr) {
                ZTFreeMemoryOfASpecifiedAddress(made[i]);
                *slots[i] = nullptr;
            }
        return kBpArNoMemory;
    }
    uint16_t* columnCounts = *columns;
    uint16_t* rowCounts = *rows;
    // The counts are cleared even in the caller's blocks, so each call starts from zero.
    std::memset(columnCounts, 0, columnBytes);
    std::memset(rowCounts, 0, rowBytes);
    const uint8_t* corner = image + uint64_t(y0) * uint64_t(stride) + uint64_t(x0);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* line = corner + uint64_t(y) * uint64_t(stride);
        for (int32_t x = 0; x < width; ++x)
            if (line[x] == 255) {
                ++columnCounts[x];
                ++rowCounts[y];
            }
    }
    // Row r lands r / shear bytes from the start of its work row; a row
    // moved past its spare width runs on into the next work row.
    const uint64_t workRow = 2 * uint64_t(width);
    // 33 shears from -16 to 16; each run clears the work block, so afterwards it holds the rows
    // placed for shear 16.
    for (int32_t shear = -16; shear <= 16 && width > 0; ++shear) {
        std::memset(*work, 0, workBytes);
        for (int32_t r = 0; r < height; ++r) {
            // Integer division truncates toward zero: shear 4, row 10 shifts by 2; shear -4, row
            // 10 by -2; row 0 never moves.
            const int64_t shift = shear == 0 ? 0 : r / shear;
            std::memcpy(*work + int64_t(uint64_t(r) * workRow) + shift,
                        corner + uint64_t(r) * uint64_t(stride), size_t(width));
        }
    }
    return kBpArOk;
}

int32_t ARSmoothStrippedImg(const uint8_t* image, int32_t width, int32_t height, uint8_t** output,
                            int32_t type, uint8_t level1, uint8_t level2, const void* key)
{
    // Type 0 is refused; type 2 also pulls toward level2, and any other non-zero type only toward
    // level1.
    if (type == 0)
        return kBpArBadType;
    const uint64_t pixels = PixelCount(width, height);
    const int32_t got = ObtainOutput(output, pixels, 0, key, __LINE__);
    if (got != kBpArOk)
        return got;
    uint8_t* out = *output;
    // memmove copes with an output that overlaps the input; when output is the input itself the
    // image is smoothed in place.
    if (out != image && pixels != 0)
        std::memmove(out, image, pixels);
    const int64_t w = width;
    // At most ten passes, ending early after a pass that changes nothing; changes land at once, so
    // a level can spread along the scan within one pass.
    for (int pass = 0; pass < 10; ++pass) {
        bool changed = false;
        for (int64_t y = 1; y + 1 < height; ++y)
            for (int64_t x = 1; x + 1 < w; ++x) {
                uint8_t* p = out + y * w + x;
                // level1 is tried first: for level1 100, a pixel of 110 beside a 100 becomes 100
                // even if it also qualifies for level2.
                if (WithinSixteen(*p, level1) && HasNeighbourAt(p, w, level1)) {
                    *p = level1;
                    changed = true;
                } else if (type == 2 && WithinSixteen(*p, level2) && HasNeighbourAt(p, w, level2)) {
                    *p = level2;
                    changed = true;
                }
            }
        if (!changed)
            break;
    }
    return kBpArOk;
}

int32_t ARClassifyOutputImgD(const uint8_t* image, int32_t width, int32_t height,
                             int32_t folderIndex, int32_t bits)
{
    // fetch_add returns the value before the increment, so the first dump is named 0.tif.
    const int32_t number = siCount.fetch_add(1);
    NIDATA ni{};
    // Any depth other than 8 is dumped in colour mode.
    ni.OutImage.OutMode = bits == 8 ? LF_DUMP_GRAY : LF_DUMP_COLOR;
    ni.OutImage.ImageWidth = uint32_t(std::max(width, 0));
    ni.OutImage.ImageHeight = uint32_t(std::max(height, 0));
    // The folder index is carried in both resolution fields of the record.
    ni.InImage.XRes = ni.InImage.YRes = uint16_t(folderIndex);
    ni.InImage.BitsPerPixel = uint8_t(bits);
    const int folder = LFOpenDebugFolder();
    // Every path returns 0, so a caller cannot tell whether the dump was written.
    if (folder < 0)
        return 0;
    char name[32];
    std::snprintf(name, sizeof name, "%d", folderIndex);
    // The subfolder is named by the folder index; O_NOFOLLOW and O_DIRECTORY make the open fail on
    // a symbolic link or a non-directory.
    const int subfolder =
        LFKeepTrustedFolder(openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    // The parent descriptor is needed only to open the subfolder, so it is closed before the
    // write.
    close(folder);
    if (subfolder < 0)
        return 0;
    std::snprintf(name, sizeof name, "%d.tif", number);
    // The write's outcome is not checked; the file is named by this call's dump number inside the
    // subfolder.
    LFWriteTiffAt(subfolder, name, image, ni);
    close(subfolder);
    return 0;
}
