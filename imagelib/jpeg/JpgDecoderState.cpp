// The decoder state layer: the stream kept between strip calls.
//
//   LFJPGWriteJFIF          parse a stream; keep it as the decoder state or
//                           (header-only) just report its geometry
//   LFJPGJpegDecoderStrip   decode lines [y, y + n) of the kept stream
//   LFJPGJpegDecoder        the whole image
//   LFJPGResetJpegDecoder   drop the kept state
//
// Method: a strip is decoded MCU row by MCU row. Each row's MCUs are taken
// from the restart segments that hold them (segment j holds MCUs
// j * interval ...), each segment resuming at its own read position, into
// component planes; the row's lines inside the strip are then upsampled
// by repetition, converted to RGB (or copied for grey) and cut to the
// image's width. MCUs before a segment's read position that no strip
// asked for are decoded and discarded, so skipped strips still decode
// correctly; asking again for MCUs already decoded is out of sequence.
#include "jpeg/JpgDecoderState.h"

#include <algorithm>
#include <cstring>

#include "jpeg/JpgColourConvert.h"
#include "jpeg/JpgDecode.h"
#include "jpeg/JpgMarkers.h"

namespace {

JPGJfifInfo* jpegDe = nullptr;

constexpr int kYccShift = 12;

const JpgYccTables& DecoderYccTables()
{
    static const JpgYccTables tables = [] {
        JpgYccTables t;
        jpgBuildYccTables(&t, kYccShift);
        return t;
    }();
    return tables;
}

int32_t StripFail(int32_t code)
{
    JPG_LOG(kJpgLogError, kJpgUnitState, "Error!!MSGOut: %d\n", code);
    LFJPGResetJpegDecoder();
    return code;
}

// Planes of one MCU row, then three full-width lines for chroma expansion.
int32_t PrepareRowBuffer(JPGJfifInfo* p, int mcusPerLine, JpgMcuRowPlanes* pPlanes,
                         uint8_t* pExpand[3])
{
    size_t size = 0;
    size_t offset[kJpgMaxComponents] = {};
    for (int c = 0; c < p->components; ++c) {
        pPlanes->stride[c] = mcusPerLine * p->H[c] * 8;
        offset[c] = size;
        size += static_cast<size_t>(pPlanes->stride[c]) * p->V[c] * 8;
    }
    const size_t lineSize = static_cast<size_t>(mcusPerLine) * static_cast<size_t>(p->mcuWidth);
    const size_t expandOffset = size;
    size += 3 * lineSize;
    if (!jpgReserveRowBuffer(p, size)) {
        JPG_LOG(kJpgLogError, kJpgUnitState, "Error!!MSGOut: %d, Allocate size: %d\n",
                JPGMsg_NoMemory, static_cast<int>(size));
        return JPGMsg_NoMemory;
    }
    for (int c = 0; c < p->components; ++c)
        pPlanes->plane[c] = p->rowBuffer + offset[c];
    for (int i = 0; i < 3; ++i)
        pExpand[i] = p->rowBuffer + expandOffset + static_cast<size_t>(i) * lineSize;
    return JPGMsg_Ok;
}

// Decodes MCU row `row` into the planes from the segments that hold it.
int32_t DecodeMcuRow(JPGJfifInfo* p, int64_t row, int64_t mcusPerLine, int64_t interval,
                     const JpgMcuRowPlanes& planes)
{
    const int64_t first = row * mcusPerLine;
    const int64_t stop = first + mcusPerLine;
    for (int64_t m = first; m < stop;) {
        const int64_t j = m / interval;
        if (j >= p->segmentCount)
            return JPGMsg_DamagedData;  // the stream holds fewer MCUs than the frame
        JPGECS* pSegment = p->segmentIndex[j];
        const int64_t segmentFirst = j * interval;
        const int64_t chunkEnd = std::min(stop, segmentFirst + interval);
        int64_t resume = segmentFirst + pSegment->mcuCount;
        if (resume > m)
            return JPGMsg_WrongSequence;
        while (resume < m) {
            // Catch up on MCUs of strips that were skipped.
            const int64_t n = std::min<int64_t>(m - resume, 1 << 20);
            const int32_t result =
                jpgDecodeMCURun(p, pSegment, planes, 0, static_cast<int>(n), true);
            if (result != JPGMsg_Ok)
                return result;
            resume += n;
        }
        const int32_t result = jpgDecodeMCURun(p, pSegment, planes, static_cast<int>(m - first),
                                               static_cast<int>(chunkEnd - m), false);
        if (result != JPGMsg_Ok)
            return result;
        m = chunkEnd;
    }
    return JPGMsg_Ok;
}

// Writes line `ly` of the decoded MCU row as output pixels.
void EmitLine(const JPGJfifInfo* p, const JpgMcuRowPlanes& planes, uint8_t* const pExpand[3],
              int ly, uint8_t* pOut, const JpgYccLineFunctions& convert)
{
    const int width = p->width;
    if (p->components == 1) {
        std::memcpy(pOut, planes.plane[0] + static_cast<ptrdiff_t>(ly) * planes.stride[0],
                    static_cast<size_t>(width));
        return;
    }
    const uint8_t* rows[3];
    for (int c = 0; c < 3; ++c)
        rows[c] = planes.plane[c] + static_cast<ptrdiff_t>(ly / p->repV[c]) * planes.stride[c];
    const JpgYccTables& tables = DecoderYccTables();
    if (p->repH[0] == 1 && p->repH[1] == 2 && p->repH[2] == 2) {
        convert.halfChroma(rows[0], rows[1], rows[2], pOut, width, tables);
        return;
    }
    for (int c = 0; c < 3; ++c) {
        if (p->repH[c] == 2) {
            for (int x = 0; x < width; ++x)
                pExpand[c][x] = rows[c][x >> 1];
            rows[c] = pExpand[c];
        }
    }
    convert.fullChroma(rows[0], rows[1], rows[2], pOut, width, tables);
}

}  // namespace

