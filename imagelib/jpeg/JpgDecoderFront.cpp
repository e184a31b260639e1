// The decoder front: busy mark, strip protocol, output allocation and the
// library's result codes.
//
//   jpgDecoderRun / jpgDecoderStop  take and release the busy mark
//   jpgDecoder                      decode a stream whole or one strip
//   jpgGetJFIFImageInfo             header only; keeps nothing
//   jpgResetDecoder                 drop the kept decoder state
//
// Strip protocol: a call at line 0 parses the stream and keeps it with the
// page geometry; each further call continues exactly where the previous
// strip ended. The call that reaches the last line, and every failure,
// release the kept state. The geometry stays until the next line-0 call.
// Output: top line first, bytes-per-line apart without padding; grey one
// byte a pixel, colour R, G, B; a block the call allocates belongs to the
// caller (FreeMemory).
#include "jpeg/JpgDecoderFront.h"

#include <unistd.h>

#include <atomic>
#include <limits>

#include "jpeg/JpgDecoderState.h"
#include "frame/ArgumentLog.h"
#include "frame/BusyMark.h"
#include "jpeg/JpgFrontResult.h"

namespace {

// The page geometry below and the decoder state are shared by every caller in the process, so
// calls go through this one mark: jpgDecoderRun takes it and jpgDecoderStop frees it.
LFBusyMark nJPGDecoderIsRunning;

// Geometry of the page being decoded, kept between strip calls.
int32_t nBitsPerPixel = 0;
int32_t nWidth = 0;
int32_t nHeight = 0;
int32_t nBytesPerLine = 0;
int32_t nXResolution = 0;
int32_t nYResolution = 0;
// First line of the next strip of the kept page.
int32_t nNextPosY = 0;

// Runs on every line-0 call before anything else is checked, so a failed header parse leaves all
// zeros, and GeometryValid then rejects later strip calls for that page.
void ClearGeometry()
{
    nBitsPerPixel = nWidth = nHeight = nBytesPerLine = nXResolution = nYResolution = 0;
    nNextPosY = 0;
}

// Rounds the bit count up to whole bytes, with a 64-bit product so large widths cannot overflow:
// 24 bits × 1000 pixels gives 3000 bytes, and 1 bit × 10 pixels gives (10 + 7) / 8 = 2.
int32_t PackedBytesPerLine(int32_t bits, int32_t width)
{
    return static_cast<int32_t>((static_cast<int64_t>(bits) * width + 7) / 8);
}

// Only 8-bit grey and 24-bit colour pass. Zeroed geometry fails here, which is how a strip call
// made without a successful line-0 call is caught.
bool GeometryValid()
{
    return (nBitsPerPixel == 8 || nBitsPerPixel == 24) && nWidth >= 1 &&
           nWidth <= kJpgMaxDimension && nHeight >= 1 && nHeight <= kJpgMaxDimension &&
           nBytesPerLine >= PackedBytesPerLine(nBitsPerPixel, nWidth);
}

// Output pointers may be nullptr; jpgDecoder never checks the two resolution pointers, so skipping
// here is what makes them optional.
void WriteOut(int32_t* p, int32_t value, const char* name)
{
    if (p == nullptr)
        return;
    *p = value;
    JPG_LOG(kJpgLogFront, kJpgUnitFront, "Out: *%s=%d\n", name, value);
}

}  // namespace

void jpgDecoderRun()
{
    nJPGDecoderIsRunning.Take(kJpgUnitFront, __LINE__, __func__, JPGSLEEPTIME);
}

void jpgDecoderStop()
{
    nJPGDecoderIsRunning.Release();
}

bool jpgDecoderIsRunning()
{
    return nJPGDecoderIsRunning.IsSet();
}

