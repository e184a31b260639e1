// InterfaceJpeg - the exported JPEG calls: JpegDecoder (every scanned page
// the backend receives) and JpegEncoder, which hold their codec's busy mark
// for the whole call and dispatch to the codec fronts in imagelib/jpeg; and
// JpegCrop and JpegCropCont, which choose the side, count its source calls
// and leave the work to the JPEG crop pipeline (one calling thread).
#include "interface/InterfaceFrame.h"
#include "frame/debug.h"
#include "interface/jpegcrop/JpgCropChain.h"
#include "interface/jpegcrop/JpgCropPipeline.h"
#include "jpeg/Jpeg.h"

#include <algorithm>
#include <limits>

namespace {

// These are the low three bits of InImage.ScanMode that WriteDecodedGeometry replaces with the
// gray or colour mode.
constexpr uint8_t kModeMask = 7;
constexpr uint8_t kModeGray = 2;
constexpr uint8_t kModeColour = 4;
constexpr uint8_t kCompressionJpeg = 2;
// JpegEncoder ORs this bit into OutMode over the source ScanMode and keeps only the low byte.
constexpr uint16_t kOutModeJpeg = 0x80;

// Strips are whole multiples of 16 lines; a strip after line 0 needs a count.
bool StripRequestValid(const NIDATA_JPEG& jpeg)
{
    return !(jpeg.JPEGDecodePosY != 0 && jpeg.JPEGDecodeLines == 0) &&
           jpeg.JPEGDecodeLines % 16 == 0;
}

// The decoded width and height go into both InImage and OutImage. A depth of 24 counts as colour
// with three samples, and any other depth is set as gray with one sample.
void WriteDecodedGeometry(NIDATA* pNi, int32_t bits, int32_t width, int32_t height,
                          int32_t bytesPerLine, int32_t xRes, int32_t yRes)
{
    pNi->InImage.Pixel = static_cast<uint32_t>(width);
    pNi->OutImage.ImageWidth = static_cast<uint32_t>(width);
    pNi->InImage.BitsPerPixel = static_cast<uint8_t>(bits);
    pNi->InImage.BytesPerLine = static_cast<uint32_t>(bytesPerLine);
    pNi->InImage.Line = static_cast<uint32_t>(height);
    pNi->OutImage.ImageHeight = static_cast<uint32_t>(height);
    pNi->InImage.XRes = static_cast<uint16_t>(xRes);
    pNi->InImage.YRes = static_cast<uint16_t>(yRes);
    const bool colour = bits == 24;
    pNi->InImage.SamplePerPixel = colour ? 3 : 1;
    // The low three mode bits are replaced and the rest of ScanMode is kept. For example, ScanMode
    // 0x0B decoded at 24 bits gives (0x0B & ~7) | 4 = 0x0C.
    pNi->InImage.ScanMode = static_cast<uint8_t>((pNi->InImage.ScanMode & ~kModeMask) |
                                                 (colour ? kModeColour : kModeGray));
}

// Per side (front, rear), the calls that brought source data since the
// side was last reset; JpegCrop and JpegCropCont count apart.
int32_t lIsFirstDocCrop[2] = {0, 0};
int32_t lIsFirstDocCont[2] = {0, 0};

// The further source lines a continuous crop passes on.
struct CropRequest {
    // JpegCrop passes null, 0 and 0 here; only JpegCropCont fills these fields from its arguments.
    void* pSrcRequest;
    uint32_t ulSrcRequestJFIFSize;
    int32_t lSrcRequestLines;
};

// Clearing the counter makes the side's next source call count as 1 again, so that call is taken
// as a whole page. jpgLFReset drops the pipeline's state for that side.
void ResetCropSide(int32_t* plIsFirstDoc, int32_t side)
{
    plIsFirstDoc[side] = 0;
    jpgLFReset(side);
}

// Both crop calls after their entry line: side, counter, append, crop.
void RunJpegCrop(LFPageCall& c, int32_t lIsContScan, int32_t* plIsFirstDoc,
                 uint32_t* pulDesJFIFSize, uint32_t ulSrcJFIFSize, const CropRequest& request,
                 int32_t* plDesStripHeight)
{
    // With no usable NIDATA the side cannot be read, so only side 0 is reset.
    if (!c.CheckNidata()) {
        ResetCropSide(plIsFirstDoc, 0);
        return;
    }
    c.DumpSource(nullptr);
    NIDATA* pNi = c.pNi;
    int32_t side = jpgCropSideOf(*pNi);
    // A negative side is accepted only when neither auto-crop nor rotation is asked for; it is
    // then handled as side 0.
    if (side < 0) {
        if (pNi->OutImage.AutoCrop != 0 || pNi->OutImage.Rotate != 0) {
            c.Fail(ERR_NOTSUPPORT, SS_ILLEGALDATA);
            ResetCropSide(plIsFirstDoc, 0);
            return;
        }
        side = 0;
    }
    // The outputs are zeroed before any work, so every early return below leaves them at 0.
    if (pulDesJFIFSize != nullptr)
        *pulDesJFIFSize = 0;
    if (plDesStripHeight != nullptr)
        *plDesStripHeight = 0;
    // With neither a source nor a destination, the call only resets the side.
    if (c.pSrc == nullptr && c.ppDes == nullptr) {
        ResetCropSide(plIsFirstDoc, side);
        c.Log(LF_LV_MODULE, __LINE__, " Function resets. IsRearSide=%d\n", side);
        return;
    }
    // The counter rises only on calls that bring source data; a destination-only call leaves it as
    // it is.
    if (c.pSrc != nullptr)
        ++plIsFirstDoc[side];
    // The first source since a reset is a whole page. For example, pSrc with ppDes on a fresh side
    // gives count 1, crops the page directly and resets. pSrc alone gives count 1 and only feeds
    // input; a following pSrc with ppDes gives count 2 and takes the strip path.
    const bool wholePage = c.pSrc != nullptr && plIsFirstDoc[side] == 1;
    if (c.pSrc != nullptr && !(wholePage && c.ppDes != nullptr)) {
        const NIDATA_INIMAGE& in = pNi->InImage;
        LF_STATUS status = SS_SUCCESS;
        // The JPEG flag comes from ScanMode, so JPEG and raw sources go through the same input
        // call.
        const LF_MSG msg =
            jpgLFSetInput(side, (in.ScanMode & kJpgScanModeJpeg) != 0 ? 1 : 0,
                          static_cast<const uint8_t*>(c.pSrc), ulSrcJFIFSize, in.BitsPerPixel,
                          static_cast<int32_t>(in.Pixel), static_cast<int32_t>(in.Line),
                          static_cast<int32_t>(in.BytesPerLine), in.XRes, in.YRes, &status);
        c.Fail(msg, status);
        // After an input failure the side is reset, so the next source call starts a new page.
        if (msg < 0) {
            ResetCropSide(plIsFirstDoc, side);
            return;
        }
    }
    // Without a destination the call only supplies input; the crop runs on a later call.
    if (c.ppDes == nullptr)
        return;
    LF_STATUS status = SS_SUCCESS;
    LF_MSG msg;
    // A whole page reports its full output height as the strip height on success. The side is
    // reset whatever the result, so the next source begins a new page.
    if (wholePage) {
        msg = jpgLFJpegCrop(lIsContScan, c.pSrc, ulSrcJFIFSize, request.pSrcRequest,
                            request.ulSrcRequestJFIFSize, request.lSrcRequestLines, c.ppDes,
                            pulDesJFIFSize, pNi, &status);
        if (msg == ERR_SUCCESS && plDesStripHeight != nullptr)
            *plDesStripHeight = static_cast<int32_t>(pNi->OutImage.ImageHeight);
        ResetCropSide(plIsFirstDoc, side);
    } else {
        // The strip path resets only on a negative result; otherwise the counter keeps its value
        // for the side's later calls.
        msg = jpgLFJpegCropStrip(lIsContScan, request.pSrcRequest, request.ulSrcRequestJFIFSize,
                                 request.lSrcRequestLines, c.ppDes, pulDesJFIFSize,
                                 plDesStripHeight, pNi, &status);
        if (msg < 0)
            ResetCropSide(plIsFirstDoc, side);
    }
    c.Fail(msg, status);
}

}  // namespace

