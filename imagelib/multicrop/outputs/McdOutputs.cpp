// McdOutputs - the crop's output paths: each document straightened (option 0,
// and 3 with several documents), each bounding box copied (2), the documents
// carried onto a plain page (1), the whole page straightened by its one
// document's angle (3 with one document), the page handed back for an option
// without a path; the dispatch, which sends the turning options to their paths.
#include "multicrop/outputs/McdOutputs.h"

#include "frame/Public.h"
#include "frame/debug.h"
#include "multicrop/outputs/McdFixedTurns.h"
#include "multicrop/outputs/McdHookTurns.h"
#include "multicrop/outputs/McdPageTurns.h"
#include "multicrop/outputs/McdProducers.h"
#include "multicrop/records/McdCompare.h"
#include "multicrop/records/McdLog.h"
#include "multicrop/records/McdResults.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Unit name printed at the head of each size log, next to the source line that the caller passes
// in.
constexpr const char* kUnit = "MultiCropDeskew";
// Bit of the global nDebugLevel that turns on writing each output as a TIFF dump; no other bit has
// this effect.
constexpr uint32_t kDumpBit = 0x40000000u;

// Keeps maxMemorySize at the highest value memorySize has reached; both counting allocators call
// it right after they add to the tally.
void mcdRaisePeak(McdOutputContext& c)
{
    if (c.memorySize > c.maxMemorySize)
        c.maxMemorySize = c.memorySize;
}

// A list of entries values of elementSize bytes; the running count takes 4
// bytes an entry whatever the element.
template <typename T>
T* mcdAllocList(McdOutputContext& c, int32_t entries)
{
    // The block is entries x sizeof(T) bytes, so 8 entries of uint8_t* take 64 bytes where
    // pointers are 8 bytes, yet the tally grows by only 32.
    return static_cast<T*>(mcdCountList(c, entries, sizeof(T)));
}

// The three lists with entries each where their pointers are NULL; on a
// failure the lists made or passed so far are released.
bool mcdProvideLists(McdOutputContext& c, int32_t entries, const McdCopyMessages& m,
                     const char** failed)
{
    // A list whose pointer is already set is kept as it is; only missing lists are made, in the
    // order image, width, height, and the first failure stops the rest.
    if (*c.outImage == nullptr && (*c.outImage = mcdAllocList<uint8_t*>(c, entries)) == nullptr) {
        *failed = m.list;
        return false;
    }
    if (*c.outWidth == nullptr && (*c.outWidth = mcdAllocList<uint32_t>(c, entries)) == nullptr) {
        // When the width list fails, the image list is released with entries slots, so set B does
        // not keep a list that has no partners.
        MCDFreeMemoryUnsignedChar2D(c.outImage, entries);
        *failed = m.width;
        return false;
    }
    // When the height list fails, both earlier lists are released, the image list first.
    if (*c.outHeight == nullptr && (*c.outHeight = mcdAllocList<uint32_t>(c, entries)) == nullptr) {
        MCDFreeMemoryUnsignedChar2D(c.outImage, entries);
        MCDFreeMemoryUnsignedLong(c.outWidth);
        *failed = m.height;
        return false;
    }
    return true;
}

void mcdDumpOutput(const McdOutputContext& c, const uint8_t* image, uint32_t w, uint32_t h,
                   int32_t index)
{
    // Returns at once unless the dump bit is set, so normal runs do no file work here.
    if ((nDebugLevel & kDumpBit) == 0)
        return;
    char name[32];
    // 32 bytes hold the name for any int32 index: the longest, -2147483648, gives 23 characters
    // plus the terminator.
    std::snprintf(name, sizeof name, "MCD_out_%d.tif", index);
    MDBG_IMG(image, static_cast<int32_t>(w), static_cast<int32_t>(h), c.channels + 1, c.resolutionX,
             name);
}

