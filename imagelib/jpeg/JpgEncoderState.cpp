// The encoder state layer: one image encoded whole or strip by strip.
//
//   LFJPGJpegEncoder        set up the state for an image
//   LFJPGWriteStrip         encode lines [y, y + n); after the last line,
//                           write the JFIF stream
//   LFJPGWriteImage         all lines at once
//   LFJPGReadJFIF           copy the stream out and release the state
//   LFJPGResetJpegEncoder   drop the state
//   LFJPGJpegEncoderImage   set-up and whole-image encoding in one call
//
// Method: the image is cut into restart segments of up to 512 lines
// (halved while a segment would hold more than 65535 MCUs). Each MCU row
// is converted once into component planes: luminance at full resolution,
// chroma taking the top-left pixel of each sampling group, the last pixel
// and line repeated out to whole MCUs. The planes' blocks then run through
// the forward DCT with quantisation (neighbours in pairs) and are
// Huffman-coded MCU by MCU into their segment, which keeps its write
// position and predictors between strips.
#include "jpeg/JpgEncoderState.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "jpeg/JpgColourConvert.h"
#include "jpeg/JpgEncode.h"
#include "jpeg/JpgEncodeTables.h"
#include "jpeg/JpgFdct.h"
#include "jpeg/JpgMarkers.h"
#include "jpeg/JpgTables.h"

namespace {

// The one encoder record shared by every call here. LFJPGJpegEncoder creates it on demand, and
// LFJPGResetJpegEncoder frees it and sets it back to null.
JPGJfifInfo* jpegEn = nullptr;

// An image up to 512 lines tall gets a single segment and no restart interval.
constexpr int32_t kMaxSegmentLines = 512;
// The MCU count of a full segment becomes the restart interval, which must fit in 16 bits.
constexpr int32_t kMaxSegmentMcus = 65535;
constexpr int32_t kMinSegmentLines = 16;
// The fixed-point shift for the RGB to YCbCr tables; FillPlanes shifts table sums right by it.
constexpr int kRgbShift = 12;
// New segments start this large and grow as their MCUs need.
constexpr int32_t kInitialSegmentCapacity = 64 * 1024;

// The last image's segment blocks, kept for the next image so a page
// writes into memory already mapped instead of faulting fresh pages in.
constexpr int kMaxSpareSegments = 16;
// A singly linked list through next; spareCount is kept equal to its length.
JPGECS* spareSegments = nullptr;
int spareCount = 0;

// Reuses the head spare when there is one. Every field but data and capacity is cleared, so write
// position, predictors and counts start fresh while the block's memory is kept. Without a spare, a
// new 64 KiB segment is allocated.
JPGECS* AppendSegment(JPGJfifInfo* p)
{
    JPGECS* pSegment = spareSegments;
    if (pSegment == nullptr)
        return jpgAppendECS(p, kInitialSegmentCapacity);
    spareSegments = pSegment->next;
    --spareCount;
    uint8_t* data = pSegment->data;
    const int32_t capacity = pSegment->capacity;
    std::memset(pSegment, 0, sizeof(*pSegment));
    pSegment->data = data;
    pSegment->capacity = capacity;
    jpgLinkECS(p, pSegment);
    return pSegment;
}

// Keeps up to kMaxSpareSegments of the list's segments, frees the rest.
void KeepSegments(JPGECS* pList)
{
    // Each node's next is cleared before it is kept or freed, so every node is handled alone. Once
    // 16 are kept, the rest of the list is freed.
    while (pList != nullptr) {
        JPGECS* pNext = pList->next;
        pList->next = nullptr;
        if (spareCount < kMaxSpareSegments) {
            pList->next = spareSegments;
            spareSegments = pList;
            ++spareCount;
        } else {
            jpgFreeECS(pList);
        }
        pList = pNext;
    }
}

}  // namespace

// Frees the kept blocks; the next image then allocates new segments.
void jpgFreeSpareSegments()
{
    jpgFreeECS(spareSegments);
    spareSegments = nullptr;
    spareCount = 0;
}