// Only the parsed stream is dropped; the geometry stays. A later call with lPosY > 0 then skips
// the sequence check at 285, and LFJPGJpegDecoderStrip fails it with JPGMsg_WrongSequence.
void jpgResetDecoder()
{
    JPG_LOG(kJpgLogFront, kJpgUnitFront, "In\n");
    LFJPGResetJpegDecoder();
    JPG_LOG(kJpgLogFront, kJpgUnitFront, "Out\n");
}

LF_MSG jpgDecoder(const uint8_t* pJFIF, uint8_t** pImage, uint32_t ulJFIFSize, int32_t lPosY,
                  int32_t lStripLines, int32_t* plBitsPerPixel, int32_t* plWidth, int32_t* plHeight,
                  int32_t* plBytesPerLine, int32_t* plXResolution, int32_t* plYResolution,
                  LF_STATUS* pStatus)
{
    JPG_LOG(kJpgLogFront, kJpgUnitFront, "In\n");
    LFLogArguments(LF_LOG_SITE(kJpgLogFront, kJpgUnitFront, "In"),
                   {{"pJFIF", static_cast<const void*>(pJFIF)},
                    {"pImage", static_cast<void*>(pImage)},
                    {"ulJFIFSize", ulJFIFSize},
                    {"lPosY", lPosY},
                    {"lStripLines", lStripLines},
                    {"plBitsPerPixel", static_cast<void*>(plBitsPerPixel)},
                    {"plWidth", static_cast<void*>(plWidth)},
                    {"plHeight", static_cast<void*>(plHeight)},
                    {"plBytesPerLine", static_cast<void*>(plBytesPerLine)},
                    {"plXResolution", static_cast<void*>(plXResolution)},
                    {"plYResolution", static_cast<void*>(plYResolution)},
                    {"pStatus", static_cast<void*>(pStatus)}});

    // Clearing comes before the pStatus check, so even a rejected line-0 call forgets the previous
    // page.
    if (lPosY == 0)
        ClearGeometry();
    // Without a status pointer nothing is written and the kept decoder state is left untouched.
    if (pStatus == nullptr)
        return ERR_BADVALUE;

    LF_MSG msg = ERR_SUCCESS;
    LF_STATUS status = SS_SUCCESS;
    bool allocated = false;
    // A missing required pointer reports SS_BADNIDATA, while bad values report SS_ILLEGALDATA;
    // both return ERR_BADVALUE.
    if (pImage == nullptr || pJFIF == nullptr || plWidth == nullptr || plBitsPerPixel == nullptr ||
        plBytesPerLine == nullptr || plHeight == nullptr) {
        msg = ERR_BADVALUE;
        status = SS_BADNIDATA;
    } else if (lPosY < 0 || ulJFIFSize == 0 || lStripLines < 0) {
        msg = ERR_BADVALUE;
        status = SS_ILLEGALDATA;
    }

    if (msg == ERR_SUCCESS) {
        JPG_LOG(kJpgLogFront, kJpgUnitFront, "In: pImage[0]=%p\n", static_cast<void*>(*pImage));
        if (lPosY == 0) {
            int32_t bits = 0, width = 0, height = 0, xRes = 0, yRes = 0;
            // Decode mode (false): a successful parse replaces any kept stream with this one,
            // ready for the strip calls that follow.
            const int32_t code =
                LFJPGWriteJFIF(pJFIF, ulJFIFSize, false, &bits, &width, &height, &xRes, &yRes,
                               nullptr, nullptr, nullptr, nullptr, nullptr);
            if (code >= 0) {
                nBitsPerPixel = bits;
                nWidth = width;
                nHeight = height;
                // Lines are packed with no padding; the caller's line width plays no part here.
                nBytesPerLine = PackedBytesPerLine(bits, width);
                nXResolution = xRes;
                nYResolution = yRes;
            } else {
                // A parse failure leaves the geometry zeroed by ClearGeometry, so the outputs at
                // 348 report zeros.
                const JpgFrontResult r = jpgMapResult(code, JpgNotSupportedAs::IllegalData, true);
                msg = r.msg;
                status = r.status;
            }
        }
    }

    if (msg == ERR_SUCCESS && !GeometryValid()) {
        JPG_LOG(kJpgLogError, kJpgUnitFront, "Error!!Wrong Jpeg calling sequence.\n");
        msg = ERR_ILLEGALDATA;
        status = SS_PROCESSFAIL;
    }

    // A start at or past the last line decodes nothing and still succeeds, reporting only the
    // geometry.
    bool decode = msg == ERR_SUCCESS && lPosY < nHeight;
    if (decode && lPosY != 0 && jpgHasDecoderState() && lPosY != nNextPosY) {
        // Strips continue where the previous one ended; anything else would
        // place lines the kept read positions do not hold.
        JPG_LOG(kJpgLogError, kJpgUnitFront, "Error!!Wrong Jpeg calling sequence.\n");
        msg = ERR_ILLEGALDATA;
        status = SS_PROCESSFAIL;
        decode = false;
    }

    int32_t lines = 0;
    if (decode) {
        if (lStripLines != 0 && lStripLines < nHeight) {
            lines = lStripLines;
            if (lines % 16 != 0 && static_cast<int64_t>(lPosY) + lines < nHeight)
                lines = -1;
        } else {
            lines = lPosY == 0 ? nHeight : -1;
        }
        if (lines < 0) {
            JPG_LOG(kJpgLogError, kJpgUnitFront,
                    "Error!!Wrong Jpeg decoding lines: lPosY=%d, lStripLines=%d\n", lPosY,
                    lStripLines);
            msg = ERR_BADVALUE;
            status = SS_ILLEGALDATA;
            decode = false;
        }
    }

    if (decode && *pImage == nullptr) {
        // The block holds nBytesPerLine × lines bytes, for example 3000 × 16 = 48000. A size above
        // 32 bits is refused because AllocateMemory takes a uint32_t size.
        const uint64_t size = static_cast<uint64_t>(nBytesPerLine) * static_cast<uint64_t>(lines);
        void* pBlock = size <= std::numeric_limits<uint32_t>::max()
                           ? AllocateMemory(nullptr, static_cast<uint32_t>(size), 0)
                           : nullptr;
        if (pBlock == nullptr) {
            JPG_LOG(kJpgLogError, kJpgUnitFront, "Error!!MSGOut: %d, Allocate size: %d\n",
                    ERR_LOWMEMORY, static_cast<int>(size));
            msg = ERR_LOWMEMORY;
            status = SS_LOWMEMORY;
            decode = false;
        } else {
            *pImage = static_cast<uint8_t*>(pBlock);
            allocated = true;
        }
    }

    if (decode) {
        const int32_t code = LFJPGJpegDecoderStrip(*pImage, lPosY, lines, nBytesPerLine);
        const JpgFrontResult r = jpgMapResult(code, JpgNotSupportedAs::BadScanMode, true);
        msg = r.msg;
        status = r.status;
        if (msg == ERR_SUCCESS) {
            // The next start is clamped to the height. Reaching the last line releases the state,
            // so a further call at nNextPosY takes the "past the height" path at 284.
            const int64_t next = static_cast<int64_t>(lPosY) + lines;
            nNextPosY = next < nHeight ? static_cast<int32_t>(next) : nHeight;
            if (next >= nHeight)
                LFJPGResetJpegDecoder();
        }
    }

    // Only a block this call allocated is freed; a block the caller passed in is kept as it is.
    if (msg != ERR_SUCCESS && allocated) {
        FreeMemory(*pImage);
        *pImage = nullptr;
        JPG_LOG(kJpgLogFront, kJpgUnitFront, "Out: *pImage=%p\n", static_cast<void*>(*pImage));
    }
    // The geometry is written on every return, failures included, from the kept values rather than
    // from this call's inputs alone.
    WriteOut(plBitsPerPixel, nBitsPerPixel, "plBitsPerPixel");
    WriteOut(plWidth, nWidth, "plWidth");
    WriteOut(plHeight, nHeight, "plHeight");
    WriteOut(plBytesPerLine, nBytesPerLine, "plBytesPerLine");
    WriteOut(plXResolution, nXResolution, "plXResolution");
    WriteOut(plYResolution, nYResolution, "plYResolution");
    // Any failure drops the kept stream, so decoding must start again with a line-0 call.
    if (msg != ERR_SUCCESS)
        LFJPGResetJpegDecoder();
    *pStatus = status;
    JPG_LOG(kJpgLogFront, kJpgUnitFront, "Out: *pStatus=%d\n", status);
    JPG_LOG(kJpgLogFront, kJpgUnitFront, "MSGOut: %d\n", msg);
    return msg;
}

