// Appending a strip to a side of the JPEG crop (source unit JPGLFJpegCrop).
//
// Method: raw strips are kept raw, back to back in one chunk, while the
// side stays shorter than 32 inches; at 32 inches the side's raw chunks
// are cut into strips again, encoded and appended as JFIF strips, and every
// later raw strip is encoded at once. A JFIF strip becomes one restart
// interval of its chunk's stream: the first strip brings the header (with
// a DRI of its MCU count), each further strip turns the chunk's EOI into
// the next RSTn and appends its entropy-coded data and a new EOI, and the
// SOF0 height is patched to the chunk's rows. A chunk stops taking strips
// when the strips differ in height, when a strip ends inside an MCU row or
// carries its own restart interval, or when its rows would no longer fit
// SOF0.
#include <algorithm>
#include <cstring>

#include "interface/jpegcrop/JpgCropChain.h"
#include "interface/jpegcrop/JpgCropStripLayout.h"
#include "jpeg/Jpeg.h"

namespace {

constexpr double kRawLimitInches = 32.0;
// Room a JFIF strip needs beyond its own size (an inserted DRI, the EOI).
constexpr int64_t kJfifRoomExtra = 64;
// Most MCUs a DRI value can count.
constexpr int32_t kMaxIntervalMcus = 65535;

JpgFrontResult IllegalParameters()
{
    JPG_LOG(kJpgLogError, kJpgUnitCrop, "Error!!Illegal input parameters.\n");
    return {ERR_BADVALUE, SS_ILLEGALDATA};
}

JpgFrontResult LowMemory(int64_t size)
{
    JPG_LOG(kJpgLogError, kJpgUnitCrop, "Jpeg low memory. Size = %d.\n",
            static_cast<int>(std::min<int64_t>(size, 0x7FFFFFFF)));
    return {ERR_LOWMEMORY, SS_LOWMEMORY};
}

JPGCropNode* LastChunk(const JPGCropSide* side)
{
    JPGCropNode* node = side->pFirst;
    while (node != nullptr && node->pNext != nullptr)
        node = node->pNext;
    return node;
}

void InitSide(JPGCropSide* side, bool jpeg, int32_t channels, int32_t width, int32_t stride,
              int32_t xRes, int32_t yRes)
{
    std::memset(side, 0, sizeof(*side));
    side->nIsJpeg = jpeg ? 1 : 0;
    side->nChannels = channels;
    side->nDepth = 8;
    side->nResolutionX = xRes;
    side->nResolutionY = yRes;
    side->nImageWidth = width;
    side->nImageWidthStep = stride;
}

// The chunk that takes `room` more bytes: the last one grown, or a new one
// at the end of the chain; nullptr when memory is short.
JPGCropNode* ChunkWithRoom(int32_t rear, JPGCropSide* side, bool newChunk, int64_t room)
{
    if (room > 0x7FFFFFFF)
        return nullptr;
    if (newChunk) {
        JPGCropNode* node = jpgLFCreateImage(rear, static_cast<int32_t>(room), nullptr);
        if (node != nullptr)
            ++side->nImageStripNum;
        return node;
    }
    JPGCropNode* last = LastChunk(side);
    return jpgLFDoJpegResize(last, room) ? last : nullptr;
}

void Put(JPGCropNode* node, const uint8_t* p, int64_t n)
{
    std::memcpy(node->pMemory + node->nImageSize, p, static_cast<size_t>(n));
    node->nImageSize += static_cast<int32_t>(n);
}

JpgFrontResult AppendJfif(int32_t rear, const uint8_t* p, uint32_t size)
{
    JpgCropStripLayout layout;
    if (!jpgCropStripLayout(p, size, &layout)) {
        JPG_LOG(kJpgLogError, kJpgUnitCrop, "Error!!Unsupport Jpeg image format.\n");
        return {ERR_NOTSUPPORT, SS_ILLEGALDATA};
    }
    int32_t bits = 0, width = 0, height = 0, xRes = 0, yRes = 0, mcuCount = 0, stripCount = 0,
            ownInterval = 0, mcuWidth = 0, mcuHeight = 0;
    LF_STATUS status = SS_SUCCESS;
    const LF_MSG msg =
        jpgGetJFIFImageInfo(p, size, &bits, &width, &height, &xRes, &yRes, &mcuCount, &stripCount,
                            &ownInterval, &mcuWidth, &mcuHeight, &status);
    if (msg != ERR_SUCCESS) {
        JPG_LOG(kJpgLogError, kJpgUnitCrop, "Error!! Out=0x%d, Status=0x%d\n", msg, status);
        return {msg, status};
    }
    if (bits != 8 && bits != 24) {
        JPG_LOG(kJpgLogError, kJpgUnitCrop, "Error!!Bad value: BitsPerPixel=0x%d\n", bits);
        return {ERR_NOTSUPPORT, SS_FUNCTIONUNSPPORTED};
    }
    JPGCropSide* side = jpgCropSide(rear);
    // Later strips keep the side's geometry; raw chunks take no JFIF data.
    if (width < 1 || height < 1 || xRes < 1 || yRes < 1 ||
        (side->pFirst != nullptr &&
         (width != side->nImageWidth || bits != 8 * side->nChannels || side->nIsJpeg == 0)))
        return IllegalParameters();

    const bool ownDiffers = ownInterval > 0 && ownInterval != mcuCount;
    JPGCropNode* last = LastChunk(side);
    bool newChunk = last == nullptr || mcuCount > kMaxIntervalMcus || last->nIsClosed != 0 ||
                    static_cast<int64_t>(last->nLines) + height > kJpgCropMaxChunkLines ||
                    ownDiffers;
    if (!newChunk && last->nStripCount > 0 && last->nLines / last->nStripCount < height) {
        last->nIsClosed = 1;  // a taller strip: the chunk's strips are done
        newChunk = true;
    }
    if (last == nullptr)
        InitSide(side, true, bits / 8, width, width * (bits / 8), xRes, yRes);
    const int64_t room = static_cast<int64_t>(size) + kJfifRoomExtra;
    JPGCropNode* node = ChunkWithRoom(rear, side, newChunk, room);
    if (node == nullptr)
        return LowMemory(room);

    const int32_t averageBefore = node->nStripCount > 0 ? node->nLines / node->nStripCount : 0;
    if (newChunk) {
        if (layout.driOffset < 0) {
            Put(node, p, layout.sosOffset);
            if (mcuCount >= 1 && mcuCount <= kMaxIntervalMcus) {
                const uint8_t dri[6] = {0xFF,
                                        0xDD,
                                        0x00,
                                        0x04,
                                        static_cast<uint8_t>(mcuCount >> 8),
                                        static_cast<uint8_t>(mcuCount)};
                Put(node, dri, sizeof dri);
            }
            Put(node, p + layout.sosOffset, layout.dataStart - layout.sosOffset);
        } else {
            Put(node, p, layout.dataStart);
            uint8_t* value = node->pMemory + layout.driOffset;
            if (value[0] == 0 && value[1] == 0 && mcuCount <= kMaxIntervalMcus) {
                value[0] = static_cast<uint8_t>(mcuCount >> 8);
                value[1] = static_cast<uint8_t>(mcuCount);
            }
        }
        node->nHeightOffset = static_cast<int32_t>(layout.heightOffset);
        node->nStripHeight = height;
    } else {
        // The chunk's EOI becomes the restart marker behind its last strip.
        node->pMemory[node->nImageSize - 1] =
            static_cast<uint8_t>(0xD0 + (node->nStripCount - 1) % 8);
    }
    Put(node, p + layout.dataStart, layout.dataEnd - layout.dataStart);
    const uint8_t eoi[2] = {0xFF, 0xD9};
    Put(node, eoi, sizeof eoi);
    node->nLines += height;
    node->pMemory[node->nHeightOffset] = static_cast<uint8_t>(node->nLines >> 8);
    node->pMemory[node->nHeightOffset + 1] = static_cast<uint8_t>(node->nLines);
    ++node->nStripCount;

    // A strip ending inside an MCU row must stay the chunk's last interval.
    if ((!newChunk && averageBefore != height) || mcuCount > kMaxIntervalMcus || ownDiffers ||
        (mcuHeight > 0 && height % mcuHeight != 0))
        node->nIsClosed = 1;
    side->nImageHeight += height;
    return {ERR_SUCCESS, SS_SUCCESS};
}

JpgFrontResult AppendRaw(int32_t rear, const uint8_t* p, int32_t bits, int32_t width,
                         int32_t height, int32_t stride, int32_t xRes, int32_t yRes)
{
    JPGCropSide* side = jpgCropSide(rear);
    JPGCropNode* last = LastChunk(side);
    if (last == nullptr)
        InitSide(side, false, bits / 8, width, stride, xRes, yRes);
    const bool newChunk = last == nullptr || last->nIsClosed != 0 ||
                          static_cast<int64_t>(last->nLines) + height > kJpgCropMaxChunkLines;
    const int64_t room = static_cast<int64_t>(stride) * height;
    JPGCropNode* node = ChunkWithRoom(rear, side, newChunk, room);
    if (node == nullptr)
        return LowMemory(room);
    Put(node, p, room);
    if (node->nLines == 0)
        node->nStripHeight = height;
    node->nLines += height;
    side->nImageHeight += height;
    return {ERR_SUCCESS, SS_SUCCESS};
}

// Raw rows through the encoder at the crop's quality code, then appended
// as a JFIF strip.
JpgFrontResult EncodeAndAppend(int32_t rear, const uint8_t* p, int32_t bits, int32_t width,
                               int32_t height, int32_t stride, int32_t xRes, int32_t yRes)
{
    uint8_t* jfif = nullptr;
    uint32_t size = 0;
    LF_STATUS status = SS_SUCCESS;
    jpgEncoderRun();
    LF_MSG msg = jpgEncoder(p, &jfif, kJpgCropQualityCode, bits, width, height, stride, xRes, yRes,
                            &size, &status);
    jpgEncoderStop();
    JpgFrontResult r{msg, status};
    if (msg != ERR_SUCCESS || jfif == nullptr || size == 0) {
        JPG_LOG(kJpgLogError, kJpgUnitCrop, "Error!!Jpeg encoder failed: Out=%d, Status=%d\n", msg,
                status);
        if (msg == ERR_SUCCESS)
            r = {ERR_UNKNOWN, SS_PROCESSFAIL};
    } else {
        r = AppendJfif(rear, jfif, size);
    }
    FreeMemory(jfif);
    return r;
}

// The side's raw chunks become JFIF strips of their first strip's height,
// appended to the side anew.
JpgFrontResult SwitchToJpeg(int32_t rear)
{
    JPGCropSide* side = jpgCropSide(rear);
    JPGCropNode* node = side->pFirst;
    const JPGCropSide geometry = *side;
    std::memset(side, 0, sizeof(*side));
    const int32_t bits = 8 * geometry.nChannels;
    const int64_t stride = geometry.nImageWidthStep;
    JpgFrontResult r{ERR_SUCCESS, SS_SUCCESS};
    while (node != nullptr && r.msg == ERR_SUCCESS) {
        if (node->nLines > 0) {
            if (node->pMemory == nullptr || stride < 1 || node->nStripHeight < 1 ||
                node->nImageSize < stride * node->nLines) {
                JPG_LOG(kJpgLogError, kJpgUnitCrop, "Error!!Illegal input parameters.\n");
                r = {ERR_ILLEGALDATA, SS_ILLEGALDATA};
                break;
            }
            for (int32_t y = 0; y < node->nLines && r.msg == ERR_SUCCESS; y += node->nStripHeight) {
                const int32_t rows = std::min(node->nStripHeight, node->nLines - y);
                r = EncodeAndAppend(rear, node->pMemory + y * stride, bits, geometry.nImageWidth,
                                    rows, static_cast<int32_t>(stride), geometry.nResolutionX,
                                    geometry.nResolutionY);
            }
            if (r.msg != ERR_SUCCESS)
                break;
        }
        JPGCropNode* next = node->pNext;
        node->pNext = nullptr;
        jpgFreeChunks(node);
        node = next;
    }
    if (r.msg != ERR_SUCCESS) {
        jpgFreeChunks(node);
        jpgLFReset(rear);
    }
    return r;
}

JpgFrontResult SetInput(int32_t rear, bool jpeg, const uint8_t* pSrc, uint32_t size, int32_t bits,
                        int32_t width, int32_t height, int32_t stride, int32_t xRes, int32_t yRes)
{
    if (pSrc == nullptr)
        return {ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER};
    if (jpeg)
        return AppendJfif(rear, pSrc, size);
    if (bits != 8 && bits != 24)
        return {ERR_NOTSUPPORT, SS_FUNCTIONUNSPPORTED};
    const JPGCropSide* side = jpgCropSide(rear);
    if (height < 1 || width < 1 || xRes < 1 || yRes < 1 ||
        stride < static_cast<int64_t>(width) * bits / 8)
        return IllegalParameters();
    // Later strips keep the side's geometry; a raw side also its stride.
    if (side->pFirst != nullptr && (width != side->nImageWidth || bits != 8 * side->nChannels ||
                                    (side->nIsJpeg == 0 && stride != side->nImageWidthStep)))
        return IllegalParameters();
    if (side->pFirst != nullptr && side->nIsJpeg != 0)
        return EncodeAndAppend(rear, pSrc, bits, width, height, stride, xRes, yRes);
    if (static_cast<double>(side->nImageHeight + static_cast<int64_t>(height)) / yRes <
        kRawLimitInches)
        return AppendRaw(rear, pSrc, bits, width, height, stride, xRes, yRes);
    const JpgFrontResult r = SwitchToJpeg(rear);
    if (r.msg != ERR_SUCCESS)
        return r;
    return EncodeAndAppend(rear, pSrc, bits, width, height, stride, xRes, yRes);
}

}  // namespace