namespace {

bool ValidSampling(int32_t code)
{
    // These are the four values that bits 4-5 of the quality code can form.
    return code == 0 || code == 16 || code == 32 || code == 48;
}

// Logs and returns, but leaves the state in place, unlike StripFail.
int32_t Fail(int32_t code)
{
    JPG_LOG(kJpgLogError, kJpgUnitState, "Error!!MSGOut: %d\n", code);
    return code;
}

// Releases the whole state and zeroes the size. After any strip failure, later strips get
// WrongSequence until LFJPGJpegEncoder runs again.
int32_t StripFail(int32_t code, uint32_t* pulJFIFSize)
{
    JPG_LOG(kJpgLogError, kJpgUnitState, "Error!!MSGOut: %d\n", code);
    LFJPGResetJpegEncoder();
    if (pulJFIFSize != nullptr)
        *pulJFIFSize = 0;
    return code;
}

// Fills the slot with a zeroed table. On allocation failure the slot is null and false is
// returned.
template <typename Table>
bool NewTable(Table** ppSlot)
{
    *ppSlot = static_cast<Table*>(jpgAllocateRetry(nullptr, sizeof(Table)));
    if (*ppSlot == nullptr) {
        JPG_LOG(kJpgLogError, kJpgUnitState, "Error!!MSGOut: %d, Allocate size: %d\n",
                JPGMsg_NoMemory, static_cast<int>(sizeof(Table)));
        return false;
    }
    std::memset(*ppSlot, 0, sizeof(Table));
    return true;
}

int32_t SetUp(JPGJfifInfo* p, int32_t sampling, int32_t quality, int32_t bits, int32_t width,
              int32_t height, int32_t xRes, int32_t yRes)
{
    // 8 or 24 bits give 1 or 3 components.
    const int nf = bits / 8;
    p->components = nf;
    p->precision = 8;
    p->width = width;
    // A height of 0, which LFJPGJpegEncoder accepts, is stored as kJpgMaxDimension.
    p->height = height == 0 ? kJpgMaxDimension : height;
    p->xResolution = xRes;
    p->yResolution = yRes;
    // 0xC0 is the SOF0 marker for baseline DCT.
    p->frameMarker = 0xC0;
    for (int c = 0; c < nf; ++c) {
        p->H[c] = p->V[c] = 1;
        p->Tq[c] = p->Td[c] = p->Ta[c] = static_cast<uint8_t>(c == 0 ? 0 : 1);
    }
    // Only luminance takes a sampling factor above 1. Code 48 gives H0 = V0 = 2 and a 16x16 MCU,
    // and then each chroma sample covers 2x2 pixels.
    if (nf == 3) {
        p->H[0] = static_cast<uint8_t>((sampling & 0x20) ? 2 : 1);
        p->V[0] = static_cast<uint8_t>((sampling & 0x10) ? 2 : 1);
    }
    p->mcuWidth = 8 * p->H[0];
    p->mcuHeight = 8 * p->V[0];
    for (int c = 0; c < nf; ++c) {
        // The ratio of luminance to component sampling. It is 1 for luminance, and for chroma it
        // is the pixel step between samples.
        p->repH[c] = static_cast<uint8_t>(p->H[0] / p->H[c]);
        p->repV[c] = static_cast<uint8_t>(p->V[0] / p->V[c]);
    }
    // Grey uses only table set 0; slots 1 stay null and are passed that way to the init functions.
    const int tables = nf == 3 ? 2 : 1;
    for (int t = 0; t < tables; ++t) {
        if (!NewTable(&p->quant[t]) || !NewTable(&p->dc[t]) || !NewTable(&p->ac[t]))
            return JPGMsg_NoMemory;
    }
    JPGQuantTable* quant[2] = {p->quant[0], p->quant[1]};
    JPGHuffTable* dc[2] = {p->dc[0], p->dc[1]};
    JPGHuffTable* ac[2] = {p->ac[0], p->ac[1]};
    int32_t result = jpgInitBaselineDCTQuantTb(quant, quality);
    if (result == JPGMsg_Ok)
        result = jpgInitBaselineDCTHuffmanTb(dc, ac);
    for (int t = 0; t < tables && result == JPGMsg_Ok; ++t) {
        result = jpgBuildQuantTb(p->quant[t], 11);
        if (result == JPGMsg_Ok)
            result = jpgBuildHuffTb(p->dc[t]);
        if (result == JPGMsg_Ok)
            result = jpgBuildHuffTb(p->ac[t]);
    }
    if (result != JPGMsg_Ok)
        return result;
    // The first segment is made here, so a non-null segments list marks a record that is set up.
    // LFJPGWriteStrip checks for it.
    if (AppendSegment(p) == nullptr) {
        JPG_LOG(kJpgLogError, kJpgUnitState, "Error!!MSGOut: %d, Allocate ECS\n", JPGMsg_NoMemory);
        return JPGMsg_NoMemory;
    }
    return JPGMsg_Ok;
}

// Chooses the segment height at line 0 and makes the segments.
int32_t PlanSegments(JPGJfifInfo* p)
{
    p->restartInterval = 0;
    // Example: 2480 x 3508 colour at 2x2 gives 155 MCUs per line. 512 lines are 32 MCU rows, or
    // 4960 MCUs, which becomes the restart interval; ceil(3508 / 512) gives 7 segments.
    int32_t lines = std::min(p->height, kMaxSegmentLines);
    if (lines < p->height) {
        const int64_t perLine = (p->width + p->mcuWidth - 1) / p->mcuWidth;
        int64_t mcus = (lines + p->mcuHeight - 1) / p->mcuHeight * perLine;
        // Example: grey 40000 wide has 5000 MCUs per line. 512 lines give 320000 MCUs, then 256
        // give 160000, 128 give 80000 and 64 give 40000, which fits.
        while (mcus > kMaxSegmentMcus) {
            lines /= 2;
            mcus = (lines + p->mcuHeight - 1) / p->mcuHeight * perLine;
        }
        // Halving from 512 keeps segment heights at powers of two of at least 16. Each segment
        // boundary therefore falls on an MCU row (8 or 16 lines).
        if (lines < kMinSegmentLines) {
            JPG_LOG(kJpgLogError, kJpgUnitState, "Error!!MSGOut: %d. Too small buffer lines=%d\n",
                    JPGMsg_BadParameter, lines);
            return JPGMsg_BadParameter;
        }
        p->restartInterval = static_cast<int32_t>(mcus);
    }
    p->segmentLines = lines;
    const int32_t count = (p->height + lines - 1) / lines;
    // SetUp already made one segment; the rest come from spares first.
    while (p->segmentCount < count) {
        if (AppendSegment(p) == nullptr) {
            JPG_LOG(kJpgLogError, kJpgUnitState, "Error!!MSGOut: %d, Allocate ECS\n",
                    JPGMsg_NoMemory);
            return JPGMsg_NoMemory;
        }
    }
    // The index finds a segment as rowY / segmentLines without walking the list.
    const size_t indexSize = sizeof(JPGECS*) * static_cast<size_t>(count);
    p->segmentIndex = static_cast<JPGECS**>(jpgAllocateRetry(nullptr, indexSize));
    if (p->segmentIndex == nullptr) {
        JPG_LOG(kJpgLogError, kJpgUnitState, "Error!!MSGOut: %d, Allocate size: %d\n",
                JPGMsg_NoMemory, static_cast<int>(indexSize));
        return JPGMsg_NoMemory;
    }
    int32_t i = 0;
    for (JPGECS* s = p->segments; s != nullptr; s = s->next)
        p->segmentIndex[i++] = s;
    return JPGMsg_Ok;
}

// One MCU row of component planes: luminance W x mcuHeight, chroma at its
// sampled size; and the quantised coefficients of each plane's blocks, a
// row of blocks after another.
struct Planes {
    // Each plane points into the record's row buffer. stride is the padded width divided by repH,
    // and rows is mcuHeight divided by repV.
    uint8_t* plane[3];
    int stride[3];
    int rows[3];
    // Each component's coefficients start here, 64 per block, in block rows from the top.
    int32_t* coef[3];
    int blocksAcross[3];
};

constexpr size_t kCoefAlignment = 32;

// Lays out one buffer: the planes back to back, then the coefficients aligned to 32 bytes.
// Example: colour 2x2 at width 100 pads to 112. Luma is 112 x 16 (28 blocks) and each chroma plane
// is 56 x 8 (7 blocks), giving 2688 bytes, then 42 * 256 coefficient bytes plus 32.
int32_t PreparePlanes(JPGJfifInfo* p, int32_t paddedWidth, Planes* pPlanes)
{
    size_t size = 0;
    size_t offset[3] = {};
    size_t blocks = 0;
    for (int c = 0; c < p->components; ++c) {
        pPlanes->stride[c] = paddedWidth / p->repH[c];
        pPlanes->rows[c] = p->mcuHeight / p->repV[c];
        pPlanes->blocksAcross[c] = pPlanes->stride[c] / 8;
        offset[c] = size;
        size += static_cast<size_t>(pPlanes->stride[c]) * static_cast<size_t>(pPlanes->rows[c]);
        blocks += static_cast<size_t>(pPlanes->blocksAcross[c]) *
                  static_cast<size_t>(pPlanes->rows[c] / 8);
    }
    const size_t coefOffset = size;
    // The extra 32 bytes cover the alignment gap skipped below.
    size += kCoefAlignment + blocks * 64 * sizeof(int32_t);
    if (!jpgReserveRowBuffer(p, size)) {
        JPG_LOG(kJpgLogError, kJpgUnitState, "Error!!MSGOut: %d, Allocate size: %d\n", 1,
                static_cast<int>(size));
        return JPGMsg_NoMemory;
    }
    const uintptr_t coefStart = reinterpret_cast<uintptr_t>(p->rowBuffer + coefOffset);
    int32_t* coef =
        reinterpret_cast<int32_t*>(p->rowBuffer + coefOffset + (-coefStart & (kCoefAlignment - 1)));
    for (int c = 0; c < p->components; ++c) {
        pPlanes->plane[c] = p->rowBuffer + offset[c];
        pPlanes->coef[c] = coef;
        coef += static_cast<ptrdiff_t>(pPlanes->blocksAcross[c]) * (pPlanes->rows[c] / 8) * 64;
    }
    return JPGMsg_Ok;
}

// Fills the planes for the MCU row at image line rowY from the caller's
// lines (pFirst is line lPosY): pixels past the width repeat the last
// pixel, lines past the height the last line.
void FillPlanes(const JPGJfifInfo* p, const Planes& planes, const uint8_t* pFirst, int32_t lPosY,
                int64_t bytesPerLine, int32_t rowY, const JpgRgbTables& rgb)
{
    // Every line read stays within the caller's strip. Strips other than the last end on a
    // multiple of 16 lines, so the clamp to height - 1 only applies in the last strip.
    const int32_t width = p->width;
    const int shift = rgb.shift;
    const JpgRgbLineFunction convert = jpgSelectRgbLine();
    const JpgRgbYccLineFunction convertAll = jpgSelectRgbYccLine();
    for (int ly = 0; ly < p->mcuHeight; ++ly) {
        const int32_t y = std::min(rowY + ly, p->height - 1);
        // bytesPerLine is 64-bit, so the line offset cannot overflow int32.
        const uint8_t* src = pFirst + (y - lPosY) * bytesPerLine;
        uint8_t* luma = planes.plane[0] + static_cast<ptrdiff_t>(ly) * planes.stride[0];
        if (p->components == 1) {
            std::memcpy(luma, src, static_cast<size_t>(width));
            std::memset(luma + width, src[width - 1],
                        static_cast<size_t>(planes.stride[0] - width));
            continue;
        }
        // Both chroma components share their sampling: on a line that has
        // chroma samples, one pass makes all three.
        const bool chromaLine = ly % p->repV[1] == 0;
        uint8_t* chroma[3] = {};
        for (int c = 1; c < 3; ++c)
            chroma[c] =
                planes.plane[c] + static_cast<ptrdiff_t>(ly / p->repV[c]) * planes.stride[c];
        // The combined pass steps repH[1] pixels for chroma. The single pass steps 1 and writes
        // luminance only.
        if (chromaLine)
            convertAll(src, width, p->repH[1], rgb, luma, chroma[1], chroma[2]);
        else
            convert(src, width, 1, rgb, 0, luma);
        std::memset(luma + width, luma[width - 1], static_cast<size_t>(planes.stride[0] - width));
        for (int c = 1; c < 3 && chromaLine; ++c) {
            const int32_t* tr = c == 1 ? rgb.cbR : rgb.crR;
            const int32_t* tg = c == 1 ? rgb.cbG : rgb.crG;
            const int32_t* tb = c == 1 ? rgb.cbB : rgb.crB;
            const int step = p->repH[c];
            // Example: width 101 with step 2 gives 51 samples, from pixels 0 through 100. The
            // stride is 56, so samples 51 to 55 take the chroma of the last pixel.
            const int inside = (width + step - 1) / step;  // samples whose pixel lies in the line
            if (inside < planes.stride[c]) {
                const uint8_t* px = src + 3 * (width - 1);
                std::memset(chroma[c] + inside, (tr[px[0]] + tg[px[1]] + tb[px[2]]) >> shift,
                            static_cast<size_t>(planes.stride[c] - inside));
            }
        }
    }
}

// Transforms every block of the planes, two neighbours at a time.
void TransformMcuRow(const JPGJfifInfo* p, const Planes& planes, const JpgReciprocals* reciprocals)
{
    // Blocks go in pairs, with a lone last block when the count is odd. Seven blocks across make
    // three pairs and one single. Coefficients advance 128 or 64 at a time, which keeps the
    // row-major order that EncodeMcuRow indexes.
    const JpgFdctFunction fdct = jpgSelectFdct();
    const JpgFdctPairFunction fdctPair = jpgSelectFdctPair();
    for (int c = 0; c < p->components; ++c) {
        // Each component divides by the reciprocals of its own quantisation table.
        const JpgReciprocals& r = reciprocals[p->Tq[c]];
        const int across = planes.blocksAcross[c];
        int32_t* coef = planes.coef[c];
        for (int by = 0; by < planes.rows[c] / 8; ++by) {
            const uint8_t* row =
                planes.plane[c] + static_cast<ptrdiff_t>(by) * 8 * planes.stride[c];
            int bx = 0;
            for (; bx + 1 < across; bx += 2, coef += 128)
                fdctPair(row + bx * 8, planes.stride[c], r, coef);
            if (bx < across) {
                fdct(row + bx * 8, planes.stride[c], r, coef);
                coef += 64;
            }
        }
    }
}

// Codes the MCU row's transformed blocks into the segment.
int32_t EncodeMcuRow(JPGJfifInfo* p, const Planes& planes, JPGECS* pSegment, int32_t mcusPerLine)
{
    // In MCU m, component c's block (by, bx) sits at block column m * h + bx of block row by. At
    // 2x2 that is luma blocks 2m and 2m + 1 of both rows, then Cb block m, then Cr block m.
    const JpgAcTermsFunction acTerms = jpgSelectAcTerms();
    alignas(32) uint32_t terms[64];
    // The writer works on a copy of the segment's position. Save writes it back, and the writer is
    // rebuilt after each reserve because the data may have moved.
    JpgBitWriter writer(*pSegment);
    for (int32_t m = 0; m < mcusPerLine; ++m) {
        // Room for the worst MCU before coding it (the spare behind it takes
        // the bit writer's eight-byte stores).
        if (writer.BytePosition() > pSegment->capacity - kJpgSegmentSpare - kJpgWorstMcuBytes) {
            writer.Save();  // the partly filled byte stays in the data
            // bytePos + 1 keeps the partly written byte within the reserved size.
            if (!jpgReserveECSBytes(pSegment, pSegment->bytePos + 1, kJpgWorstMcuBytes)) {
                JPG_LOG(kJpgLogError, kJpgUnitState, "Error!!MSGOut: %d, Allocate ECS\n",
                        JPGMsg_NoMemory);
                return JPGMsg_NoMemory;
            }
            writer = JpgBitWriter(*pSegment);
        }
        for (int c = 0; c < p->components; ++c) {
            const int h = p->H[c], v = p->V[c];
            for (int by = 0; by < v; ++by) {
                for (int bx = 0; bx < h; ++bx) {
                    const int32_t* coef =
                        planes.coef[c] +
                        (static_cast<ptrdiff_t>(by) * planes.blocksAcross[c] + m * h + bx) * 64;
                    const uint64_t nonZero = acTerms(coef, terms);
                    // DC predictors live in the segment, so they carry over between strips within
                    // a segment.
                    jpgEncodeBlock(writer, coef, terms, nonZero, &pSegment->dcPred[c],
                                   *p->dc[p->Td[c]], *p->ac[p->Ta[c]]);
                }
            }
        }
        ++pSegment->mcuCount;
    }
    // Stores the position, so the next strip continues in the same segment.
    writer.Save();
    return JPGMsg_Ok;
}

}  // namespace

