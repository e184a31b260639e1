// The encoder front: busy mark, quality code, output allocation and the
// library's result codes. Each call is complete in itself: the encoder
// state is made, used and released within it.
#include "jpeg/JpgEncoderFront.h"

#include "jpeg/JpgEncoderState.h"
#include "frame/ArgumentLog.h"
#include "frame/BusyMark.h"
#include "jpeg/JpgFrontResult.h"
#include "jpeg/JpgQualityCode.h"

namespace {

// One mark serves the whole encoder front: jpgEncoderRun sets it, jpgEncoderStop clears it, and
// jpgEncoderIsRunning reads it in between.
LFBusyMark nJPGEncoderIsRunning;

// Every encoder result below goes through this mapping: set-up, writing and hand-over. A failure
// at any of these steps therefore gets the same message and status pair.
JpgFrontResult MapEncoderResult(int32_t code)
{
    // The encoder reports damaged data nowhere; anything unexpected is unknown.
    return jpgMapResult(code, JpgNotSupportedAs::BadScanMode, false);
}

}  // namespace

void jpgEncoderRun()
{
    nJPGEncoderIsRunning.Take(kJpgUnitFront, __LINE__, __func__, JPGSLEEPTIME);
}

void jpgEncoderStop()
{
    nJPGEncoderIsRunning.Release();
}

bool jpgEncoderIsRunning()
{
    return nJPGEncoderIsRunning.IsSet();
}

void jpgResetEncoder()
{
    JPG_LOG(kJpgLogFront, kJpgUnitFront, "In\n");
    // Drops any encoder state left by an earlier call. The state is global, so the next image
    // starts from a fresh record.
    LFJPGResetJpegEncoder();
    JPG_LOG(kJpgLogFront, kJpgUnitFront, "Out\n");
}

LF_MSG jpgEncoder(const uint8_t* pImage, uint8_t** pJFIF, int32_t lQuality, int32_t lBitsPerPixel,
                  int32_t lWidth, int32_t lHeight, int32_t lBytesPerLine, int32_t lXResolution,
                  int32_t lYResolution, uint32_t* pulJFIFSize, LF_STATUS* pStatus)
{
    JPG_LOG(kJpgLogFront, kJpgUnitFront, "In\n");
    LFLogArguments(LF_LOG_SITE(kJpgLogFront, kJpgUnitFront, "In"),
                   {{"pImage", static_cast<const void*>(pImage)},
                    {"pJFIF", static_cast<void*>(pJFIF)},
                    {"lQuality", lQuality},
                    {"lBitsPerPixel", lBitsPerPixel},
                    {"lWidth", lWidth},
                    {"lHeight", lHeight},
                    {"lBytesPerLine", lBytesPerLine},
                    {"lXResolution", lXResolution},
                    {"lYResolution", lYResolution},
                    {"pulJFIFSize", static_cast<void*>(pulJFIFSize)},
                    {"pStatus", static_cast<void*>(pStatus)}});

    // The code is decoded before the pointer checks; an invalid code is rejected with the size
    // errors as SS_ILLEGALDATA. Grey input always passes sampling 0 (all 1x1), so its sampling
    // bits have no effect.
    const JpgQualityCode code = jpgDecodeQualityCode(lQuality);
    const bool invalidCode = !code.samplingDefined;
    const int32_t sampling = lBitsPerPixel == 24 ? code.sampling : 0;
    // Without these two pointers there is nowhere to report a result, so the call returns before
    // writing anything. Every later exit reports a size of 0 unless a stream was finished.
    if (pStatus == nullptr || pulJFIFSize == nullptr)
        return ERR_BADVALUE;
    *pulJFIFSize = 0;

    JpgFrontResult r{ERR_SUCCESS, SS_SUCCESS};
    // The order of checks sets precedence: missing buffers, then geometry, then depth. The line
    // check runs in 64 bits, so 24 bits and width 100 need at least 300 bytes without int32
    // overflow.
    if (pJFIF == nullptr || pImage == nullptr) {
        r = {ERR_BADVALUE, SS_BADNIDATA};
    } else if (lHeight <= 0 || lWidth <= 0 ||
               lBytesPerLine < static_cast<int64_t>(lBitsPerPixel) * lWidth / 8 || invalidCode) {
        r = {ERR_BADVALUE, SS_ILLEGALDATA};
    } else if (lBitsPerPixel != 8 && lBitsPerPixel != 24) {
        r = {ERR_NOTSUPPORT, SS_BADSCANMODE};
    }
    if (r.msg != ERR_SUCCESS) {
        *pStatus = r.status;
        JPG_LOG(kJpgLogFront, kJpgUnitFront, "Out: *pStatus=%d\n", r.status);
        JPG_LOG(kJpgLogFront, kJpgUnitFront, "MSGOut: %d\n", r.msg);
        return r.msg;
    }

    JPG_LOG(kJpgLogFront, kJpgUnitFront, "In: pJFIF[0]=%p\n", static_cast<void*>(*pJFIF));
    uint32_t size = 0;
    // Writing runs only after set-up succeeded (result >= 0). A failed set-up has already released
    // the state itself.
    int32_t result = LFJPGJpegEncoder(sampling, code.quality, lBitsPerPixel, lWidth, lHeight,
                                      lXResolution, lYResolution);
    if (result >= 0)
        result = LFJPGWriteImage(pImage, lBytesPerLine, &size);
    r = MapEncoderResult(result);
    // A run that reports success but produced no bytes is still treated as a failure.
    if (r.msg == ERR_SUCCESS && size == 0)
        r = {ERR_UNKNOWN, SS_ILLEGALDATA};
    // A null *pJFIF takes over the stream's block. Otherwise the stream is copied into the
    // caller's block, with size passed as that block's length.
    if (r.msg == ERR_SUCCESS && *pJFIF == nullptr) {
        // The stream's own block becomes the caller's: no copy of the page.
        r = MapEncoderResult(jpgTakeJFIF(pJFIF, size));
    } else if (r.msg == ERR_SUCCESS) {
        r = MapEncoderResult(LFJPGReadJFIF(*pJFIF, size));
    }

    *pulJFIFSize = size;
    JPG_LOG(kJpgLogFront, kJpgUnitFront, "Out: *pulJFIFSize=%ld\n", static_cast<long>(size));
    // Taking or copying the stream already releases the state. This reset covers the paths where
    // neither ran, such as a failure or a zero size.
    LFJPGResetJpegEncoder();
    *pStatus = r.status;
    JPG_LOG(kJpgLogFront, kJpgUnitFront, "Out: *pStatus=%d\n", r.status);
    JPG_LOG(kJpgLogFront, kJpgUnitFront, "MSGOut: %d\n", r.msg);
    return r.msg;
}
