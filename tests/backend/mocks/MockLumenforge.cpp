// Test double of the image library (see MockLumenforge.h).
#include "MockLumenforge.h"

#include "JpegOracle.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

namespace mocklf {
namespace {

struct State {
    std::mutex lock;
    LF_MSG initializeResult = ERR_SUCCESS;
    int initializeCount = 0;
    int terminateCount = 0;
    std::string initializeText;
    std::vector<DebugModeCall> debugModeCalls;
    LF_MSG decoderResult = ERR_SUCCESS;
    LF_STATUS decoderStatus = SS_SUCCESS;
    LF_MSG thresholdResult = ERR_SUCCESS;
    LF_STATUS thresholdStatus = SS_SUCCESS;
    int decodeCount = 0;
    int thresholdCount = 0;
    int grayQualityCount = 0;
    NIDATA lastThreshold = {};
    uint32_t reportedHeight = 0;
    std::set<void *> blocks;
    int foreignFrees = 0;
};

State &S()
{
    static State state;
    return state;
}

}  // namespace

// Frees every block JpegDecoder handed out and has not had released, so LiveBlocks reads 0
// afterwards, then puts every setting and counter back to its starting value; pointers handed out
// before the reset must not be used after it.
void Reset()
{
    State &s = S();
    std::lock_guard<std::mutex> guard(s.lock);
    for (void *block : s.blocks)
        std::free(block);
    s.blocks.clear();
    s.initializeResult = ERR_SUCCESS;
    s.initializeCount = s.terminateCount = 0;
    s.initializeText.clear();
    s.debugModeCalls.clear();
    s.decoderResult = s.thresholdResult = ERR_SUCCESS;
    s.decoderStatus = s.thresholdStatus = SS_SUCCESS;
    s.decodeCount = s.thresholdCount = s.grayQualityCount = 0;
    s.lastThreshold = {};
    s.reportedHeight = 0;
    s.foreignFrees = 0;
}

// The result stays in force for every later InitializeLib call until Reset or another call here;
// it is not used up by one call.
void SetInitializeResult(LF_MSG result)
{
    std::lock_guard<std::mutex> guard(S().lock);
    S().initializeResult = result;
}

int InitializeCount()
{
    std::lock_guard<std::mutex> guard(S().lock);
    return S().initializeCount;
}

int TerminateCount()
{
    std::lock_guard<std::mutex> guard(S().lock);
    return S().terminateCount;
}

std::string LastInitializeText()
{
    std::lock_guard<std::mutex> guard(S().lock);
    return S().initializeText;
}

std::vector<DebugModeCall> DebugModeCalls()
{
    std::lock_guard<std::mutex> guard(S().lock);
    return S().debugModeCalls;
}

// The failure is not one-shot: it holds for every later JpegDecoder call until Reset or a call
// here with ERR_SUCCESS.
void FailDecoder(LF_MSG result, LF_STATUS status)
{
    std::lock_guard<std::mutex> guard(S().lock);
    S().decoderResult = result;
    S().decoderStatus = status;
}

void FailThreshold(LF_MSG result, LF_STATUS status)
{
    std::lock_guard<std::mutex> guard(S().lock);
    S().thresholdResult = result;
    S().thresholdStatus = status;
}

void ReportThresholdHeight(uint32_t height)
{
    std::lock_guard<std::mutex> guard(S().lock);
    S().reportedHeight = height;
}

int DecodeCount()
{
    std::lock_guard<std::mutex> guard(S().lock);
    return S().decodeCount;
}

int ThresholdCount()
{
    std::lock_guard<std::mutex> guard(S().lock);
    return S().thresholdCount;
}

int GrayQualityCount()
{
    std::lock_guard<std::mutex> guard(S().lock);
    return S().grayQualityCount;
}

NIDATA LastThresholdInput()
{
    std::lock_guard<std::mutex> guard(S().lock);
    return S().lastThreshold;
}

// Counts blocks still in the set, so after a decode whose block the backend released through
// FreeMemory the count goes back down by one.
int LiveBlocks()
{
    std::lock_guard<std::mutex> guard(S().lock);
    return static_cast<int>(S().blocks.size());
}

int ForeignFrees()
{
    std::lock_guard<std::mutex> guard(S().lock);
    return S().foreignFrees;
}

}  // namespace mocklf