int32_t LFJPGJpegEncoder(int32_t lJpgSampling, int32_t lQuality, int32_t bitsPerPixel,
                         int32_t width, int32_t height, int32_t xResolution, int32_t yResolution)
{
    JPG_LOG(kJpgLogState, kJpgUnitState, "In\n");
    // Height 0 passes here and is stored as the maximum by SetUp. Quality runs 0 to 100.
    if (!ValidSampling(lJpgSampling) || lQuality > 100 || lQuality < 0)
        return Fail(JPGMsg_BadParameter);
    if ((bitsPerPixel != 8 && bitsPerPixel != 24) || width > kJpgMaxDimension ||
        height > kJpgMaxDimension)
        return Fail(JPGMsg_NotSupported);
    if (height < 0 || width <= 0)
        return Fail(JPGMsg_BadParameter);
    if (jpegEn == nullptr) {
        jpegEn = jpgNewRecord();
        if (jpegEn == nullptr) {
            JPG_LOG(kJpgLogError, kJpgUnitState, "Error!!MSGOut: %d, Allocate size: %d\n",
                    JPGMsg_NoMemory, static_cast<int>(sizeof(JPGJfifInfo)));
            return JPGMsg_NoMemory;
        }
    }
    // The record is reused, so its previous image's contents are cleared before SetUp.
    jpgResetJpeg(jpegEn);
    const int32_t result = SetUp(jpegEn, lJpgSampling, lQuality, bitsPerPixel, width, height,
                                 xResolution, yResolution);
    if (result != JPGMsg_Ok) {
        // A failed set-up releases the record, so no partly built tables stay behind.
        LFJPGResetJpegEncoder();
        return Fail(result);
    }
    JPG_LOG(kJpgLogState, kJpgUnitState, "MSGOut: %d\n", JPGMsg_Ok);
    return JPGMsg_Ok;
}