int32_t LFJPGWriteJFIF(const uint8_t* pJFIF, uint32_t ulJFIFSize, bool bReadInfoOnly,
                       int32_t* pBitsPerPixel, int32_t* pWidth, int32_t* pHeight,
                       int32_t* pXResolution, int32_t* pYResolution, int32_t* pMCUCount,
                       int32_t* pStripCount, int32_t* pStripMCUCount, int32_t* pMCUWidth,
                       int32_t* pMCUHeight)
{
    JPG_LOG(kJpgLogState, kJpgUnitState, "In\n");
    if (pJFIF == nullptr || ulJFIFSize == 0 || pWidth == nullptr || pBitsPerPixel == nullptr ||
        pHeight == nullptr) {
        JPG_LOG(kJpgLogError, kJpgUnitState, "Error!!MSGOut: %d\n", JPGMsg_BadParameter);
        return JPGMsg_BadParameter;
    }
    JPGJfifInfo* pInfo = jpgNewRecord();
    if (pInfo == nullptr) {
        JPG_LOG(kJpgLogError, kJpgUnitState, "Error!!MSGOut: %d, Allocate size: %d\n",
                JPGMsg_NoMemory, static_cast<int>(sizeof(JPGJfifInfo)));
        if (!bReadInfoOnly)
            LFJPGResetJpegDecoder();
        return JPGMsg_NoMemory;
    }
    const int32_t result = jpgReadJFIFInfo(pInfo, pJFIF, ulJFIFSize, bReadInfoOnly);
    if (result < 0) {
        jpgFreeRecord(pInfo);
        if (!bReadInfoOnly)
            LFJPGResetJpegDecoder();
        JPG_LOG(kJpgLogState, kJpgUnitState, "MSGOut: %d\n", result);
        return result;
    }
    const auto nonNegative = [](int64_t v) { return static_cast<int32_t>(v < 0 ? 0 : v); };
    *pBitsPerPixel = pInfo->precision * pInfo->components;
    *pWidth = pInfo->width;
    *pHeight = pInfo->height;
    if (pXResolution != nullptr)
        *pXResolution = nonNegative(pInfo->xResolution);
    if (pYResolution != nullptr)
        *pYResolution = nonNegative(pInfo->yResolution);
    const int64_t mcuRows =
        (static_cast<int64_t>(pInfo->height) + pInfo->mcuHeight - 1) / pInfo->mcuHeight;
    const int64_t mcuColumns =
        (static_cast<int64_t>(pInfo->width) + pInfo->mcuWidth - 1) / pInfo->mcuWidth;
    if (pMCUCount != nullptr)
        *pMCUCount = nonNegative(mcuRows * mcuColumns);
    if (pStripCount != nullptr)
        *pStripCount = pInfo->segmentCount;
    if (pStripMCUCount != nullptr)
        *pStripMCUCount = nonNegative(pInfo->restartInterval);
    if (pMCUWidth != nullptr)
        *pMCUWidth = pInfo->mcuWidth;
    if (pMCUHeight != nullptr)
        *pMCUHeight = pInfo->mcuHeight;
    if (bReadInfoOnly) {
        jpgFreeRecord(pInfo);
    } else {
        LFJPGResetJpegDecoder();
        jpegDe = pInfo;
    }
    JPG_LOG(kJpgLogState, kJpgUnitState, "MSGOut: %d\n", result);
    return result;
}