using namespace mocklf;

namespace {

// Used for success as well as failure: the status is written only when the caller passed a place
// for it, and the result is returned unchanged.
LF_MSG Fail(LF_STATUS *pStatus, LF_MSG result, LF_STATUS status)
{
    if (pStatus != nullptr)
        *pStatus = status;
    return result;
}

LF_MSG NotSupported(LF_STATUS *pStatus)
{
    return Fail(pStatus, ERR_NOTSUPPORT, SS_FUNCTIONUNSPPORTED);
}

}  // namespace

extern "C" {

// Each call is counted and its text kept, with a null text recorded as "(null)" so a test can tell
// it from an empty one; the answer is whatever SetInitializeResult set last.
LF_MSG InitializeLib(const char *pText)
{
    std::lock_guard<std::mutex> guard(S().lock);
    ++S().initializeCount;
    S().initializeText = pText != nullptr ? pText : "(null)";
    return S().initializeResult;
}

LF_MSG TerminateLib(void)
{
    std::lock_guard<std::mutex> guard(S().lock);
    ++S().terminateCount;
    return ERR_SUCCESS;
}

LF_MSG SetDebugMode(uint32_t ulLevel, const char *pFolder)
{
    std::lock_guard<std::mutex> guard(S().lock);
    S().debugModeCalls.push_back({ulLevel, pFolder != nullptr ? pFolder : "(null)"});
    return ERR_SUCCESS;
}

LF_MSG IdentifyProductSetting(const char *, const char *, LF_STATUS *pStatus)
{
    return NotSupported(pStatus);
}

// A null block is accepted without being counted. A block not in the set is counted as foreign and
// left alone, so a second release of the same block shows up in ForeignFrees instead of freeing
// twice.
LF_MSG FreeMemory(void *pBlock)
{
    if (pBlock == nullptr)
        return ERR_SUCCESS;
    std::lock_guard<std::mutex> guard(S().lock);
    if (S().blocks.erase(pBlock) == 0) {
        ++S().foreignFrees;
        return ERR_SUCCESS;
    }
    std::free(pBlock);
    return ERR_SUCCESS;
}

// The call is counted before the injected failure is checked and before the arguments are
// validated, so DecodeCount includes calls that failed.
LF_MSG JpegDecoder(void *pSrc, void **ppDes, NIDATA *pNi, uint32_t *pulJpegSize, LF_STATUS *pStatus)
{
    {
        std::lock_guard<std::mutex> guard(S().lock);
        ++S().decodeCount;
        if (S().decoderResult != ERR_SUCCESS)
            return Fail(pStatus, S().decoderResult, S().decoderStatus);
    }
    if (pNi == nullptr || pulJpegSize == nullptr)
        return Fail(pStatus, ERR_BADVALUE, SS_BADNIDATA);
    if (pSrc == nullptr)
        return Fail(pStatus, ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER);

    // The size the caller passes in *pulJpegSize is the number of source bytes given to the
    // decoder.
    qtxtest::JpegDecodeResult decoded = qtxtest::DecodeJpeg(static_cast<const uint8_t *>(pSrc), *pulJpegSize);
    if (!decoded.ok)
        return Fail(pStatus, ERR_ILLEGALDATA, SS_ILLEGALDATA);
    const qtxtest::RawImage &image = decoded.image;
    size_t bytes = image.pixels.size();
    // Without ppDes only the geometry is asked for (a header-only call).
    if (ppDes != nullptr && *ppDes == nullptr) {
        // At least one byte is allocated so that an image with no pixels still yields a distinct
        // block that FreeMemory can match.
        void *block = std::malloc(bytes > 0 ? bytes : 1);
        if (block == nullptr)
            return Fail(pStatus, ERR_LOWMEMORY, SS_LOWMEMORY);
        std::lock_guard<std::mutex> guard(S().lock);
        S().blocks.insert(block);
        *ppDes = block;
    }
    // A block the caller already supplied in *ppDes also receives the pixels; only a null *ppDes
    // gets a new tracked block.
    if (ppDes != nullptr)
        std::memcpy(*ppDes, image.pixels.data(), bytes);

    uint32_t width = static_cast<uint32_t>(image.width);
    uint32_t height = static_cast<uint32_t>(image.height);
    pNi->InImage.Pixel = width;
    pNi->OutImage.ImageWidth = width;
    pNi->InImage.Line = height;
    pNi->OutImage.ImageHeight = height;
    pNi->InImage.BitsPerPixel = static_cast<uint8_t>(8 * image.components);
    // Rows are reported unpadded: width times components, for example 100 pixels of three
    // components give 300 bytes per line.
    pNi->InImage.BytesPerLine = width * static_cast<uint32_t>(image.components);
    pNi->InImage.SamplePerPixel = static_cast<uint8_t>(image.components);
    // Three components are reported as scan mode 4 and any other count as 2, both values that
    // lThreshold accepts.
    pNi->InImage.ScanMode = image.components == 3 ? 4 : 2;
    return Fail(pStatus, ERR_SUCCESS, SS_SUCCESS);
}

// The received NIDATA is kept before the failure check and the count is raised first, so
// LastThresholdInput and ThresholdCount also reflect calls that were made to fail.
LF_MSG lThreshold(void *pSrc, void **ppDes, NIDATA *pNi, void *, LF_STATUS *pStatus)
{
    {
        std::lock_guard<std::mutex> guard(S().lock);
        ++S().thresholdCount;
        if (pNi != nullptr)
            S().lastThreshold = *pNi;
        if (S().thresholdResult != ERR_SUCCESS)
            return Fail(pStatus, S().thresholdResult, S().thresholdStatus);
    }
    if (pSrc == nullptr || ppDes == nullptr || *ppDes == nullptr)
        return Fail(pStatus, ERR_ILLEGALINPUTBUFFER, SS_ILLEGALINPUTBUFFER);
    if (pNi == nullptr)
        return Fail(pStatus, ERR_BADVALUE, SS_BADNIDATA);
    // Only the low three bits choose the mode; modes 0 and 1 are refused.
    uint8_t scanMode = pNi->InImage.ScanMode & 0x07;
    if (scanMode == 0 || scanMode == 1)
        return Fail(pStatus, ERR_BADVALUE, SS_BADSCANMODE);
    uint8_t bits = pNi->InImage.BitsPerPixel;
    if (bits != 8 && bits != 24)
        return Fail(pStatus, ERR_BADVALUE, SS_BITSUNSUPPORTED);

    const uint32_t width = pNi->InImage.Pixel;
    const uint32_t height = pNi->InImage.Line;
    const uint32_t samples = bits / 8;
    uint32_t inBytesPerLine = pNi->InImage.BytesPerLine;
    // A zero stride falls back to unpadded rows, for example 100 pixels at 24 bits give 300 bytes.
    if (inBytesPerLine == 0)
        inBytesPerLine = width * samples;
    uint16_t outBytesPerLine = pNi->OutImage.BW.BytesPerLine;
    // The fallback output stride rounds down: a width of 100 gives 12 bytes, so the last 4 pixels
    // of each row are not written.
    if (outBytesPerLine == 0)
        outBytesPerLine = static_cast<uint16_t>(width / 8);
    // A threshold of 0 means the default of 128.
    uint8_t threshold = pNi->OutImage.BW.BWThreshold != 0 ? pNi->OutImage.BW.BWThreshold : 128;

    // Output rows start at or before their input rows, and each output
    // byte is written after its eight pixels were read: safe in place.
    const uint8_t *in = static_cast<const uint8_t *>(pSrc);
    uint8_t *out = static_cast<uint8_t *>(*ppDes);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t *row = in + static_cast<size_t>(y) * inBytesPerLine;
        uint8_t *outRow = out + static_cast<size_t>(y) * outBytesPerLine;
        for (uint32_t byte = 0; byte < outBytesPerLine; ++byte) {
            uint8_t packed = 0;
            for (uint32_t bit = 0; bit < 8; ++bit) {
                uint32_t x = byte * 8 + bit;
                // Bits beyond the width stay 0 in the packed byte, the same value as a black
                // pixel.
                if (x >= width)
                    break;
                const uint8_t *p = row + static_cast<size_t>(x) * samples;
                // Color pixels are weighted 30/59/11: (200, 100, 50) gives (6000 + 5900 + 550) /
                // 100 = 124, below 128, so that pixel becomes a black 0 bit.
                unsigned value = samples == 3 ? (p[0] * 30u + p[1] * 59u + p[2] * 11u) / 100u : p[0];
                if (value >= threshold)
                    packed = static_cast<uint8_t>(packed | (0x80u >> bit));  // 1 = white
            }
            outRow[byte] = packed;
        }
    }
    pNi->OutImage.ImageWidth = width;
    pNi->OutImage.ImageHeight = height;
    {
        std::lock_guard<std::mutex> guard(S().lock);
        // A non-zero height from ReportThresholdHeight replaces the real one only in the reported
        // geometry; the rows written are still those of the input height.
        if (S().reportedHeight != 0)
            pNi->OutImage.ImageHeight = S().reportedHeight;
    }
    return Fail(pStatus, ERR_SUCCESS, SS_SUCCESS);
}