LF_MSG jpgLFSetInput(int32_t lIsRearSide, int32_t lIsJpeg, const uint8_t* pSrc,
                     uint32_t ulSrcJFIFSize, int32_t lBitsPerPixel, int32_t lWidth, int32_t lHeight,
                     int32_t lWidthStep, int32_t lResolutionX, int32_t lResolutionY,
                     LF_STATUS* pStatus)
{
    JPG_LOG(kJpgLogFront, kJpgUnitCrop, "In: lIsRearSide=%d, lIsJpeg=%d\n", lIsRearSide, lIsJpeg);
    JPG_LOG(kJpgLogFront, kJpgUnitCrop, "In: pSrc=%p, ulSrcJFIFSize=%u\n",
            static_cast<const void*>(pSrc), ulSrcJFIFSize);
    JPG_LOG(kJpgLogFront, kJpgUnitCrop,
            "In: lBitsPerPixel=%d, lWidth=%d, lHeight=%d, lWidthStep=%d\n", lBitsPerPixel, lWidth,
            lHeight, lWidthStep);
    JPG_LOG(kJpgLogFront, kJpgUnitCrop, "In: lResolutionX=%d, lResolutionY=%d\n", lResolutionX,
            lResolutionY);
    JPG_LOG(kJpgLogFront, kJpgUnitCrop, "In: pStatus=%p\n", static_cast<void*>(pStatus));
    const JpgFrontResult r = SetInput(lIsRearSide, lIsJpeg != 0, pSrc, ulSrcJFIFSize, lBitsPerPixel,
                                      lWidth, lHeight, lWidthStep, lResolutionX, lResolutionY);
    if (pStatus != nullptr)
        *pStatus = r.status;
    JPG_LOG(kJpgLogFront, kJpgUnitCrop, "Out: msg=%d, lStatus=%d\n", r.msg, r.status);
    return r.msg;
}