int32_t LFJPGWriteStrip(const uint8_t* pBuffer, int32_t lPosY, int32_t lLinesNum,
                        int32_t lBytesPerLine, uint32_t* pulJFIFSize)
{
    JPG_LOG(kJpgLogState, kJpgUnitState, "In\n");
    JPGJfifInfo* p = jpegEn;
    if (p == nullptr)
        return StripFail(JPGMsg_WrongSequence, pulJFIFSize);
    // The size is zeroed only at the first strip; middle strips leave it as it was.
    if (lPosY == 0 && pulJFIFSize != nullptr)
        *pulJFIFSize = 0;
    // Rechecks the stored size, which catches a height 0 that became the maximum.
    if (p->width < 1 || p->width > kJpgMaxDimension || p->height < 1 ||
        p->height > kJpgMaxDimension)
        return StripFail(JPGMsg_NotSupported, pulJFIFSize);
    if (pBuffer == nullptr || lPosY < 0 || lPosY >= p->height || lLinesNum < 0 ||
        lLinesNum > p->height)
        return StripFail(JPGMsg_BadParameter, pulJFIFSize);
    // The sum is formed in 64 bits. Example: lPosY 4096 with 16 lines and height 4100 gives end
    // 4100.
    const int32_t end =
        static_cast<int32_t>(std::min<int64_t>(p->height, static_cast<int64_t>(lPosY) + lLinesNum));
    // Strips other than the last must be multiples of 16 lines. This keeps every MCU row (8 or 16
    // lines) inside one strip, because FillPlanes reads all of its lines from pBuffer.
    if ((lLinesNum % 16 != 0 && end < p->height) || pulJFIFSize == nullptr)
        return StripFail(JPGMsg_BadParameter, pulJFIFSize);
    if (p->segments == nullptr)
        return StripFail(JPGMsg_WrongSequence, pulJFIFSize);
    if (lBytesPerLine < static_cast<int64_t>(p->components) * p->width)
        return StripFail(JPGMsg_BadParameter, pulJFIFSize);
    // Strips come in order: each starts where the previous one ended.
    if (lPosY != p->nextLine)
        return StripFail(JPGMsg_WrongSequence, pulJFIFSize);
    int32_t result = JPGMsg_Ok;
    // Segments are planned once, at the first strip.
    if (lPosY == 0) {
        result = PlanSegments(p);
        if (result != JPGMsg_Ok)
            return StripFail(result, pulJFIFSize);
    }

    const int32_t mcusPerLine = (p->width + p->mcuWidth - 1) / p->mcuWidth;
    Planes planes{};
    // The padded width is whole MCUs, so planes always hold whole blocks.
    result = PreparePlanes(p, mcusPerLine * p->mcuWidth, &planes);
    if (result != JPGMsg_Ok)
        return StripFail(result, pulJFIFSize);
    JpgRgbTables rgb;
    if (p->components == 3)
        jpgCreateRGBToYCbCr(&rgb, kRgbShift);
    // Reciprocals are rebuilt for each strip from the stored factors. Table 1 exists only for
    // colour.
    JpgReciprocals reciprocals[2];
    for (int t = 0; t < 2; ++t) {
        if (p->quant[t] != nullptr)
            jpgBuildReciprocals(p->quant[t]->factors, &reciprocals[t]);
    }
    // lPosY starts on a multiple of 16, so each rowY starts an MCU row.
    for (int32_t rowY = lPosY; rowY < end; rowY += p->mcuHeight) {
        FillPlanes(p, planes, pBuffer, lPosY, lBytesPerLine, rowY, rgb);
        // Segment heights are multiples of mcuHeight, so each MCU row belongs to exactly one
        // segment.
        const int32_t index = rowY / p->segmentLines;
        JPGECS* pSegment = p->segmentIndex[index];
        // A new segment starts as large as the one before it ended, plus a
        // quarter, so it seldom grows (and copies) on the way.
        if (index > 0 && rowY % p->segmentLines == 0) {
            // Example: a previous segment of 40000 bytes presizes the next one to 50000 plus one
            // worst MCU.
            const int64_t expected =
                p->segmentIndex[index - 1]->length * int64_t{5} / 4 + kJpgWorstMcuBytes;
            // The upper limit keeps the cast to int32 exact.
            if (expected > pSegment->capacity && expected < std::numeric_limits<int32_t>::max() &&
                !jpgPresizeECS(pSegment, static_cast<int32_t>(expected)))
                return StripFail(JPGMsg_NoMemory, pulJFIFSize);
        }
        TransformMcuRow(p, planes, reciprocals);
        result = EncodeMcuRow(p, planes, pSegment, mcusPerLine);
        if (result != JPGMsg_Ok)
            return StripFail(result, pulJFIFSize);
        const int32_t segmentEnd =
            std::min(p->height, (rowY / p->segmentLines + 1) * p->segmentLines);
        // The segment's last MCU row fixes its length, counting a partial byte. Example: with
        // 512-line segments and height 3508, row 3504 ends the last segment.
        if (rowY + p->mcuHeight >= segmentEnd)
            pSegment->length = pSegment->bytePos + (pSegment->bitPos > 0 ? 1 : 0);
    }
    // The next strip must start here. Once end reaches the height, any further strip fails its
    // lPosY check.
    p->nextLine = end;

    if (end >= p->height) {
        result = jpgWriteJFIFInfo(p);
        if (result != JPGMsg_Ok)
            return StripFail(result, pulJFIFSize);
        *pulJFIFSize = static_cast<uint32_t>(p->streamLength);
        // Segments become spares for the next image and are unlinked, so the record no longer
        // lists them.
        KeepSegments(p->segments);
        p->segments = p->cursor = nullptr;
        p->segmentCount = 0;
        JPG_LOG(kJpgLogState, kJpgUnitState, "Out: *pulJFIFSize=%ld\n",
                static_cast<long>(*pulJFIFSize));
    }
    JPG_LOG(kJpgLogState, kJpgUnitState, "MSGOut: %d\n", JPGMsg_Ok);
    return JPGMsg_Ok;
}