// The call is counted and then refused, so a test can see that the backend tried it.
LF_MSG GrayQuality(void *, void **, NIDATA *, void *, LF_STATUS *pStatus)
{
    {
        std::lock_guard<std::mutex> guard(S().lock);
        ++S().grayQualityCount;
    }
    return NotSupported(pStatus);
}

// Each stub takes the shared image-stage signature, with its fourth argument of the given type
// ignored, and always answers ERR_NOTSUPPORT with SS_FUNCTIONUNSPPORTED.
#define MOCK_NOT_SUPPORTED(name, extra_type)                                                  \
    LF_MSG name(void *, void **, NIDATA *, extra_type, LF_STATUS *pStatus)                    \
    {                                                                                         \
        return NotSupported(pStatus);                                                         \
    }

MOCK_NOT_SUPPORTED(DeskewCrop, void *)
MOCK_NOT_SUPPORTED(MultiStream, void *)
MOCK_NOT_SUPPORTED(GetMultipleImage, float *)
MOCK_NOT_SUPPORTED(AdvColorDrop, void *)
MOCK_NOT_SUPPORTED(EdgeCleanup, void *)
MOCK_NOT_SUPPORTED(AutoColorDetection, void *)
MOCK_NOT_SUPPORTED(BlankPageDetection, void *)
MOCK_NOT_SUPPORTED(AutoOrientation, void *)
MOCK_NOT_SUPPORTED(PunchHoleRemoval, void *)
MOCK_NOT_SUPPORTED(DoDespeckle, void *)
MOCK_NOT_SUPPORTED(BackgroundProcess, void *)
MOCK_NOT_SUPPORTED(SwitchBackground, void *)
MOCK_NOT_SUPPORTED(Merge2Side, void *)
MOCK_NOT_SUPPORTED(DoFilter, void *)
MOCK_NOT_SUPPORTED(JpegEncoder, uint32_t *)

}  // extern "C"