extern "C" {

// A null source resets the decoder. With a destination the JPEGDecodePosY and JPEGDecodeLines
// strip is decoded. Without one only the JFIF header is read and the line width is worked out.
// Each result that is not negative is written back into NIDATA's geometry.
LF_MSG JpegDecoder(void* pSrc, void** ppDes, NIDATA* pNi, uint32_t* pulJpegSize, LF_STATUS* pStatus)
{
    LFPageCall call(__func__, pSrc, ppDes, pNi, pStatus);
    call.LogIn();
    jpgDecoderRun();
    call.Guard([&](LFPageCall& c) {
        c.Log(LF_LV_INTERFACE, __LINE__, " In: pSrc=%p, pDes=%p, pNi=%p, pulJpegSize=%p\n", pSrc,
              static_cast<void*>(ppDes), static_cast<void*>(pNi), static_cast<void*>(pulJpegSize));
        if (pNi == nullptr || pulJpegSize == nullptr) {
            c.Log(LF_LV_INTERFACE, __LINE__, " Error!!Bad value: pNi=%p, pulJpegSize=%p\n",
                  static_cast<void*>(pNi), static_cast<void*>(pulJpegSize));
            c.Fail(ERR_BADVALUE, SS_BADNIDATA);
            return;
        }
        if (pSrc == nullptr) {
            // The exported way to abandon a strip sequence.
            c.Log(LF_LV_INTERFACE, __LINE__, " Null source pointer! Do reset decoder only.\n");
            // Only the decoder state is reset here. The call still reports an illegal input
            // buffer, and NIDATA's geometry is left unchanged.
            jpgResetDecoder();
            c.Fail(ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER);
        } else if (!StripRequestValid(pNi->OutImage.Jpeg)) {
            c.Log(LF_LV_INTERFACE, __LINE__,
                  " Error!!Wrong Jpeg decoding lines: Jpeg.JPEGDecodeLines=0x%d\n",
                  pNi->OutImage.Jpeg.JPEGDecodeLines);
            c.Fail(ERR_BADVALUE, SS_ILLEGALDATA);
            return;
        } else {
            const auto* pJfif = static_cast<const uint8_t*>(pSrc);
            int32_t bits = 0, width = 0, height = 0, bytesPerLine = 0, xRes = 0, yRes = 0;
            LF_STATUS status = SS_SUCCESS;
            LF_MSG msg;
            if (ppDes != nullptr) {
                auto* pImage = static_cast<uint8_t*>(*ppDes);
                // The image pointer is passed by address, so the decoder may replace the caller's
                // buffer. It is written back to *ppDes on the next line.
                msg = jpgDecoder(pJfif, &pImage, *pulJpegSize, pNi->OutImage.Jpeg.JPEGDecodePosY,
                                 pNi->OutImage.Jpeg.JPEGDecodeLines, &bits, &width, &height,
                                 &bytesPerLine, &xRes, &yRes, &status);
                *ppDes = pImage;
            } else {
                msg = jpgGetJFIFImageInfo(pJfif, *pulJpegSize, &bits, &width, &height, &xRes, &yRes,
                                          nullptr, nullptr, nullptr, nullptr, nullptr, &status);
                // Whole bytes per line are rounded up from bits times width. For example, 24 bits
                // at width 1001 gives (24024 + 7) / 8 = 3003, and 1 bit at width 1001 gives 1008 /
                // 8 = 126. The 64-bit product keeps large widths from overflowing.
                bytesPerLine = static_cast<int32_t>((static_cast<int64_t>(bits) * width + 7) / 8);
            }
            c.Fail(msg, status);
            // Geometry is written only for a result that is not negative, so a failed decode
            // leaves NIDATA as the caller set it.
            if (msg >= 0)
                WriteDecodedGeometry(pNi, bits, width, height, bytesPerLine, xRes, yRes);
        }
        c.Log(LF_LV_INTERFACE, __LINE__,
              " Out: pNi->InImage.BitsPerPixel=%d, pNi->InImage.Pixel=%d, pNi->InImage.Line=%d\n",
              pNi->InImage.BitsPerPixel, static_cast<int>(pNi->InImage.Pixel),
              static_cast<int>(pNi->InImage.Line));
        c.LogDestination();
    });
    jpgDecoderStop();
    return call.Finish();
}

// The quality comes from Gray for 8-bit sources and from Color for 24-bit ones, and only when that
// compression is JPEG. The encoded size and the output geometry are written back.
LF_MSG JpegEncoder(void* pSrc, void** ppDes, NIDATA* pNi, uint32_t* pulJFIFSize, LF_STATUS* pStatus)
{
    LFPageCall call(__func__, pSrc, ppDes, pNi, pStatus);
    call.LogIn();
    jpgEncoderRun();
    call.Guard([&](LFPageCall& c) {
        c.Log(LF_LV_INTERFACE, __LINE__, " In: pSrc=%p, pDes=%p, pNi=%p, pulJFIFSize=%p\n", pSrc,
              static_cast<void*>(ppDes), static_cast<void*>(pNi), static_cast<void*>(pulJFIFSize));
        if (pulJFIFSize == nullptr || pNi == nullptr) {
            c.Log(LF_LV_INTERFACE, __LINE__, " Error!!Bad value: pNi=%p, pulJFIFSize=%p\n",
                  static_cast<void*>(pNi), static_cast<void*>(pulJFIFSize));
            c.Fail(ERR_BADVALUE, SS_BADNIDATA);
            return;
        }
        // The source is dumped only when it is present and LFSourceDumpable accepts its geometry.
        if (pSrc != nullptr && LFSourceDumpable(pNi->InImage))
            c.DumpSource(pSrc);
        uint32_t size = 0;
        if (c.CheckBuffers(true, true) && c.CheckGrayOrColour()) {
            *pulJFIFSize = 0;
            const NIDATA_INIMAGE& in = pNi->InImage;
            int32_t quality = -1;
            if (in.BitsPerPixel == 8) {
                if (pNi->OutImage.Gray.Compression == kCompressionJpeg)
                    quality = pNi->OutImage.Gray.JPEGQuality;
                else
                    c.Log(LF_LV_INTERFACE, __LINE__,
                          " Error!!Bad value: pNi->OutImage.Gray.Compression=%d\n",
                          pNi->OutImage.Gray.Compression);
            } else if (in.BitsPerPixel == 24) {
                if (pNi->OutImage.Color.Compression == kCompressionJpeg)
                    quality = pNi->OutImage.Color.JPEGQuality;
                else
                    c.Log(LF_LV_INTERFACE, __LINE__,
                          " Error!!Bad value: pNi->OutImage.Color.Compression=%d\n",
                          pNi->OutImage.Color.Compression);
            } else {
                c.Log(LF_LV_INTERFACE, __LINE__,
                      " Error!!Not supported: pNi->InImage.BitsPerPixel=%d\n", in.BitsPerPixel);
                c.Fail(ERR_NOTSUPPORT, SS_FUNCTIONUNSPPORTED);
            }
            // A compression other than JPEG becomes a bad-value failure here. An unsupported depth
            // has already failed with ERR_NOTSUPPORT, and that code is kept.
            if (quality < 0 && c.msg == ERR_SUCCESS)
                c.Fail(ERR_BADVALUE, SS_BADSCANMODE);
            // The record rule after the encoder's own depth and compression
            // checks, whose codes stay theirs.
            if (quality >= 0 && c.CheckRecord()) {
                auto* pOut = static_cast<uint8_t*>(*ppDes);
                LF_STATUS status = SS_SUCCESS;
                // The output pointer and size are written back whatever the encoder returns,
                // before its result is passed to Fail.
                const LF_MSG msg = jpgEncoder(static_cast<const uint8_t*>(pSrc), &pOut, quality,
                                              in.BitsPerPixel, LFClampToInt32(in.Pixel),
                                              LFClampToInt32(in.Line), LFSourceBytesPerLine(in),
                                              in.XRes, in.YRes,
                                              &size, &status);
                *ppDes = pOut;
                *pulJFIFSize = size;
                pNi->OutImage.ImageWidth = in.Pixel;
                pNi->OutImage.ImageHeight = in.Line;
                // For example, ScanMode 0x0C gives OutMode 0x8C. The & 0xFF keeps only the low
                // byte.
                pNi->OutImage.OutMode = static_cast<uint16_t>((in.ScanMode | kOutModeJpeg) & 0xFF);
                c.Fail(msg, status);
                // A reported success that produced no bytes is turned into a process failure.
                if (msg == ERR_SUCCESS && size == 0) {
                    c.Log(LF_LV_INTERFACE, __LINE__, " Error!!Wrong Jpeg size: pulJFIFSize[0]=0x%d",
                          0);
                    c.Fail(ERR_UNKNOWN, SS_PROCESSFAIL);
                }
            }
        }
        c.Log(LF_LV_INTERFACE, __LINE__,
              " Out: OutImage.ImageWidth=%d, OutImage.ImageHeight=%d, ulJFIFSize=%ld\n",
              static_cast<int>(pNi->OutImage.ImageWidth),
              static_cast<int>(pNi->OutImage.ImageHeight), static_cast<long>(size));
        // *ppDes is logged only when the caller gave a place for it.
        if (ppDes != nullptr)
            c.Log(LF_LV_INTERFACE, __LINE__, " Out: *pDes=%p\n", *ppDes);
    });
    // The encoder's busy mark is released after Guard, on every path through the lambda.
    jpgEncoderStop();
    return call.Finish();
}

// This is the single-pass crop. It passes the continuous flag 0 and no further source request, and
// uses the lIsFirstDocCrop counters.
LF_MSG JpegCrop(void* pSrc, void** ppDes, NIDATA* pNi, uint32_t* pulDesJFIFSize, LF_STATUS* pStatus,
                uint32_t ulSrcJFIFSize, int32_t* plDesStripHeight)
{
    LFPageCall call(__func__, pSrc, ppDes, pNi, pStatus);
    call.Log(LF_LV_INTERFACE, __LINE__,
             " In: pSrc=%p, pDes=%p, pNi=%p, pulDesJFIFSize=%p, plDesStripHeight=%p\n", pSrc,
             static_cast<void*>(ppDes), static_cast<void*>(pNi), static_cast<void*>(pulDesJFIFSize),
             static_cast<void*>(plDesStripHeight));
    call.Guard([&](LFPageCall& c) {
        RunJpegCrop(c, 0, lIsFirstDocCrop, pulDesJFIFSize, ulSrcJFIFSize, {nullptr, 0, 0},
                    plDesStripHeight);
    });
    return call.Finish();
}

// This is the continuous crop. It passes flag 1 with the further source lines, and keeps its own
// lIsFirstDocCont counters apart from JpegCrop's.
LF_MSG JpegCropCont(void* pSrc, void** ppDes, NIDATA* pNi, uint32_t* pulDesJFIFSize,
                    LF_STATUS* pStatus, uint32_t ulSrcJFIFSize, void* pSrcRequest,
                    uint32_t ulSrcRequestJFIFSize, int32_t lSrcRequestLines,
                    int32_t* plDesStripHeight)
{
    LFPageCall call(__func__, pSrc, ppDes, pNi, pStatus);
    call.Log(LF_LV_INTERFACE, __LINE__,
             " In: pSrc=%p, pSrcRequest=%p, pDes=%p, pNi=%p, pulDesJFIFSize=%p, "
             "plDesStripHeight=%p\n",
             pSrc, pSrcRequest, static_cast<void*>(ppDes), static_cast<void*>(pNi),
             static_cast<void*>(pulDesJFIFSize), static_cast<void*>(plDesStripHeight));
    call.Guard([&](LFPageCall& c) {
        RunJpegCrop(c, 1, lIsFirstDocCont, pulDesJFIFSize, ulSrcJFIFSize,
                    {pSrcRequest, ulSrcRequestJFIFSize, lSrcRequestLines}, plDesStripHeight);
    });
    return call.Finish();
}

}  // extern "C"