// Uses the whole height as one strip. end then equals the height, so the 16-line rule does not
// apply.
int32_t LFJPGWriteImage(const uint8_t* pBuffer, int32_t lBytesPerLine, uint32_t* pulJFIFSize)
{
    if (jpegEn == nullptr)
        return StripFail(JPGMsg_WrongSequence, pulJFIFSize);
    return LFJPGWriteStrip(pBuffer, 0, jpegEn->height, lBytesPerLine, pulJFIFSize);
}

int32_t LFJPGReadJFIF(uint8_t* pJFIF, uint32_t ulJFIFSize)
{
    int32_t result = JPGMsg_Ok;
    JPGJfifInfo* p = jpegEn;
    // Without a finished stream, the result is WrongSequence.
    if (p == nullptr || p->stream == nullptr || p->streamLength == 0)
        result = JPGMsg_WrongSequence;
    else if (pJFIF == nullptr || ulJFIFSize < static_cast<uint32_t>(p->streamLength))
        result = JPGMsg_NoMemory;
    else
        std::memcpy(pJFIF, p->stream, static_cast<size_t>(p->streamLength));
    if (result != JPGMsg_Ok)
        JPG_LOG(kJpgLogError, kJpgUnitState, "Error!!MSGOut: %d\n", result);
    // The state is released on success and on failure alike.
    LFJPGResetJpegEncoder();
    return result;
}