void mcdFill(const McdOutputContext& c, uint8_t* image, uint64_t pixels)
{
    // Colour is written pixel by pixel only when the three background values differ; a grey colour
    // background (R = G = B) or a one-channel page goes to memset.
    if (c.channels == 3 && !(c.backR == c.backG && c.backG == c.backB)) {
        for (uint64_t p = 0; p < pixels; ++p) {
            image[3 * p] = c.backR;
            image[3 * p + 1] = c.backG;
            image[3 * p + 2] = c.backB;
        }
        return;
    }
    // memset takes one byte value, so for three channels backR fills every byte, which equals G
    // and B here; 100 pixels of 3 channels set 300 bytes.
    std::memset(image, c.channels == 3 ? c.backR : c.backGrey,
                static_cast<size_t>(pixels * static_cast<uint64_t>(c.channels)));
}

uint64_t mcdBytes(const McdOutputContext& c, uint32_t w, uint32_t h)
{
    // The product is formed in 64 bits, so 3 x 40000 x 40000 = 4.8e9 bytes does not wrap the way
    // 32-bit arithmetic would.
    return static_cast<uint64_t>(c.channels) * w * h;
}

// Options 0 and 2: one output a document.
McdPathEnd mcdEachDocument(McdOutputContext& c, bool straighten)
{
    // Only the image-list message depends on straightening; the image message stays NULL because
    // this path reports its own per-image failure.
    const McdCopyMessages m{
        straighten ? "Memory allocate fail (*pOutImage) !" : "Memory allocate fail (pOutImage) !",
        "Memory allocate fail (pOutWidth) !", "Memory allocate fail (pOutHeight) !", nullptr};
    // Default end is code 2 with no common end; the lists are sized by the document count in
    // *outNumber.
    McdPathEnd end{2, false, nullptr};
    if (!mcdProvideLists(c, *c.outNumber, m, &end.message))
        return end;
    for (int32_t i = 0; i < *c.outNumber; ++i) {
        (*c.outImage)[i] = nullptr;
        // A straightened size is the half-open span end - str; the copied box is inclusive, so
        // min_x 10 and max_x 19 give a width of 10.
        const uint32_t w = straighten ? static_cast<uint32_t>(c.end_x[i] - c.str_x[i])
                                      : static_cast<uint32_t>(c.max_x[i] + 1 - c.min_x[i]);
        const uint32_t h = straighten ? static_cast<uint32_t>(c.end_y[i] - c.str_y[i])
                                      : static_cast<uint32_t>(c.max_y[i] + 1 - c.min_y[i]);
        (*c.outWidth)[i] = w;
        (*c.outHeight)[i] = h;
        // The width and height of entry i are already stored when its image is allocated, so a
        // failure leaves the size lists filled up to i.
        auto* image = static_cast<uint8_t*>(mcdCountAlloc(c, mcdBytes(c, w, h)));
        if (image == nullptr) {
            // Images 0 .. i - 1 are the only ones made, and slot i was set NULL above, so i
            // entries are released with the three lists.
            mcdReleaseOutputs(c, i);
            end.message = "Memory allocate fail (*(*pOutImage+i)) !";
            return end;
        }
        (*c.outImage)[i] = image;
        // Straightening reads the frame rectangle str..end at the document's own angle; the copy
        // reads the upright box with exclusive ends max + 1.
        if (straighten)
            MCDDeskew(c.src, c.xsize, c.ysize, c.str_x[i], c.str_y[i], c.end_x[i], c.end_y[i],
                      *c.outNumber, c.angle[i], image, i, c.channels, c.backR, c.backG, c.backB,
                      c.backGrey);
        else
            MCDCropOnly(c.src, c.xsize, c.ysize, c.min_x[i], c.min_y[i], c.max_x[i] + 1,
                        c.max_y[i] + 1, *c.outNumber, image, i, c.channels);
        // Each output is logged with this source line and its label, e.g. out1.raw for document 0.
        mcdLogSize(__LINE__, i, w, h);
        mcdDumpOutput(c, image, w, h, i);
    }
    // Success returns code 0 with the common end requested, unlike the page handed back at angle
    // zero.
    return {0, true, nullptr};
}

