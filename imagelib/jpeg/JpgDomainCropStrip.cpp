// JPGKWJpegCropStrip: a side's document box handed out chunk by chunk.
//
// Method: on the first call the activity pass reads the whole side, chunk
// after chunk, and stores the box in the side record (without cropping
// the box is the whole side). Each call then hands out the box rows of
// one chunk, from the side's next row on, and advances nOutLine; chunks
// above the box are skipped undecoded.
#include <algorithm>
#include <limits>

#include "jpeg/JpgCropBox.h"
#include "jpeg/JpgDecoderState.h"
#include "jpeg/JpgDomainCrop.h"
#include "jpeg/JpgEncoderState.h"
#include "jpeg/JpgQualityCode.h"

#include "frame/ArgumentLog.h"

namespace {

// Two strips of the hand-out and an MCU row of rounding each.
constexpr int32_t kDecodedRows = 2 * (160 + 16);
// Most rows of one output strip.
constexpr int32_t kMaxStripLines = 65520;
// A raw output strip that cannot be allocated shrinks by this many rows
// while it stays above the floor.
constexpr int64_t kShrinkRows = 4096;
constexpr int64_t kShrinkFloorRows = 2048;

// Returns null for a zero size or one above 32 bits, since AllocateMemory takes a 32-bit size.
uint8_t* Allocate(uint64_t size)
{
    if (size == 0 || size > std::numeric_limits<uint32_t>::max())
        return nullptr;
    return static_cast<uint8_t*>(AllocateMemory(nullptr, static_cast<uint32_t>(size), 0));
}

// For JPEG output, any value outside 1..65520 becomes 65520. For raw output, the value is clamped
// to 0..65520, and 0 means no limit, since HandOutStrip applies only a positive limit. For
// example, -5 gives 65520 for JPEG but 0 (no limit) for raw.
int32_t StripLimit(bool jpegOut, int32_t lMaxStripLines)
{
    if (jpegOut)
        return lMaxStripLines >= 1 && lMaxStripLines <= kMaxStripLines ? lMaxStripLines
                                                                       : kMaxStripLines;
    return std::clamp(lMaxStripLines, 0, kMaxStripLines);
}

// Logs the side record's input fields.
void LogSide(const JPGCropSide* p)
{
    JPG_LOG(kJpgLogFront, kJpgUnitFront, "In: pJPGCrop->nImageStripNum=%d\n", p->nImageStripNum);
    JPG_LOG(kJpgLogFront, kJpgUnitFront, "In: pJPGCrop->nIsJpeg=%d\n", p->nIsJpeg);
    JPG_LOG(kJpgLogFront, kJpgUnitFront, "In: pJPGCrop->nChannels=%d\n", p->nChannels);
    JPG_LOG(kJpgLogFront, kJpgUnitFront, "In: pJPGCrop->nDepth=%d\n", p->nDepth);
    JPG_LOG(kJpgLogFront, kJpgUnitFront, "In: pJPGCrop->nImageWidth=%d\n", p->nImageWidth);
    JPG_LOG(kJpgLogFront, kJpgUnitFront, "In: pJPGCrop->nImageHeight=%d\n", p->nImageHeight);
    JPG_LOG(kJpgLogFront, kJpgUnitFront, "In: pJPGCrop->nImageWidthStep=%d\n", p->nImageWidthStep);
    JPG_LOG(kJpgLogFront, kJpgUnitFront, "In: pJPGCrop->nOutLine=%d\n", p->nOutLine);
}

// First row and rows of the chunk holding row y; false when none does.
bool ChunkOf(const JPGCropSide* p, int64_t y, int64_t* pFirst, int64_t* pLines)
{
    int64_t first = 0;
    for (const JPGCropNode* n = p->pFirst; n != nullptr; n = n->pNext) {
        const int64_t lines = std::max(n->nLines, 0);
        if (y >= first && y < first + lines) {
            *pFirst = first;
            *pLines = lines;
            return true;
        }
        first += lines;
    }
    return false;
}

// last is set when the side has no rows left to hand out; rows, bytesPerLine and jfifSize then
// stay 0.
struct StripResult {
    int32_t rows = 0;
    int32_t bytesPerLine = 0;
    uint32_t jfifSize = 0;
    bool last = false;
};

JpgFrontResult HandOutStrip(JPGCropSide* side, int32_t lDoCrop, bool jpegIn, bool jpegOut,
                            int32_t limit, const JpgQualityCode& quality, uint8_t** pDes,
                            bool* pAllocated, StripResult* pOut)
{
    const int32_t channels = side->nChannels;
    const int32_t bits = channels * side->nDepth;
    const int32_t width = side->nImageWidth;
    // Decoded JPEG rows are packed, so their stride comes from the width. Raw rows use the
    // record's step.
    const int32_t stride = jpegIn ? width * channels : side->nImageWidthStep;
    JpgCropRows rows(side->pFirst, jpegIn, width, channels, stride);
    // Reserves 2 * (160 + 16) = 352 decoded rows.
    if (jpegIn && !rows.ReserveDecoded(kDecodedRows)) {
        JPG_LOG(kJpgLogError, kJpgUnitFront, "Error!!Memory allocated failed, size=%u\n",
                static_cast<unsigned>(static_cast<uint64_t>(kDecodedRows) * stride));
        return {ERR_LOWMEMORY, SS_LOWMEMORY};
    }

    // The box is found only on the first call (nOutLine below 1). Later calls reuse the box stored
    // in the side record.
    if (lDoCrop && side->nOutLine < 1) {
        JpgCropBox box{};
        const JpgFrontResult r = jpgFindDocumentBox(
            rows, JpgCropEntry::Strip, width, side->nImageHeight, channels, side->nResolutionX,
            side->nResolutionY, kJpgCropSideBackgroundInches, &box);
        if (r.msg != ERR_SUCCESS)
            return r;
        side->nCropTop = box.top;
        side->nCropLeft = box.left;
        side->nCropRight = box.right;
        side->nCropBottom = box.bottom;
        side->nOutWidth = box.right - box.left;
        side->nOutHeight = box.bottom - box.top;
        side->nOutWidthStep = channels * side->nOutWidth;
        // The activity pass consumed the chunks, so the hand-out reads again from the top.
        rows.Restart();
    }

    int64_t chunkFirst = 0, chunkLines = 0;
    if (!ChunkOf(side, side->nOutLine, &chunkFirst, &chunkLines) ||
        (side->nCropTop >= chunkFirst + chunkLines &&
         !ChunkOf(side, side->nCropTop, &chunkFirst, &chunkLines))) {
        JPG_LOG(kJpgLogError, kJpgUnitFront, "Error!!No chunk holds row %d.\n", side->nOutLine);
        return {ERR_BADVALUE, SS_ILLEGALDATA};
    }
    // Chunks wholly above the box are skipped.
    side->nOutLine = static_cast<int32_t>(std::max<int64_t>(side->nOutLine, chunkFirst));
    // Continuing the example: from = 2500, and to = min(3000, crop bottom), shortened to from +
    // limit when a limit is set.
    const int64_t from = std::max(side->nCropTop, side->nOutLine);
    int64_t to = std::min<int64_t>(chunkFirst + chunkLines, side->nCropBottom);
    if (limit > 0)
        to = std::min<int64_t>(to, from + limit);
    // An empty range means the box is used up, so the call reports last with no rows.
    if (to <= from) {
        pOut->last = true;
        return {ERR_SUCCESS, SS_SUCCESS};
    }

    JpgCropSink sink{};
    sink.jpeg = jpegOut;
    sink.leftBytes = side->nCropLeft * channels;
    // Limits the bytes copied per row so the copy never reads past the end of a source row.
    sink.copyBytes = std::min(side->nOutWidthStep, stride - sink.leftBytes);
    if (jpegOut) {
        // The encoder is sized to this strip's rows, so each strip becomes a JPEG of its own.
        const int32_t code = LFJPGJpegEncoder(quality.sampling, quality.quality, bits,
                                              side->nOutWidth, static_cast<int32_t>(to - from),
                                              side->nResolutionX, side->nResolutionY);
        if (code < 0) {
            JPG_LOG(kJpgLogError, kJpgUnitFront, "Error!!Kwellan Jpeg failed: Msg=%d\n", code);
            return {ERR_ILLEGALDATA, SS_PROCESSFAIL};
        }
    } else {
        if (*pDes == nullptr) {
            // On a failed allocation, the row count drops by 4096, rounded down to a multiple of
            // 16, for as long as the result stays above 2048. For example, 10000 rows fails, then
            // 5904 is tried. (5904 - 4096) rounds to 1808, which is at or below the floor, so 5904
            // is tried once more and the loop stops.
            int64_t count = to - from;
            for (;;) {
                *pDes = Allocate(static_cast<uint64_t>(count) * side->nOutWidthStep);
                if (*pDes != nullptr)
                    break;
                const int64_t shorter = (count - kShrinkRows) / 16 * 16;
                if (shorter <= kShrinkFloorRows) {
                    *pDes = Allocate(static_cast<uint64_t>(count) * side->nOutWidthStep);
                    break;
                }
                count = shorter;
            }
            if (*pDes == nullptr) {
                JPG_LOG(kJpgLogError, kJpgUnitFront, "Error!!Memory allocated failed, size=%u\n",
                        static_cast<unsigned>(std::min<uint64_t>(
                            static_cast<uint64_t>(count) * side->nOutWidthStep, 0xFFFFFFFFu)));
                return {ERR_LOWMEMORY, SS_LOWMEMORY};
            }
            *pAllocated = true;
            // The strip ends where the allocated rows end; the remaining rows go out in later
            // calls.
            to = from + count;
        }
        sink.pRaw = *pDes;
        sink.rawStride = side->nOutWidthStep;
    }

    const JpgFrontResult r =
        jpgHandOutBox(rows, from, to, sink, JpgCropEntry::Strip, pDes, pAllocated);
    if (r.msg != ERR_SUCCESS)
        return r;
    pOut->rows = static_cast<int32_t>(to - from);
    pOut->bytesPerLine = jpegOut ? 0 : side->nOutWidthStep;
    pOut->jfifSize = jpegOut ? sink.jfifSize : 0;
    // The next call starts from the row after this strip.
    side->nOutLine = static_cast<int32_t>(to);
    return {ERR_SUCCESS, SS_SUCCESS};
}

}  // namespace

