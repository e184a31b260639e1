// The JPEG crop's step through the crop engine (source unit JPGLFJpegCrop).
//
// Method: in continuous mode the engine analyses the page from the rows it
// has not yet taken (those it took from the previous call's request strip
// begin this page) and asks for rows of the next page; for a JFIF request
// strip those rows are decoded, at least as many as asked and a multiple
// of 16, and the engine reads the page and the request rows. The count it
// took becomes the side's skip for its next page. A whole page goes
// through DeskewCrop in one call.
#include "interface/jpegcrop/JpgCropEngine.h"

#include <algorithm>

#include "interface/jpegcrop/JpgCropPipeline.h"

namespace {

constexpr const char* kUnit = kJpgUnitCrop;
// Decoded strips are whole multiples of this many rows.
constexpr int32_t kStripRowUnit = 16;

// Rows of the previous page's request strip that each side's crop engine
// took; they begin the side's next page.
int32_t lSrcRequestLinesF = 0;
int32_t lSrcRequestLinesR = 0;

int32_t& RequestLinesOf(const NIDATA& ni)
{
    return jpgCropSideOf(ni) == 1 ? lSrcRequestLinesR : lSrcRequestLinesF;
}

JpgFrontResult EngineFailure(LF_MSG msg, LF_STATUS status)
{
    if (msg != ERR_LOWMEMORY)
        JPG_LOG(kJpgLogError, kUnit, "Error!! Out=0x%d, Status=0x%d\n", msg, status);
    return {msg, status};
}

// The first rows of the next page's JFIF stream, at least *plLines of them
// when it has that many; *plLines becomes the rows decoded (0 when none
// could be, or when the stream's rows are not the page's). Low memory is a
// failure; any other decoding fault gives 0 rows.
JpgFrontResult DecodeRequestRows(const JpgCropRequest& request, const NIDATA_INIMAGE& page,
                                 uint8_t** ppRows, int32_t* plLines)
{
    const int32_t wanted = *plLines;
    *plLines = 0;
    if (request.pSrcRequest == nullptr || request.ulSrcRequestJFIFSize == 0)
        return {ERR_SUCCESS, SS_SUCCESS};
    constexpr int32_t kMostLines = 0xFFFF / kStripRowUnit * kStripRowUnit;
    NIDATA decode{};
    decode.Size = sizeof(NIDATA);
    decode.OutImage.Jpeg.JPEGDecodePosY = 0;
    decode.OutImage.Jpeg.JPEGDecodeLines = static_cast<uint16_t>(std::min<int64_t>(
        (static_cast<int64_t>(wanted) + kStripRowUnit - 1) / kStripRowUnit * kStripRowUnit,
        kMostLines));
    uint32_t size = request.ulSrcRequestJFIFSize;
    void* rows = nullptr;
    LF_STATUS status = SS_SUCCESS;
    const LF_MSG msg = JpegDecoder(request.pSrcRequest, &rows, &decode, &size, &status);
    // A strip short of the stream's end leaves the decoder's state behind.
    NIDATA reset{};
    LF_STATUS ignored = SS_SUCCESS;
    JpegDecoder(nullptr, nullptr, &reset, &size, &ignored);
    if (msg != ERR_SUCCESS) {
        FreeMemory(rows);
        if (msg == ERR_LOWMEMORY)
            return {msg, status};
        JPG_LOG(kJpgLogError, kUnit, "Error!! Out=0x%d, Status=0x%d\n", msg, status);
        return {ERR_SUCCESS, SS_SUCCESS};
    }
    // The engine reads the request rows with the page's row size.
    if (decode.InImage.Pixel != page.Pixel || decode.InImage.BitsPerPixel != page.BitsPerPixel) {
        FreeMemory(rows);
        JPG_LOG(kJpgLogError, kUnit, "Error!!Bad value: request width=%u\n",
                static_cast<unsigned>(decode.InImage.Pixel));
        return {ERR_SUCCESS, SS_SUCCESS};
    }
    *ppRows = static_cast<uint8_t*>(rows);
    *plLines = static_cast<int32_t>(
        std::min<int64_t>({static_cast<int64_t>(wanted), decode.OutImage.Jpeg.JPEGDecodeLines,
                           static_cast<int64_t>(decode.InImage.Line)}));
    return {ERR_SUCCESS, SS_SUCCESS};
}

JpgFrontResult CropContinuous(const JpgCropRequest& request, bool jpegRequest, uint8_t* pRows,
                              NIDATA* pNi, void** ppTarget)
{
    int32_t& taken = RequestLinesOf(*pNi);
    NIDATA_INIMAGE& in = pNi->InImage;
    const uint32_t line = in.Line;
    const uint32_t skip = std::min(static_cast<uint32_t>(std::max(taken, 0)), line);
    uint8_t* from = pRows + static_cast<uint64_t>(skip) * in.BytesPerLine;
    in.Line = line - skip;

    int32_t lines = 0;
    LF_STATUS status = SS_SUCCESS;
    LF_MSG msg = DeskewCropCont(from, ppTarget, pNi, nullptr, &status, &lines);
    uint8_t* requestRows = nullptr;
    JpgFrontResult r{msg, status};
    if (msg >= 0) {
        if (jpegRequest) {
            if (lines > 0)
                r = DecodeRequestRows(request, in, &requestRows, &lines);
        } else if (request.pSrcRequest == nullptr || request.lSrcRequestLines < 1) {
            lines = 0;
        } else {
            lines = std::min(lines, request.lSrcRequestLines);
            requestRows = static_cast<uint8_t*>(request.pSrcRequest);
        }
    }
    if (msg >= 0 && r.msg == ERR_SUCCESS) {
        msg = GetDeskewCropContImage(from, ppTarget, pNi, requestRows, &status, lines);
        r = {msg, status};
        if (msg >= 0)
            taken = lines;
    }
    if (jpegRequest)
        FreeMemory(requestRows);
    in.Line = line;
    return r.msg >= 0 ? r : EngineFailure(r.msg, r.status);
}

}  // namespace

void jpgCropClearRequestCounters()
{
    lSrcRequestLinesF = lSrcRequestLinesR = 0;
}

JpgFrontResult jpgCropThroughEngine(const JpgCropRequest& request, bool jpegRequest, uint8_t* pRows,
                                    NIDATA* pNi, void** ppTarget)
{
    if (request.lIsContScan != 0)
        return CropContinuous(request, jpegRequest, pRows, pNi, ppTarget);
    LF_STATUS status = SS_SUCCESS;
    const LF_MSG msg = DeskewCrop(pRows, ppTarget, pNi, nullptr, &status);
    return msg >= 0 ? JpgFrontResult{msg, status} : EngineFailure(msg, status);
}
