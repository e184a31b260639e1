// Handing out a side's collected strips (source unit JPGLFJpegCrop).
//
//   jpgLFJpegCropStrip   the next output strip of the side ScanType selects
//
// Method: a side asked to be cropped whose JFIF chunks together are short
// enough is decoded into one page and cropped as a page; a side of one
// chunk is cropped as a page; any other side goes out strip by strip:
// through the JPEG-domain crop when it is to be cropped or change format,
// else chunk by chunk unchanged. Output does not consume the chunks; the
// side's nOutLine tracks the hand-out until the side is reset.
#include <cstring>

#include "interface/jpegcrop/JpgCropChain.h"
#include "interface/jpegcrop/JpgCropOutput.h"
#include "interface/jpegcrop/JpgCropPipeline.h"
#include "jpeg/Jpeg.h"

namespace {

constexpr const char* kUnit = kJpgUnitCrop;
// Most rows of a side whose chunks are decoded into one page.
constexpr int32_t kJpgCropWholeSideLines = 32759;
// Rows of a JPEG-domain strip with JFIF output.
constexpr int32_t kJpgCropJpegStripLines = 65520;

struct HandOut {
    int32_t lIsContScan;
    void* pSrcRequest;
    uint32_t ulSrcRequestJFIFSize;
    int32_t lSrcRequestLines;
    void** ppDes;
    uint32_t* pulDesJFIFSize;
    int32_t* plDesStripHeight;
    NIDATA& ni;
    JPGCropSide& side;
};

// The side's page, as InImage describes a page.
void DescribeSide(NIDATA_INIMAGE& in, const JPGCropSide& side)
{
    in.BitsPerPixel = static_cast<uint8_t>(side.nChannels * side.nDepth);
    in.Pixel = static_cast<uint32_t>(side.nImageWidth);
    in.Line = static_cast<uint32_t>(side.nImageHeight);
    in.BytesPerLine = static_cast<uint32_t>(side.nImageWidthStep);
    in.XRes = static_cast<uint16_t>(side.nResolutionX);
    in.YRes = static_cast<uint16_t>(side.nResolutionY);
}

// Crops `pSrc` as one page on a copy of the call's NIDATA whose InImage is
// `in`; the output geometry and mode come back into the call's NIDATA.
JpgFrontResult CropAsPage(HandOut& h, const NIDATA_INIMAGE& in, void* pSrc, uint32_t size)
{
    NIDATA page = h.ni;
    page.InImage = in;
    LF_STATUS status = SS_SUCCESS;
    const LF_MSG msg =
        jpgLFJpegCrop(h.lIsContScan, pSrc, size, h.pSrcRequest, h.ulSrcRequestJFIFSize,
                      h.lSrcRequestLines, h.ppDes, h.pulDesJFIFSize, &page, &status);
    h.ni.OutImage.OutMode = page.OutImage.OutMode;
    h.ni.OutImage.ImageWidth = page.OutImage.ImageWidth;
    h.ni.OutImage.ImageHeight = page.OutImage.ImageHeight;
    if (msg == ERR_SUCCESS)
        *h.plDesStripHeight = static_cast<int32_t>(page.OutImage.ImageHeight);
    return {msg, status};
}

// A side to be cropped whose JFIF chunks together are short enough: every
// chunk decoded into one block, cropped as a raw page. False when the side
// goes out strip by strip instead.
bool CropWholeSide(HandOut& h, JpgFrontResult* pResult)
{
    const JPGCropSide& side = h.side;
    const uint64_t row = static_cast<uint64_t>(side.nImageWidthStep);
    uint8_t* block = jpgCropAllocate(row * static_cast<uint64_t>(side.nImageHeight));
    if (block == nullptr)
        return false;
    bool decoded = true;
    int64_t line = 0;
    for (const JPGCropNode* node = side.pFirst; node != nullptr && decoded; node = node->pNext) {
        // Each chunk's frame must be the rows the side counts for it.
        int32_t bits = 0, width = 0, height = 0, xRes = 0, yRes = 0;
        LF_STATUS status = SS_SUCCESS;
        decoded = node->pMemory != nullptr &&
                  jpgGetJFIFImageInfo(node->pMemory, static_cast<uint32_t>(node->nImageSize), &bits,
                                      &width, &height, &xRes, &yRes, nullptr, nullptr, nullptr,
                                      nullptr, nullptr, &status) == ERR_SUCCESS &&
                  bits == side.nChannels * side.nDepth && width == side.nImageWidth &&
                  height == node->nLines && line + height <= side.nImageHeight;
        if (!decoded)
            break;
        NIDATA decode{};
        decode.Size = sizeof(NIDATA);
        void* target = block + line * row;
        uint32_t size = static_cast<uint32_t>(node->nImageSize);
        decoded = JpegDecoder(node->pMemory, &target, &decode, &size, &status) == ERR_SUCCESS;
        line += height;
    }
    JpgFrontResult r{ERR_UNKNOWN, SS_PROCESSFAIL};
    if (decoded) {
        NIDATA_INIMAGE in = h.ni.InImage;
        const bool gray = side.nChannels == 1;
        in.ScanMode = static_cast<uint8_t>((in.ScanMode & ~(kJpgScanModeBits | kJpgScanModeJpeg)) |
                                           (gray ? kJpgOutModeGray : kJpgOutModeColour));
        in.SamplePerPixel = gray ? 1 : 3;
        DescribeSide(in, side);
        r = CropAsPage(h, in, block, 0);
    }
    FreeMemory(block);
    if (!decoded || r.msg != ERR_SUCCESS) {
        JPG_LOG(kJpgLogError, kUnit, "Don't support single cropping and deskewing.\n");
        return false;
    }
    *pResult = r;
    return true;
}

// A side of one chunk: the chunk cropped as a page.
JpgFrontResult CropOneChunk(HandOut& h)
{
    NIDATA_INIMAGE in = h.ni.InImage;
    if (h.side.nIsJpeg != 0)
        in.ScanMode |= kJpgScanModeJpeg;
    else
        in.ScanMode &= static_cast<uint8_t>(~kJpgScanModeJpeg);
    const JPGCropNode* node = h.side.pFirst;
    return CropAsPage(h, in, node->pMemory, static_cast<uint32_t>(node->nImageSize));
}

// Strip by strip, same kind out as in: the chunk holding nOutLine, unchanged.
JpgFrontResult NextChunk(HandOut& h, bool jpeg)
{
    JPGCropSide& side = h.side;
    if (side.nOutLine < 1) {
        side.nCropTop = side.nCropLeft = 0;
        side.nCropRight = side.nOutWidth = side.nImageWidth;
        side.nCropBottom = side.nOutHeight = side.nImageHeight;
        side.nOutWidthStep = side.nImageWidthStep;
    }
    const JPGCropNode* node = side.pFirst;
    int64_t first = 0;
    while (node != nullptr && first + node->nLines <= side.nOutLine) {
        first += node->nLines;
        node = node->pNext;
    }
    if (node == nullptr || node->pMemory == nullptr) {
        JPG_LOG(kJpgLogError, kUnit, "Error!! Out=0x%d, Status=0x%d\n", ERR_BADVALUE,
                SS_ILLEGALDATA);
        return {ERR_BADVALUE, SS_ILLEGALDATA};
    }
    const uint64_t size = jpeg ? static_cast<uint64_t>(node->nImageSize)
                               : static_cast<uint64_t>(node->nLines) * side.nOutWidthStep;
    if (!jpeg && size > static_cast<uint64_t>(node->nImageSize)) {
        JPG_LOG(kJpgLogError, kUnit, "Error!! Out=0x%d, Status=0x%d\n", ERR_BADVALUE,
                SS_ILLEGALDATA);
        return {ERR_BADVALUE, SS_ILLEGALDATA};
    }
    if (*h.ppDes == nullptr) {
        *h.ppDes = jpgCropAllocate(size);
        if (*h.ppDes == nullptr)
            return {ERR_LOWMEMORY, SS_LOWMEMORY};
    }
    std::memcpy(*h.ppDes, node->pMemory, size);
    if (jpeg)
        *h.pulDesJFIFSize = static_cast<uint32_t>(size);
    *h.plDesStripHeight = node->nLines;
    side.nOutLine += node->nLines;
    if (side.nOutLine < side.nOutHeight)
        return {ERR_SUCCESS, SS_MORESTRIPS};
    side.nOutLine = side.nOutHeight;
    return {ERR_SUCCESS, SS_SUCCESS};
}

// Any other side, strip by strip: the next strip cropped or re-formatted in
// the JPEG domain, or its next chunk unchanged.
JpgFrontResult NextStrip(HandOut& h)
{
    JPGCropSide& side = h.side;
    const JpgCropOutputFormat out = jpgCropOutputFormat(h.ni, side.nChannels);
    if (out.jpeg && h.pulDesJFIFSize == nullptr) {
        JPG_LOG(kJpgLogError, kUnit, "Error!!Bad value: pulDesJFIFSize=%p\n",
                static_cast<void*>(h.pulDesJFIFSize));
        return {ERR_BADVALUE, SS_BADNIDATA};
    }
    const int32_t crop = h.ni.OutImage.AutoCrop & 1;
    JpgFrontResult r{ERR_SUCCESS, SS_SUCCESS};
    int32_t width = side.nOutWidth;
    if (out.jpeg != (side.nIsJpeg != 0) || crop != 0 || out.quality != kJpgCropKeepQuality) {
        auto* des = static_cast<uint8_t*>(*h.ppDes);
        uint32_t jfifSize = 0;
        int32_t height = 0, bytesPerLine = 0;
        {
            JpgCodecHold hold;
            r.msg = JPGKWJpegCropStrip(1, crop, side.nIsJpeg, &side, out.jpeg ? 1 : 0,
                                       out.jpeg ? kJpgCropJpegStripLines : 0, out.quality, &des,
                                       &jfifSize, h.plDesStripHeight, &width, &height,
                                       &bytesPerLine, &r.status);
        }
        *h.ppDes = des;
        if (r.msg != ERR_SUCCESS)
            return r;
        if (out.jpeg)
            *h.pulDesJFIFSize = jfifSize;
    } else {
        r = NextChunk(h, out.jpeg);
        if (r.msg != ERR_SUCCESS)
            return r;
        width = side.nOutWidth;
    }
    h.ni.OutImage.OutMode |= jpgCropOutMode(side.nChannels, out.jpeg);
    h.ni.OutImage.ImageWidth = static_cast<uint32_t>(width);
    h.ni.OutImage.ImageHeight = static_cast<uint32_t>(side.nOutHeight);
    return r;
}

JpgFrontResult HandOutStrip(HandOut& h)
{
    DescribeSide(h.ni.InImage, h.side);
    const bool cropOrRotate = h.ni.OutImage.AutoCrop != 0 || h.ni.OutImage.Rotate != 0;
    JpgFrontResult r{ERR_SUCCESS, SS_SUCCESS};
    if (cropOrRotate && h.side.nImageStripNum >= 2 && h.side.nIsJpeg != 0 &&
        h.side.nImageHeight <= kJpgCropWholeSideLines && CropWholeSide(h, &r))
        return r;
    if (h.side.nImageStripNum == 1 && h.side.pFirst != nullptr)
        return CropOneChunk(h);
    return NextStrip(h);
}

}  // namespace