int32_t jpgTakeJFIF(uint8_t** ppJFIF, uint32_t ulJFIFSize)
{
    int32_t result = JPGMsg_Ok;
    JPGJfifInfo* p = jpegEn;
    if (p == nullptr || p->stream == nullptr || p->streamLength == 0)
        result = JPGMsg_WrongSequence;
    else if (ppJFIF == nullptr || ulJFIFSize != static_cast<uint32_t>(p->streamLength))
        result = JPGMsg_BadParameter;
    // The stream's block passes to the caller; p->stream is cleared so releasing the record keeps
    // it.
    if (result == JPGMsg_Ok) {
        // The block was sized for the worst stuffing: give back the rest.
        uint8_t* pBlock = static_cast<uint8_t*>(jpgAllocateRetry(p->stream, ulJFIFSize));
        // If shrinking fails, the larger block is handed over unchanged.
        if (pBlock != nullptr)
            p->stream = pBlock;
        *ppJFIF = p->stream;
        p->stream = nullptr;
        p->streamLength = 0;
    } else {
        JPG_LOG(kJpgLogError, kJpgUnitState, "Error!!MSGOut: %d\n", result);
    }
    LFJPGResetJpegEncoder();
    return result;
}

int32_t LFJPGResetJpegEncoder()
{
    // When there is no state this only logs. Spare segments are kept.
    if (jpegEn != nullptr) {
        jpgFreeRecord(jpegEn);
        jpegEn = nullptr;
    }
    JPG_LOG(kJpgLogState, kJpgUnitState, "Reset Jpeg Encoder\n");
    return JPGMsg_Ok;
}