// Option 1: every document carried onto a page of the fill.
McdPathEnd mcdChangeBackground(McdOutputContext& c)
{
    const McdCopyMessages m{"Memory allocate fail (*pOutImage) !",
                            "Memory allocate fail (pOutWidth) !",
                            "Memory allocate fail (pOutHeight) !", nullptr};
    // There is a single output, so the lists hold one entry while *outNumber still counts the
    // documents until the loop below is done.
    McdPathEnd end{2, false, nullptr};
    if (!mcdProvideLists(c, 1, m, &end.message))
        return end;
    (*c.outImage)[0] = nullptr;
    const auto w = static_cast<uint32_t>(c.xsize), h = static_cast<uint32_t>(c.ysize);
    (*c.outWidth)[0] = w;
    (*c.outHeight)[0] = h;
    // The image is page-sized and zero-filled by the allocator, then mcdFill paints the background
    // before any document is drawn onto it.
    auto* image = static_cast<uint8_t*>(mcdCountAlloc(c, mcdBytes(c, w, h)));
    if (image == nullptr) {
        mcdReleaseOutputs(c, 1);
        end.message = "Memory allocate fail (*(*pOutImage)) !";
        return end;
    }
    (*c.outImage)[0] = image;
    mcdFill(c, image, static_cast<uint64_t>(w) * h);
    // Every document writes into the same output image, and the loop bound is the document count,
    // which is why the count drops to 1 only afterwards.
    for (int32_t i = 0; i < *c.outNumber; ++i)
        MCDChangeBackground(c.src, c.xsize, c.ysize, c.str_x[i], c.str_y[i], c.end_x[i], c.end_y[i],
                            *c.outNumber, c.angle[i], image, i, c.channels);
    mcdLogSize(__LINE__, 0, w, h);
    mcdDumpOutput(c, image, w, h, 0);
    *c.outNumber = 1;
    return {0, true, nullptr};
}

// Corner candidates sorted and moved to 0; the offset is the smallest
// truncated toward zero, the extent the span truncated.
void mcdSpan(double (&v)[4], int32_t* offset, int32_t* extent)
{
    // Sorted ascending, v[0] is the smallest candidate and v[3] the largest.
    std::qsort(v, 4, sizeof(double), MCDcompare_double);
    *offset = 0;
    // Only a negative minimum shifts the others; the shift has to run before v[0] is zeroed. For
    // {-3.7, 0, 2, 5}: offset int(-3.7) = -3 and extent int(8.7) = 8.
    if (v[0] < 0.0) {
        for (int k = 1; k < 4; ++k)
            v[k] -= v[0];
        *offset = static_cast<int32_t>(v[0]);
        v[0] = 0.0;
    }
    *extent = static_cast<int32_t>(v[3] - v[0]);
}

// Option 3 with one document: the whole page straightened by its angle.
McdPathEnd mcdStraightenPage(McdOutputContext& c)
{
    // An angle of exactly 0 or NaN takes the page-copy path, which succeeds without the common
    // end.
    if (mcdKeepsPageUnturned(c.angle[0]))
        return mcdPageAtAngleZero(c);
    const McdCopyMessages m{"Memory allocate fail (pOutImage) !",
                            "Memory allocate fail (pOutWidth) !",
                            "Memory allocate fail (pOutHeight) !", nullptr};
    McdPathEnd end{2, false, nullptr};
    if (!mcdProvideLists(c, 1, m, &end.message))
        return end;
    (*c.outImage)[0] = nullptr;
    // The canvas size is written straight into entry 0 of the size lists; on failure those stay
    // filled while the image slot is NULL.
    uint8_t* canvas = mcdStraightenedPage(c, &(*c.outWidth)[0], &(*c.outHeight)[0]);
    if (canvas == nullptr) {
        mcdReleaseOutputs(c, 1);
        end.message = "Memory allocate fail (*(*pOutImage)) !";
        return end;
    }
    (*c.outImage)[0] = canvas;
    const uint32_t w = (*c.outWidth)[0], h = (*c.outHeight)[0];
    mcdLogSize(__LINE__, 0, w, h);
    mcdDumpOutput(c, canvas, w, h, 0);
    return {0, true, nullptr};
}