LF_MSG jpgLFJpegCropStrip(int32_t lIsContScan, void* pSrcRequest, uint32_t ulSrcRequestJFIFSize,
                          int32_t lSrcRequestLines, void** ppDes, uint32_t* pulDesJFIFSize,
                          int32_t* plDesStripHeight, NIDATA* pNi, LF_STATUS* pStatus)
{
    JPG_LOG(kJpgLogFront, kUnit,
            "In: lIsContScan=%d, pSrcRequest=%p, ulSrcRequestJFIFSize=%u, lSrcRequestLines=%d\n",
            lIsContScan, pSrcRequest, ulSrcRequestJFIFSize, lSrcRequestLines);
    JpgFrontResult r{ERR_SUCCESS, SS_SUCCESS};
    const int32_t rear = pNi != nullptr ? jpgCropSideOf(*pNi) : 0;
    if (pNi == nullptr) {
        r = {ERR_BADVALUE, SS_BADNIDATA};
    } else if (rear < 0) {
        JPG_LOG(kJpgLogError, kUnit, "Error!!Wrong parameters.\n");
        r = {ERR_NOTSUPPORT, SS_ILLEGALDATA};
    } else if (ppDes == nullptr || plDesStripHeight == nullptr) {
        JPG_LOG(kJpgLogError, kUnit, "Error!!Illegal input buffer: nImageStripNum=0x%d, pDes=%p\n",
                jpgCropSide(rear)->nImageStripNum, static_cast<void*>(ppDes));
        r = {ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER};
    } else {
        HandOut h{lIsContScan,      pSrcRequest, ulSrcRequestJFIFSize,
                  lSrcRequestLines, ppDes,       pulDesJFIFSize,
                  plDesStripHeight, *pNi,        *jpgCropSide(rear)};
        r = HandOutStrip(h);
    }
    if (pStatus != nullptr)
        *pStatus = r.status;
    JPG_LOG(kJpgLogFront, kUnit, "Out: msg=%d, lStatus=%d\n", r.msg, r.status);
    return r.msg;
}