// Parses with bReadInfoOnly true, so the parsed record is freed at once. The kept decoder state
// and the strip geometry are left untouched.
LF_MSG jpgGetJFIFImageInfo(const uint8_t* pJFIF, uint32_t ulJFIFSize, int32_t* plBitsPerPixel,
                           int32_t* plWidth, int32_t* plHeight, int32_t* plXResolution,
                           int32_t* plYResolution, int32_t* plMCUCount, int32_t* plStripCount,
                           int32_t* plStripMCUCount, int32_t* plMCUWidth, int32_t* plMCUHeight,
                           LF_STATUS* pStatus)
{
    JPG_LOG(kJpgLogFront, kJpgUnitFront, "In\n");
    if (pStatus == nullptr)
        return ERR_BADVALUE;
    int32_t bits = 0, width = 0, height = 0, xRes = 0, yRes = 0;
    int32_t mcuCount = 0, stripCount = 0, stripMcuCount = 0, mcuWidth = 0, mcuHeight = 0;
    JpgFrontResult r{ERR_SUCCESS, SS_SUCCESS};
    if (plBitsPerPixel == nullptr || pJFIF == nullptr || plHeight == nullptr ||
        plWidth == nullptr) {
        r = {ERR_BADVALUE, SS_BADNIDATA};
    } else if (ulJFIFSize == 0) {
        r = {ERR_BADVALUE, SS_ILLEGALDATA};
    } else {
        const int32_t code =
            LFJPGWriteJFIF(pJFIF, ulJFIFSize, true, &bits, &width, &height, &xRes, &yRes, &mcuCount,
                           &stripCount, &stripMcuCount, &mcuWidth, &mcuHeight);
        r = jpgMapResult(code, JpgNotSupportedAs::IllegalData, true);
        // On failure every output is reported as 0, not as the partly parsed values.
        if (r.msg != ERR_SUCCESS)
            bits = width = height = xRes = yRes = mcuCount = stripCount = stripMcuCount = mcuWidth =
                mcuHeight = 0;
    }
    WriteOut(plBitsPerPixel, bits, "plBitsPerPixel");
    WriteOut(plWidth, width, "plWidth");
    WriteOut(plHeight, height, "plHeight");
    WriteOut(plXResolution, xRes, "plXResolution");
    WriteOut(plYResolution, yRes, "plYResolution");
    WriteOut(plMCUCount, mcuCount, "plMCUCount");
    WriteOut(plStripCount, stripCount, "plStripCount");
    WriteOut(plStripMCUCount, stripMcuCount, "plStripMCUCount");
    WriteOut(plMCUWidth, mcuWidth, "plMCUWidth");
    WriteOut(plMCUHeight, mcuHeight, "plMCUHeight");
    *pStatus = r.status;
    JPG_LOG(kJpgLogFront, kJpgUnitFront, "Out: *pStatus=%d\n", r.status);
    JPG_LOG(kJpgLogFront, kJpgUnitFront, "MSGOut: %d\n", r.msg);
    return r.msg;
}
