// JPGKWJpegCrop: one page cut to its document box in two passes.
//
// Method: the first pass reads the page in strips of 128 rows into the
// activity histograms (JpgCropBox.cpp) and finds the box; the second pass
// reads the page again from the top to the box bottom and hands the box's
// rows on to the encoder or into raw output rows. A JFIF page is decoded
// a few strips at a time (JpgCropRows.cpp), so memory stays at the strip
// buffer, the histograms and the output whatever the page's length.
#include <algorithm>
#include <cstring>
#include <limits>

#include "jpeg/JpgCropBox.h"
#include "jpeg/JpgDecoderState.h"
#include "jpeg/JpgDomainCrop.h"
#include "jpeg/JpgEncoderFront.h"
#include "jpeg/JpgEncoderState.h"
#include "jpeg/JpgQualityCode.h"

#include "frame/ArgumentLog.h"

namespace {

// Two strips and an MCU row of rounding each (MCUs are at most 16 lines).
constexpr int32_t kDecodedRows = 2 * (kJpgCropStripRows + 16);
// A raw page this long that shares its block with the output is turned
// into JPEG instead of being copied.
constexpr double kRawCopyLimitInches = 32.0;

// Returns null for a zero size or one above 32 bits, because AllocateMemory takes a 32-bit size.
// The flags are passed on unchanged.
uint8_t* Allocate(uint64_t size, uint16_t flags = 0)
{
    if (size == 0 || size > std::numeric_limits<uint32_t>::max())
        return nullptr;
    return static_cast<uint8_t*>(AllocateMemory(nullptr, static_cast<uint32_t>(size), flags));
}

// Clamps a 64-bit size to 32 bits so it fits the logs' %u format.
unsigned LoggedSize(uint64_t size)
{
    return static_cast<unsigned>(std::min<uint64_t>(size, std::numeric_limits<uint32_t>::max()));
}

// The page as it will be read. For JPEG input, size is the compressed byte count, and bits, width
// and height are replaced from the page's header in CropSource. For raw input, size is not used.
struct PageSource {
    const uint8_t* data;
    uint32_t size;
    bool jpeg;
    int32_t bits;
    int32_t width;
    int32_t height;
    int32_t stride;
};

// Zero defaults, so a failed call reports zeros for every output.
struct PageResult {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bytesPerLine = 0;
    uint32_t jfifSize = 0;
};

// Steps from the parsed source to the finished output; the caller owns the
// source copy and cleans up.
JpgFrontResult CropSource(const PageSource& src, int32_t lDoCrop, int32_t xRes, int32_t yRes,
                          bool jpegOut, const JpgQualityCode& quality, uint8_t** pDes,
                          bool* pAllocated, PageResult* pOut)
{
    // For JPEG input these start as the caller's values but are overwritten by the header the next
    // call reads.
    int32_t bits = src.bits, width = src.width, height = src.height, stride = src.stride;
    if (src.jpeg) {
        // Fills bits, width and height from the page's data. A negative code is a failure.
        const int32_t code =
            LFJPGWriteJFIF(src.data, src.size, false, &bits, &width, &height, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr);
        if (code < 0) {
            JPG_LOG(kJpgLogError, kJpgUnitFront, "Error!!Jpeg failed: Msg=%d\n", code);
            return {ERR_ILLEGALDATA, SS_PROCESSFAIL};
        }
        // Only 8- or 24-bit pages within kJpgMaxDimension are accepted. The decoder is reset
        // before returning.
        if ((bits != 8 && bits != 24) || width < 1 || width > kJpgMaxDimension || height < 1 ||
            height > kJpgMaxDimension) {
            LFJPGResetJpegDecoder();
            JPG_LOG(kJpgLogError, kJpgUnitFront, "Error!!Not supported mode: nBitsPerPixel=%d\n",
                    bits);
            return {ERR_NOTSUPPORT, SS_FUNCTIONUNSPPORTED};
        }
        // Decoded rows are packed with no padding. For example, width 2480 at 24 bits gives 7440
        // bytes per row.
        stride = width * (bits / 8);
    }
    const int32_t channels = bits / 8;
    // The byte count is the compressed size for JPEG and height * stride for raw, computed in 64
    // bits. For example, 3508 rows * 7440 bytes = 26,099,520.
    JpgCropRows rows(src.data, src.jpeg ? src.size : static_cast<uint64_t>(height) * stride, height,
                     src.jpeg, width, channels, stride);
    if (src.jpeg) {
        // Must follow the header read above, before any row is asked for.
        rows.AdoptParsedPage();
        // Reserves 2 * (128 + 16) = 288 decoded rows of stride bytes each.
        if (!rows.ReserveDecoded(kDecodedRows)) {
            JPG_LOG(kJpgLogError, kJpgUnitFront, "Error!!Memory allocated failed, size=%u\n",
                    LoggedSize(static_cast<uint64_t>(kDecodedRows) * stride));
            return {ERR_LOWMEMORY, SS_LOWMEMORY};
        }
    }

    // The box defaults to the whole page, so without cropping the second pass hands out every row.
    JpgCropBox box{0, 0, width, height};
    if (lDoCrop) {
        const JpgFrontResult r =
            jpgFindDocumentBox(rows, JpgCropEntry::Page, width, height, channels, xRes, yRes,
                               kJpgCropPageBackgroundInches, &box);
        if (r.msg != ERR_SUCCESS)
            return r;
        // The activity pass used up the rows, so the hand-out must read the page again from the
        // top.
        rows.Restart();
    }
    const int32_t outWidth = box.right - box.left;
    const int32_t outHeight = box.bottom - box.top;
    // Without cropping, each output row keeps the source stride, padding included. With cropping,
    // rows are packed. For example, a box from column 100 to column 2100 at 3 channels gives 6000
    // bytes.
    const int32_t outBytesPerLine = lDoCrop ? channels * outWidth : stride;

    JpgCropSink sink{};
    sink.jpeg = jpegOut;
    // The byte offset of the box's left edge within each source row.
    sink.leftBytes = box.left * channels;
    sink.copyBytes = outBytesPerLine;
    if (jpegOut) {
        // The encoder is set up for the box's size before any row reaches it.
        const int32_t code = LFJPGJpegEncoder(quality.sampling, quality.quality, bits, outWidth,
                                              outHeight, xRes, yRes);
        if (code < 0) {
            JPG_LOG(kJpgLogError, kJpgUnitFront, "Error!!Jpeg failed: Msg=%d\n", code);
            return {ERR_ILLEGALDATA, SS_PROCESSFAIL};
        }
    } else {
        // A block supplied by the caller is used as given. Otherwise one of outHeight *
        // outBytesPerLine bytes is allocated and marked, so the caller frees it if a later step
        // fails.
        if (*pDes == nullptr) {
            const uint64_t size = static_cast<uint64_t>(outHeight) * outBytesPerLine;
            *pDes = Allocate(size);
            if (*pDes == nullptr) {
                JPG_LOG(kJpgLogError, kJpgUnitFront, "Error!!Memory allocated failed, size=%u\n",
                        LoggedSize(size));
                return {ERR_LOWMEMORY, SS_LOWMEMORY};
            }
            *pAllocated = true;
        }
        sink.pRaw = *pDes;
        sink.rawStride = outBytesPerLine;
    }

    // Reads rows up to box.bottom and passes rows box.top onward to the sink. It also gets pDes
    // and pAllocated, so any block it marks there is freed by the caller on failure.
    const JpgFrontResult r =
        jpgHandOutBox(rows, box.top, box.bottom, sink, JpgCropEntry::Page, pDes, pAllocated);
    if (r.msg != ERR_SUCCESS)
        return r;
    pOut->width = outWidth;
    pOut->height = outHeight;
    // Only one of bytesPerLine and jfifSize is non-zero, depending on the output kind.
    pOut->bytesPerLine = jpegOut ? 0 : outBytesPerLine;
    pOut->jfifSize = jpegOut ? sink.jfifSize : 0;
    return {ERR_SUCCESS, SS_SUCCESS};
}

}  // namespace