// Reached for an unknown option or a split option with no documents: the page is copied out as the
// single output, ending with code 1.
McdPathEnd mcdOptionError(McdOutputContext& c)
{
    const McdCopyMessages m{
        "Memory allocate fail (*pOutImage) ! ", "Memory allocate fail (pOutWidth) ! ",
        "Memory allocate fail (pOutHeight) ! ", "Memory allocate fail (*(*pOutImage)) ! "};
    McdPathEnd end{2, false, nullptr};
    // If the copy fails, code 2 is returned with the message of the allocation that failed.
    if (mcdCopyPageOut(c, m, &end.message) != 0)
        return end;
    return {1, false, "Return original image(option value error)! "};
}

}  // namespace

void* mcdCountAlloc(McdOutputContext& c, uint64_t bytes)
{
    // The block is zero-filled, so any part a producer does not write stays 0 unless mcdFill ran
    // first.
    void* p = LFAllocateSize(nullptr, bytes, LF_ALLOC_ZEROFILL);
    if (p == nullptr)
        return nullptr;
    // The tally grows only when the allocation succeeded, so a failed request leaves memorySize
    // unchanged.
    c.memorySize += static_cast<uint32_t>(bytes);
    mcdRaisePeak(c);
    return p;
}

void* mcdCountList(McdOutputContext& c, int32_t entries, size_t elementSize)
{
    // The size is formed in 64 bits before the allocator sees it.
    void* p =
        LFAllocateSize(nullptr, static_cast<uint64_t>(entries) * elementSize, LF_ALLOC_ZEROFILL);
    if (p == nullptr)
        return nullptr;
    c.memorySize += 4u * static_cast<uint32_t>(entries);
    mcdRaisePeak(c);
    return p;
}

// entries: how many image slots the path uses - the count on a path with
// one output a document, 1 on a single-output path, whose list may hold a
// single entry while the count is still that of the documents.
void mcdReleaseOutputs(McdOutputContext& c, int32_t entries)
{
    // The image list goes with its first entries images, then the two size lists, which need no
    // count.
    MCDFreeMemoryUnsignedChar2D(c.outImage, entries);
    MCDFreeMemoryUnsignedLong(c.outWidth);
    MCDFreeMemoryUnsignedLong(c.outHeight);
}

void mcdLogSize(int line, int32_t i, uint32_t w, uint32_t h)
{
    char label[24];
    // The label is out<i+1>.raw, e.g. out3.raw for i = 2; 24 bytes fit it for any int32 index.
    mcdOutputLabel(label, sizeof label, i);
    MDBG(kMcdLogDriver, "", nullptr, "\n[%s:%d] \n%s width: %d \n%s height: %d \n", kUnit, line,
         label, static_cast<int32_t>(w), label, static_cast<int32_t>(h));
}

bool mcdKeepsPageUnturned(double angle)
{
    // Exactly 0 (also -0.0) has nothing to straighten; an angle that is not
    // a number has no turn to make either.
    return angle == 0.0 || std::isnan(angle);
}

McdPathEnd mcdPageAtAngleZero(McdOutputContext& c)
{
    McdPathEnd end{2, false, nullptr};
    const McdCopyMessages m{
        "Memory allocate fail (*pOutImage) !", "Memory allocate fail (pOutWidth) !",
        "Memory allocate fail (pOutHeight) !", "Memory allocate fail (*(*pOutImage)) ! "};
    // The page is copied and the count set to 1; code 0 with false means success without the
    // common end.
    if (mcdCopyPageOut(c, m, &end.message) != 0)
        return end;
    return {0, false, "Success (Single doc. deskew only & angle=0) ! "};
}