// Hands out one strip per call. The caller calls again while the status is SS_MORESTRIPS, and
// stops when it is SS_SUCCESS or the call fails.
LF_MSG JPGKWJpegCropStrip(int32_t lNumThreads, int32_t lDoCrop, int32_t lDoInputJpeg,
                          JPGCropSide* pJPGCrop, int32_t lDoOutputJpeg, int32_t lMaxStripLines,
                          int32_t lQuality, uint8_t** pDes, uint32_t* pulJpegSizeDes,
                          int32_t* plDesStripHeight, int32_t* plDesWidth, int32_t* plDesHeight,
                          int32_t* plDesBytesPerLine, LF_STATUS* pStatus)
{
    JPG_LOG(kJpgLogFront, kJpgUnitFront, "In\n");
    LFLogArguments(LF_LOG_SITE(kJpgLogFront, kJpgUnitFront, "In"),
                   {{"lNumThreads", lNumThreads},
                    {"lDoCrop", lDoCrop},
                    {"lDoInputJpeg", lDoInputJpeg},
                    {"lDoOutputJpeg", lDoOutputJpeg},
                    {"lMaxStripLines", lMaxStripLines},
                    {"lQuality", lQuality},
                    {"pDes", static_cast<void*>(pDes)}});

    const JpgQualityCode quality = jpgDecodeQualityCode(lQuality);
    const bool jpegIn = lDoInputJpeg != 0;
    const bool jpegOut = lDoOutputJpeg != 0;
    const int32_t limit = StripLimit(jpegOut, lMaxStripLines);
    // The codec state is reset before the call starts, and again at the end of it.
    if (jpegIn)
        LFJPGResetJpegDecoder();
    if (jpegOut)
        LFJPGResetJpegEncoder();

    JpgFrontResult r{ERR_SUCCESS, SS_SUCCESS};
    JPGCropSide* side = pJPGCrop;
    // With no side record there is nothing to read. The status is still set when a pointer for it
    // is given.
    if (side == nullptr) {
        JPG_LOG(kJpgLogError, kJpgUnitFront, "Error!!Kwellan Jpeg failed: Out=%d, Status=%d\n",
                ERR_BADVALUE, SS_BADNIDATA);
        if (pStatus != nullptr)
            *pStatus = SS_BADNIDATA;
        return ERR_BADVALUE;
    }
    LogSide(side);
    // Kept so that a failed call leaves nOutLine where it was and a retry starts at the same row.
    const int32_t entryOutLine = side->nOutLine;
    // On the first call the box defaults to the whole side. HandOutStrip overwrites it when
    // cropping.
    if (side->nOutLine < 1) {
        side->nCropTop = side->nCropLeft = 0;
        side->nCropRight = side->nOutWidth = side->nImageWidth;
        side->nCropBottom = side->nOutHeight = side->nImageHeight;
        side->nOutWidthStep = side->nImageWidthStep;
    }
    StripResult out;
    // A side already read to its box bottom is reported as finished, with no checks and no
    // reading.
    if (side->nOutLine >= side->nCropBottom) {
        out.last = true;
    } else {
        const int32_t bits = side->nChannels * side->nDepth;
        if (pStatus == nullptr) {
            r = {ERR_BADVALUE, SS_SUCCESS};
        } else if (lNumThreads < 1) {
            r = {ERR_BADVALUE, SS_ILLEGALDATA};
        } else if (pDes == nullptr || side->pFirst == nullptr || plDesWidth == nullptr ||
                   plDesStripHeight == nullptr || plDesHeight == nullptr ||
                   side->pFirst->pMemory == nullptr) {
            r = {ERR_BADVALUE, SS_BADNIDATA};
        } else if ((bits != 8 && bits != 24) || side->nDepth != 8) {
            r = {ERR_NOTSUPPORT, SS_BITSUNSUPPORTED};
        } else if (side->nImageHeight < 1 || side->nImageWidth < 1 ||
                   (!jpegIn &&
                    side->nImageWidthStep < static_cast<int64_t>(side->nImageWidth) * bits / 8)) {
            r = {ERR_BADVALUE, SS_ILLEGALDATA};
        } else if (jpegOut && pulJpegSizeDes == nullptr) {
            r = {ERR_BADVALUE, SS_BADNIDATA};
        } else if (jpegOut && !quality.samplingDefined) {
            r = {ERR_BADVALUE, SS_ILLEGALDATA};
        } else if (!jpegOut && plDesBytesPerLine == nullptr) {
            r = {ERR_BADVALUE, SS_BADNIDATA};
        }
        if (r.msg != ERR_SUCCESS)
            JPG_LOG(kJpgLogError, kJpgUnitFront, "Error!!Kwellan Jpeg failed: Out=%d, Status=%d\n",
                    r.msg, r.status);
        if (pStatus == nullptr)
            return r.msg;
    }

    bool allocated = false;
    if (r.msg == ERR_SUCCESS && !out.last)
        r = HandOutStrip(side, lDoCrop, jpegIn, jpegOut, limit, quality, pDes, &allocated, &out);

    if (jpegIn)
        LFJPGResetJpegDecoder();
    if (jpegOut)
        LFJPGResetJpegEncoder();
    // On failure, the row position is restored, a block this call allocated is freed, and every
    // size is reported as zero.
    if (r.msg != ERR_SUCCESS) {
        side->nOutLine = entryOutLine;
        if (allocated) {
            FreeMemory(*pDes);
            *pDes = nullptr;
        }
        out = StripResult{};
    } else if (out.last || side->nOutLine >= side->nCropBottom) {
        side->nOutLine = side->nImageHeight;
        r.status = SS_SUCCESS;
    } else {
        // Tells the caller that box rows remain for another call.
        r.status = SS_MORESTRIPS;
    }
    // Once finished, every output is zero, the width and height included.
    if (out.last) {
        out = StripResult{};
        if (plDesWidth != nullptr)
            *plDesWidth = 0;
        if (plDesHeight != nullptr)
            *plDesHeight = 0;
    } else {
        // Width and height are those of the whole box, not of this strip, and are zero on failure.
        const int32_t width = r.msg == ERR_SUCCESS ? side->nOutWidth : 0;
        const int32_t height = r.msg == ERR_SUCCESS ? side->nOutHeight : 0;
        if (plDesWidth != nullptr)
            *plDesWidth = width;
        if (plDesHeight != nullptr)
            *plDesHeight = height;
    }
    if (plDesStripHeight != nullptr)
        *plDesStripHeight = out.rows;
    if (pulJpegSizeDes != nullptr)
        *pulJpegSizeDes = out.jfifSize;
    if (plDesBytesPerLine != nullptr)
        *plDesBytesPerLine = out.bytesPerLine;
    if (pStatus != nullptr)
        *pStatus = r.status;
    JPG_LOG(kJpgLogFront, kJpgUnitFront, "Out: plDesStripHeight[0]=%d\n", out.rows);
    // Logs the side's box width and height, even when the outputs written were zero.
    JPG_LOG(kJpgLogFront, kJpgUnitFront, "Out: plDesWidth[0]=%d\n", side->nOutWidth);
    JPG_LOG(kJpgLogFront, kJpgUnitFront, "Out: plDesHeight[0]=%d\n", side->nOutHeight);
    if (jpegOut)
        JPG_LOG(kJpgLogFront, kJpgUnitFront, "Out: pulJpegSizeDes[0]=%u\n", out.jfifSize);
    else
        JPG_LOG(kJpgLogFront, kJpgUnitFront, "Out: plDesBytesPerLine[0]=%d\n", out.bytesPerLine);
    JPG_LOG(kJpgLogFront, kJpgUnitFront, "Out: *pStatus=%d\n", r.status);
    JPG_LOG(kJpgLogFront, kJpgUnitFront, "MSGOut: %d\n", r.msg);
    return r.msg;
}