int32_t LFJPGJpegEncoderImage(const uint8_t* pBuffer, int32_t lJpgSampling, int32_t lQuality,
                              int32_t bitsPerPixel, int32_t width, int32_t height,
                              int32_t lBytesPerLine, int32_t xResolution, int32_t yResolution,
                              uint32_t* pulJFIFSize)
{
    if (pulJFIFSize != nullptr)
        *pulJFIFSize = 0;
    // Unlike LFJPGJpegEncoder, a height of 0 is rejected here. Every failure releases the state
    // and reports 0.
    if (pBuffer == nullptr || !ValidSampling(lJpgSampling) || lQuality > 100 || lQuality < 0 ||
        height <= 0 || width <= 0 || pulJFIFSize == nullptr)
        return StripFail(JPGMsg_BadParameter, pulJFIFSize);
    if ((bitsPerPixel != 8 && bitsPerPixel != 24) || width > kJpgMaxDimension ||
        height > kJpgMaxDimension)
        return StripFail(JPGMsg_NotSupported, pulJFIFSize);
    int32_t result = LFJPGJpegEncoder(lJpgSampling, lQuality, bitsPerPixel, width, height,
                                      xResolution, yResolution);
    if (result == JPGMsg_Ok)
        result = LFJPGWriteImage(pBuffer, lBytesPerLine, pulJFIFSize);
    if (result != JPGMsg_Ok)
        return StripFail(result, pulJFIFSize);
    return JPGMsg_Ok;
}

bool jpgHasEncoderState()
{
    // True between a successful set-up and the release that follows writing, reading or any
    // failure.
    return jpegEn != nullptr;
}