uint8_t* mcdStraightenedPage(McdOutputContext& c, uint32_t* width, uint32_t* height)
{
    const double theta = c.angle[0];
    // The four page corners are mapped into the straightened frame by x' = x cos t + y sin t and
    // y' = y cos t - x sin t, the inverse of the producers' rotation.
    double s = std::sin(theta), co = std::cos(theta);
    const double X = c.xsize, Y = c.ysize;
    double cols[4] = {0.0, (Y - 1) * s, (X - 1) * co, (Y - 1) * s + (X - 1) * co};
    double rows[4] = {0.0, (Y - 1) * co, (1 - X) * s, (Y - 1) * co + (1 - X) * s};
    int32_t gx = 0, gy = 0, w = 0, h = 0;
    // Each axis gets its offset and size from its corner candidates; a 100 x 50 page at a
    // near-zero angle gives cols near {0, 0, 99, 99}, so w is 99.
    mcdSpan(cols, &gx, &w);
    mcdSpan(rows, &gy, &h);
    *width = static_cast<uint32_t>(w);
    *height = static_cast<uint32_t>(h);
    auto* canvas = static_cast<uint8_t*>(mcdCountAlloc(c, mcdBytes(c, *width, *height)));
    if (canvas == nullptr)
        return nullptr;
    // The canvas is filled first because MCDDeskewOnly leaves untouched every pixel that has no
    // page neighbourhood.
    mcdFill(c, canvas, static_cast<uint64_t>(w) * static_cast<uint64_t>(h));
    // The negative offsets gx and gy move the frame rectangle so the leftmost and topmost turned
    // corners land on column 0 and row 0.
    MCDDeskewOnly(c.src, c.xsize, c.ysize, 0, 0, w, h, theta, canvas, c.channels, gx, gy);
    return canvas;
}

void mcdOutputLabel(char* text, size_t size, int32_t i)
{
    std::snprintf(text, size, "out%d.raw", i + 1);
}

int32_t mcdCopyPageOut(McdOutputContext& c, const McdCopyMessages& m, const char** failed)
{
    *c.outNumber = 1;
    // The count is already 1 before any allocation, so it stays 1 even when this fails; lists that
    // are present are reused and only entry 0 is written.
    if (!mcdProvideLists(c, 1, m, failed))
        return 2;
    (*c.outImage)[0] = nullptr;
    const auto w = static_cast<uint32_t>(c.xsize), h = static_cast<uint32_t>(c.ysize);
    (*c.outWidth)[0] = w;
    (*c.outHeight)[0] = h;
    const uint64_t bytes = mcdBytes(c, w, h);
    auto* image = static_cast<uint8_t*>(mcdCountAlloc(c, bytes));
    if (image == nullptr) {
        mcdReleaseOutputs(c, 1);
        *failed = m.image;
        return 2;
    }
    (*c.outImage)[0] = image;
    // A byte-for-byte copy, so src must hold channels x xsize x ysize packed bytes.
    std::memcpy(image, c.src, static_cast<size_t>(bytes));
    mcdDumpOutput(c, image, w, h, 0);
    return 0;
}

McdPathEnd mcdRunOutputPath(McdOutputContext& c, int32_t option)
{
    // The count is read once, before any path changes *outNumber.
    const int32_t count = *c.outNumber;
    // Options 3, 6, 7 and 10 to 19 except 12, 13, 16, 17 split on the count: two or more documents
    // take a per-document path, one a whole-page path, none the page copy.
    switch (option) {
    case 0:
        return mcdEachDocument(c, true);
    case 3:
        if (count >= 2)
            return mcdEachDocument(c, true);
        if (count == 1)
            return mcdStraightenPage(c);
        return mcdOptionError(c);
    case 1:
        return mcdChangeBackground(c);
    case 2:
        return mcdEachDocument(c, false);
    case 4:
    case 5:
        // Options 4 and 5 share the per-document detector path, with the flag true for 4 (and for
        // 6 below).
        return mcdDocumentsTurnedByDetector(c, option == 4);
    case 6:
    case 7:
        if (count >= 2)
            return mcdDocumentsTurnedByDetector(c, option == 6);
        if (count == 1)
            return mcdTurnThePage(c, option);
        return mcdOptionError(c);
    case 8:
    case 9:
    case 12:
    case 13:
    case 16:
    case 17:
        // These options always take the per-document turn path, whatever the count, with the
        // option passed unchanged.
        return mcdTurnEachDocument(c, option);
    case 10:
    case 11:
    case 14:
    case 15:
    case 18:
    case 19:
        if (count >= 2)
            return mcdTurnEachDocument(c, option);
        if (count == 1)
            return mcdTurnThePage(c, option);
        return mcdOptionError(c);
    default:
        // Any other value, negatives included, hands the page back with code 1.
        return mcdOptionError(c);
    }
}