int32_t LFJPGJpegDecoderStrip(uint8_t* pBuffer, int32_t lPosY, int32_t lLinesNum,
                              int32_t lBytesPerLine)
{
    JPG_LOG(kJpgLogState, kJpgUnitState, "In\n");
    JPGJfifInfo* p = jpegDe;
    if (p == nullptr || p->segments == nullptr || p->segmentCount == 0)
        return StripFail(JPGMsg_WrongSequence);
    if (pBuffer == nullptr)
        return StripFail(JPGMsg_BadParameter);
    if (lBytesPerLine < static_cast<int64_t>(p->width) * p->components * p->precision / 8)
        return StripFail(JPGMsg_BadParameter);
    if (lPosY < 0 || lPosY >= p->height || lLinesNum < 0 || lLinesNum > p->height)
        return StripFail(JPGMsg_BadParameter);
    const int32_t end =
        static_cast<int32_t>(std::min<int64_t>(p->height, static_cast<int64_t>(lPosY) + lLinesNum));
    if (lLinesNum % 16 != 0 && end < p->height)
        return StripFail(JPGMsg_BadParameter);
    // Strips start on MCU rows; a strip inside an MCU row would leave the
    // row's earlier lines undecoded.
    if (lPosY % p->mcuHeight != 0)
        return StripFail(JPGMsg_BadParameter);
    const int32_t mcusPerLine = (p->width + p->mcuWidth - 1) / p->mcuWidth;
    if (mcusPerLine <= 0)
        return StripFail(JPGMsg_BadGeometry);
    const int64_t mcuRows = (static_cast<int64_t>(p->height) + p->mcuHeight - 1) / p->mcuHeight;
    // Without a restart interval the whole scan is one segment; restart
    // markers without an interval cannot be placed.
    if (p->restartInterval == 0 && p->segmentCount > 1)
        return StripFail(JPGMsg_DamagedData);
    const int64_t interval = p->restartInterval > 0 ? p->restartInterval : mcuRows * mcusPerLine;

    const JpgYccLineFunctions convert = jpgSelectYccLine();
    JpgMcuRowPlanes planes;
    uint8_t* expand[3];
    int32_t result = PrepareRowBuffer(p, mcusPerLine, &planes, expand);
    if (result != JPGMsg_Ok)
        return StripFail(result);
    for (int32_t rowY = lPosY; rowY < end; rowY += p->mcuHeight) {
        result = DecodeMcuRow(p, rowY / p->mcuHeight, mcusPerLine, interval, planes);
        if (result != JPGMsg_Ok)
            return StripFail(result);
        const int32_t rowEnd = std::min(end, rowY + p->mcuHeight);
        for (int32_t y = rowY; y < rowEnd; ++y)
            EmitLine(p, planes, expand, y - rowY,
                     pBuffer +
                         static_cast<ptrdiff_t>(y - lPosY) * static_cast<ptrdiff_t>(lBytesPerLine),
                     convert);
    }
    if (end >= p->height)
        LFJPGResetJpegDecoder();
    JPG_LOG(kJpgLogState, kJpgUnitState, "MSGOut: %d\n", JPGMsg_Ok);
    return JPGMsg_Ok;
}

int32_t LFJPGJpegDecoder(uint8_t* pBuffer, int32_t lBytesPerLine)
{
    if (jpegDe == nullptr) {
        JPG_LOG(kJpgLogError, kJpgUnitState, "Error!!MSGOut: %d\n", JPGMsg_WrongSequence);
        return JPGMsg_WrongSequence;
    }
    return LFJPGJpegDecoderStrip(pBuffer, 0, jpegDe->height, lBytesPerLine);
}

int32_t LFJPGResetJpegDecoder()
{
    if (jpegDe != nullptr) {
        jpgFreeRecord(jpegDe);
        jpegDe = nullptr;
        JPG_LOG(kJpgLogState, kJpgUnitState, "Reset Jpeg Decoder\n");
    }
    return JPGMsg_Ok;
}

bool jpgHasDecoderState()
{
    return jpegDe != nullptr;
}