// Validates the arguments, copies the source when it shares the output's block, crops, then resets
// the codec state, frees what this call allocated and writes every output that has a pointer.
LF_MSG JPGKWJpegCrop(int32_t lNumThreads, int32_t lDoCrop, int32_t lDoInputJpeg,
                     const uint8_t* pSrc, uint32_t ulJpegSizeSrc, int32_t lBitsPerPixel,
                     int32_t lSrcWidth, int32_t lSrcHeight, int32_t lSrcBytesPerLine,
                     int32_t lXResolution, int32_t lYResolution, int32_t lDoOutputJpeg,
                     int32_t lQuality, uint8_t** pDes, uint32_t* pulJpegSizeDes,
                     int32_t* plDesWidth, int32_t* plDesHeight, int32_t* plDesBytesPerLine,
                     LF_STATUS* pStatus)
{
    JPG_LOG(kJpgLogFront, kJpgUnitFront, "In\n");
    LFLogArguments(LF_LOG_SITE(kJpgLogFront, kJpgUnitFront, "In"),
                   {{"lNumThreads", lNumThreads},
                    {"lDoCrop", lDoCrop},
                    {"lDoInputJpeg", lDoInputJpeg},
                    {"pSrc", static_cast<const void*>(pSrc)},
                    {"ulJpegSizeSrc", ulJpegSizeSrc},
                    {"lBitsPerPixel", lBitsPerPixel},
                    {"lSrcWidth", lSrcWidth},
                    {"lSrcHeight", lSrcHeight},
                    {"lSrcBytesPerLine", lSrcBytesPerLine},
                    {"lXResolution", lXResolution},
                    {"lYResolution", lYResolution},
                    {"lDoOutputJpeg", lDoOutputJpeg},
                    {"lQuality", lQuality},
                    {"pDes", static_cast<void*>(pDes)}});

    // The quality code is decoded first, but whether its sampling is defined matters only for JPEG
    // output, which is checked later.
    const JpgQualityCode quality = jpgDecodeQualityCode(lQuality);
    const bool jpegOut = lDoOutputJpeg != 0;
    // Without a status pointer the call returns at once and writes no outputs.
    if (pStatus == nullptr) {
        JPG_LOG(kJpgLogError, kJpgUnitFront, "Error!!Kwellan Jpeg failed: Out=%d, Status=%d\n",
                ERR_BADVALUE, 0);
        return ERR_BADVALUE;
    }

    PageSource src{pSrc,      ulJpegSizeSrc, lDoInputJpeg != 0, lBitsPerPixel,
                   lSrcWidth, lSrcHeight,    lSrcBytesPerLine};
    JpgFrontResult r{ERR_SUCCESS, SS_SUCCESS};
    // The checks run in order and the first failure sets r. lNumThreads is only range-checked
    // here.
    if (lNumThreads < 1) {
        r = {ERR_BADVALUE, SS_ILLEGALDATA};
    } else if (pDes == nullptr || pSrc == nullptr || plDesWidth == nullptr ||
               pulJpegSizeDes == nullptr || plDesBytesPerLine == nullptr ||
               plDesHeight == nullptr) {
        r = {ERR_BADVALUE, SS_BADNIDATA};
    } else if (src.jpeg && ulJpegSizeSrc == 0) {
        r = {ERR_BADVALUE, SS_ILLEGALDATA};
    } else if (!src.jpeg && lBitsPerPixel != 8 && lBitsPerPixel != 24) {
        r = {ERR_NOTSUPPORT, SS_BITSUNSUPPORTED};
        JPG_LOG(kJpgLogError, kJpgUnitFront, "Error!!Kwellan Jpeg unsupported: Out=%d, Status=%d\n",
                r.msg, r.status);
    } else if (!src.jpeg &&
               (lSrcHeight < 1 || lSrcWidth < 1 ||
                lSrcBytesPerLine < static_cast<int64_t>(lSrcWidth) * lBitsPerPixel / 8)) {
        r = {ERR_BADVALUE, SS_ILLEGALDATA};
    }

    uint8_t* pCopy = nullptr;  // the source's copy when it shares the output's block
    // When the output would overwrite the source while it is still being read, the source is first
    // moved to a block of its own.
    if (r.msg == ERR_SUCCESS && pSrc == *pDes) {
        if (src.jpeg) {
            pCopy = Allocate(ulJpegSizeSrc);
            if (pCopy == nullptr) {
                JPG_LOG(kJpgLogError, kJpgUnitFront, "Error!!Memory allocated failed, size=%u\n",
                        ulJpegSizeSrc);
                r = {ERR_LOWMEMORY, SS_LOWMEMORY};
            } else {
                std::memcpy(pCopy, pSrc, ulJpegSizeSrc);
                src.data = pCopy;
            }
        } else {
            // Only the pixel bytes of each row are copied. Any row padding in pCopy is left
            // unwritten.
            const size_t pixelBytes = static_cast<size_t>(lSrcWidth) * (lBitsPerPixel / 8);
            // Page length in inches decides between copying and encoding. 7000 rows at 300 dpi is
            // 23.3 inches and is copied; 12000 rows is 40 inches and is encoded. A zero resolution
            // divides to infinity, so that page is encoded.
            if (static_cast<double>(lSrcHeight) / lYResolution < kRawCopyLimitInches) {
                pCopy = Allocate(static_cast<uint64_t>(lSrcHeight) * lSrcBytesPerLine);
                // A failed allocation is not an error here; the page falls back to being encoded
                // as JPEG.
                if (pCopy == nullptr)
                    JPG_LOG(kJpgLogError, kJpgUnitFront,
                            "Warning!!Memory allocated failed, convert to Jpeg.\n");
            }
            if (pCopy != nullptr) {
                for (int64_t y = 0; y < lSrcHeight; ++y)
                    std::memcpy(pCopy + y * lSrcBytesPerLine, pSrc + y * lSrcBytesPerLine,
                                pixelBytes);
                src.data = pCopy;
            } else {
                JPG_LOG(kJpgLogFront, kJpgUnitFront, "Convert RAW image into Jpeg format.\n");
                uint32_t size = 0;
                LF_STATUS status = SS_SUCCESS;
                // The whole raw page is encoded into pCopy and then read as JPEG input of the
                // encoded size. Its stride of 0 is recomputed from the header in CropSource.
                const LF_MSG msg = jpgEncoder(pSrc, &pCopy, kJpgCropQualityCode, lBitsPerPixel,
                                              lSrcWidth, lSrcHeight, lSrcBytesPerLine, lXResolution,
                                              lYResolution, &size, &status);
                if (msg != ERR_SUCCESS) {
                    r = {msg, status};
                } else {
                    src = {pCopy, size, true, lBitsPerPixel, lSrcWidth, lSrcHeight, 0};
                }
            }
        }
    }
    // JPEG output needs a quality code whose sampling is defined.
    if (r.msg == ERR_SUCCESS && jpegOut && !quality.samplingDefined)
        r = {ERR_BADVALUE, SS_ILLEGALDATA};
    if (r.msg != ERR_SUCCESS)
        JPG_LOG(kJpgLogError, kJpgUnitFront, "Error!!Kwellan Jpeg failed: Out=%d, Status=%d\n",
                r.msg, r.status);

    // Starts as zeros, so every failure path reports zero sizes.
    PageResult out;
    bool allocated = false;
    if (r.msg == ERR_SUCCESS)
        r = CropSource(src, lDoCrop, lXResolution, lYResolution, jpegOut, quality, pDes, &allocated,
                       &out);

    // These resets run on every path, including failures found before any coding began.
    if (src.jpeg)
        LFJPGResetJpegDecoder();
    if (jpegOut)
        LFJPGResetJpegEncoder();
    // pCopy holds either the raw copy or the encoded page; neither outlives this call.
    FreeMemory(pCopy);
    // Only a block this call allocated is freed; a block the caller supplied is left as it is.
    if (r.msg != ERR_SUCCESS && allocated) {
        FreeMemory(*pDes);
        *pDes = nullptr;
    }
    // The pointers are checked again because a null output pointer is itself one of the failures
    // that lead here.
    if (plDesWidth != nullptr)
        *plDesWidth = out.width;
    if (plDesHeight != nullptr)
        *plDesHeight = out.height;
    if (pulJpegSizeDes != nullptr)
        *pulJpegSizeDes = out.jfifSize;
    if (plDesBytesPerLine != nullptr)
        *plDesBytesPerLine = out.bytesPerLine;
    *pStatus = r.status;
    JPG_LOG(kJpgLogFront, kJpgUnitFront, "Out: plDesWidth[0]=%d\n", out.width);
    JPG_LOG(kJpgLogFront, kJpgUnitFront, "Out: plDesHeight[0]=%d\n", out.height);
    if (jpegOut)
        JPG_LOG(kJpgLogFront, kJpgUnitFront, "Out: pulJpegSizeDes[0]=%u\n", out.jfifSize);
    else
        JPG_LOG(kJpgLogFront, kJpgUnitFront, "Out: plDesBytesPerLine[0]=%d\n", out.bytesPerLine);
    JPG_LOG(kJpgLogFront, kJpgUnitFront, "Out: *pStatus=%d\n", r.status);
    JPG_LOG(kJpgLogFront, kJpgUnitFront, "MSGOut: %d\n", r.msg);
    return r.msg;
}
