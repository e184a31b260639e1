// GeometryStages.cpp - cutting (margins and leading lines, optionally
// delayed through a ring), re-aligning colour channels read a few lines
// apart, mirroring, padding and changing the line width.
//
// CutImage and LineDifference keep page state across blocks (line counter,
// rings) that Reset clears, so their page output does not depend on how the
// page is split into blocks. The others work line by line.
#include "pipeline/GeometryStages.h"

#include "pipeline/StageSupport.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Per-page state; the line counter and ring indices carry across blocks and are zeroed by
// ResetCutImage, so which lines fall at or past dwCutTop depends on page position, not on block
// boundaries.
struct CutImageState : CImageProcess_StagePrivate {
    uint64_t dwLineCounter = 0;  // page lines seen
    uint64_t dwCutLeftBytes = 0;
    uint64_t dwOutputLineBytes = 0;
    uint64_t dwInputLineBytes = 0;
    std::vector<uint8_t> ring;  // dwCutTop output lines, only for the delayed cut
    // Ring slot indices modulo dwCutTop; once the ring has filled they are equal, so each slot is
    // read before it is overwritten.
    uint64_t dwReadLine = 0;
    uint64_t dwWriteLine = 0;
};

// Each channel has its own ring of whole lines inside one shared buffer, filled before output
// starts and then used as a fixed delay.
struct LineDifferenceState : CImageProcess_StagePrivate {
    uint32_t dwCountdown[3] = {};
    uint64_t dwRingLines[3] = {};   // S minus the channel's offset
    uint64_t dwRingStart[3] = {};   // first line of the channel's ring in the buffer
    uint64_t dwRingOffset[3] = {};  // next line to write, which is the oldest once full
    bool blStarted = false;
    std::vector<uint8_t> buffer;
};

// Number of whole lines of lineBytes in the block; lineBytes is never 0.
uint64_t WholeLines(const CImageProcess_StageInformation* pStage, uint64_t lineBytes)
{
    // A trailing partial line is ignored: 1000 bytes with 300-byte lines give 3 lines, and the
    // last 100 bytes are not used.
    return pStage->dwInputSize / lineBytes;
}

}  // namespace

// ---------------------------------------------------------------- CutImage

void InitCutImage(CImageProcess_StageInformation* pStage)
{
    const auto& p = pStage->Param<CImageProcess_Parameter_CutImage>();
    const uint64_t bytesPerPixel = p.blColor ? 3 : 1;
    // The cuts must leave something of the line.
    if (!RequireStageValue(pStage, uint64_t{p.dwCutLeft} + p.dwCutRight < p.Pixel))
        return;
    CutImageState* s = CreateStagePrivate<CutImageState>(pStage);
    if (!s)
        return;
    // Example: Pixel 100, dwCutLeft 10, dwCutRight 5, colour: skip 30 bytes per line, keep 255,
    // step 300.
    s->dwCutLeftBytes = p.dwCutLeft * bytesPerPixel;
    s->dwOutputLineBytes = (uint64_t{p.Pixel} - p.dwCutLeft - p.dwCutRight) * bytesPerPixel;
    s->dwInputLineBytes = p.Pixel * bytesPerPixel;
    // Only the delayed cut needs a ring; the plain cut just drops the first dwCutTop lines.
    if (p.blDelayCutTop && p.dwCutTop != 0) {
        try {
            s->ring.resize(uint64_t{p.dwCutTop} * s->dwOutputLineBytes);
        } catch (const std::bad_alloc&) {
            pStage->lError = kStageOutOfMemory;
        }
    }
}

void ResetCutImage(CImageProcess_StageInformation* pStage)
{
    // Ring contents stay, but with both indices at 0 the next page's first dwCutTop lines refill
    // it before any slot is read.
    if (CutImageState* s = pStage->Private<CutImageState>()) {
        s->dwLineCounter = 0;
        s->dwReadLine = 0;
        s->dwWriteLine = 0;
    }
}

void DoCutImage(CImageProcess_StageInformation* pStage)
{
    const auto& p = pStage->Param<CImageProcess_Parameter_CutImage>();
    CutImageState& s = *pStage->Private<CutImageState>();
    const uint64_t n = WholeLines(pStage, s.dwInputLineBytes);
    const bool delayed = p.blDelayCutTop && p.dwCutTop != 0;
    // Lines of the page at or past dwCutTop produce one line each.
    const uint64_t first = s.dwLineCounter;
    const uint64_t producing =
        first + n <= p.dwCutTop ? 0 : first + n - std::max<uint64_t>(first, p.dwCutTop);
    const uint64_t outLine = s.dwOutputLineBytes;
    if (!PrepareStageOutput(pStage, producing * outLine))
        return;
    uint8_t* out = pStage->pOutput;
    for (uint64_t k = 0; k < n; ++k) {
        const uint8_t* cut = pStage->pInput + k * s.dwInputLineBytes + s.dwCutLeftBytes;
        const bool pastTop = first + k >= p.dwCutTop;
        if (!delayed) {
            if (pastTop) {
                std::memcpy(out, cut, outLine);
                out += outLine;
            }
            continue;
        }
        // Every line passes through the ring: the output is the cut input
        // delayed by dwCutTop lines.
        if (pastTop) {
            std::memcpy(out, s.ring.data() + s.dwReadLine * outLine, outLine);
            out += outLine;
            s.dwReadLine = (s.dwReadLine + 1) % p.dwCutTop;
        }
        std::memcpy(s.ring.data() + s.dwWriteLine * outLine, cut, outLine);
        s.dwWriteLine = (s.dwWriteLine + 1) % p.dwCutTop;
    }
    s.dwLineCounter += n;
}

void TerminateCutImage(CImageProcess_StageInformation* pStage)
{
    // Swapping with an empty vector releases the ring's memory, not just its contents.
    if (CutImageState* s = pStage->Private<CutImageState>())
        std::vector<uint8_t>().swap(s->ring);
}

// ---------------------------------------------------------- LineDifference

void InitLineDifference(CImageProcess_StageInformation* pStage)
{
    const auto& p = pStage->Param<CImageProcess_Parameter_LineDifference>();
    if (!RequireStageValue(pStage, p.Pixel != 0))
        return;
    LineDifferenceState* s = CreateStagePrivate<LineDifferenceState>(pStage);
    if (!s)
        return;
    // The channel with the largest skip needs no delay; each other channel is delayed by the
    // difference, so its ring holds largest - dwSkipLines[c] lines.
    const uint32_t largest = *std::max_element(p.dwSkipLines, p.dwSkipLines + 3);
    uint64_t lines = 0;
    for (int c = 0; c < 3; ++c) {
        s->dwRingStart[c] = lines;
        s->dwRingLines[c] = largest - p.dwSkipLines[c];
        lines += s->dwRingLines[c];
    }
    try {
        s->buffer.resize(lines * p.Pixel);
    } catch (const std::bad_alloc&) {
        pStage->lError = kStageOutOfMemory;
        return;
    }
    ResetLineDifference(pStage);
}

void ResetLineDifference(CImageProcess_StageInformation* pStage)
{
    const auto& p = pStage->Param<CImageProcess_Parameter_LineDifference>();
    if (LineDifferenceState* s = pStage->Private<LineDifferenceState>()) {
        for (int c = 0; c < 3; ++c) {
            s->dwCountdown[c] = p.dwSkipLines[c];
            s->dwRingOffset[c] = 0;
        }
        s->blStarted = false;
    }
}

// Input and output lines interleave three bytes per pixel, channel c at byte 3x+c; the rings store
// one channel plane of width bytes per line.
void DoLineDifference(CImageProcess_StageInformation* pStage)
{
    const auto& p = pStage->Param<CImageProcess_Parameter_LineDifference>();
    LineDifferenceState& s = *pStage->Private<LineDifferenceState>();
    const uint64_t width = p.Pixel;
    const uint64_t lineBytes = 3 * width;
    const uint64_t n = WholeLines(pStage, lineBytes);

    // Lines before the start fill the rings and give nothing.
    uint64_t k = 0;
    auto allCounted = [&s] {
        return s.dwCountdown[0] == 0 && s.dwCountdown[1] == 0 && s.dwCountdown[2] == 0;
    };
    // With all skips 0 nothing is held back and every channel passes straight through from the
    // first line.
    if (!s.blStarted && allCounted())
        s.blStarted = true;
    for (; k < n && !s.blStarted; ++k) {
        const uint8_t* line = pStage->pInput + k * lineBytes;
        for (int c = 0; c < 3; ++c) {
            if (s.dwCountdown[c] != 0) {
                --s.dwCountdown[c];
                continue;
            }
            uint8_t* slot = s.buffer.data() + (s.dwRingStart[c] + s.dwRingOffset[c]) * width;
            for (uint64_t x = 0; x < width; ++x)
                slot[x] = line[3 * x + c];
            s.dwRingOffset[c] = (s.dwRingOffset[c] + 1) % s.dwRingLines[c];
        }
        // Tested after each line, so the line ending the last countdown is consumed here and the
        // next line is the first to produce output.
        s.blStarted = allCounted();
    }

    // Only lines after the start produce output, one each; a block wholly inside the fill phase
    // gives an empty output.
    if (!PrepareStageOutput(pStage, (n - k) * lineBytes))
        return;
    uint8_t* out = pStage->pOutput;
    for (; k < n; ++k, out += lineBytes) {
        const uint8_t* line = pStage->pInput + k * lineBytes;
        for (int c = 0; c < 3; ++c) {
            if (s.dwRingLines[c] == 0) {  // the latest channel passes straight through
                for (uint64_t x = 0; x < width; ++x)
                    out[3 * x + c] = line[3 * x + c];
                continue;
            }
            uint8_t* slot = s.buffer.data() + (s.dwRingStart[c] + s.dwRingOffset[c]) * width;
            for (uint64_t x = 0; x < width; ++x) {
                out[3 * x + c] = slot[x];
                slot[x] = line[3 * x + c];
            }
            s.dwRingOffset[c] = (s.dwRingOffset[c] + 1) % s.dwRingLines[c];
        }
    }
}

void TerminateLineDifference(CImageProcess_StageInformation* pStage)
{
    if (LineDifferenceState* s = pStage->Private<LineDifferenceState>())
        std::vector<uint8_t>().swap(s->buffer);
}

// ------------------------------------------------- mirror, padding, width

void InitHorizontalMirror(CImageProcess_StageInformation* pStage)
{
    const auto& p = pStage->Param<CImageProcess_Parameter_HorizontalMirror>();
    // Both must be non-zero, since the line length divides the block size.
    RequireStageValue(pStage, p.dwPixelPerLine != 0 && p.dwBytePerPixel != 0);
}

void DoHorizontalMirror(CImageProcess_StageInformation* pStage)
{
    const auto& p = pStage->Param<CImageProcess_Parameter_HorizontalMirror>();
    const uint64_t pixel = p.dwBytePerPixel;
    const uint64_t lineBytes = uint64_t{p.dwPixelPerLine} * pixel;
    if (!PrepareStageOutput(pStage, pStage->dwInputSize))
        return;
    const uint64_t n = WholeLines(pStage, lineBytes);
    // A trailing partial line is not mirrored but zeroed, so the output size still equals the
    // input size.
    std::memset(pStage->pOutput + n * lineBytes, 0, pStage->dwInputSize - n * lineBytes);
    for (uint64_t k = 0; k < n; ++k) {
        const uint8_t* in = pStage->pInput + k * lineBytes;
        uint8_t* out = pStage->pOutput + k * lineBytes;
        // Pixels are reversed as groups of dwBytePerPixel bytes; bytes within a pixel keep their
        // order.
        for (uint64_t x = 0; x < p.dwPixelPerLine; ++x)
            std::memcpy(out + (p.dwPixelPerLine - 1 - x) * pixel, in + x * pixel, pixel);
    }
}

void InitLeftRightPadding(CImageProcess_StageInformation* pStage)
{
    RequireStageValue(
        pStage,
        pStage->Param<CImageProcess_Parameter_LeftRightPadding>().dwSourceBytesPerLine != 0);
}

void DoLeftRightPadding(CImageProcess_StageInformation* pStage)
{
    const auto& p = pStage->Param<CImageProcess_Parameter_LeftRightPadding>();
    const uint64_t src = p.dwSourceBytesPerLine;
    // Example: 100 source bytes with 4 left and 6 right padding bytes give 110-byte lines; a
    // partial source line at the block end is dropped.
    const uint64_t dst = src + p.dwLeftPaddingBytes + p.dwRightPaddingBytes;
    const uint64_t n = WholeLines(pStage, src);
    if (!PrepareStageOutput(pStage, n * dst))
        return;
    for (uint64_t k = 0; k < n; ++k) {
        uint8_t* out = pStage->pOutput + k * dst;
        std::memset(out, p.bPaddingValue, p.dwLeftPaddingBytes);
        std::memcpy(out + p.dwLeftPaddingBytes, pStage->pInput + k * src, src);
        std::memset(out + p.dwLeftPaddingBytes + src, p.bPaddingValue, p.dwRightPaddingBytes);
    }
}

void InitModifyWidth(CImageProcess_StageInformation* pStage)
{
    RequireStageValue(pStage,
                      pStage->Param<CImageProcess_Parameter_ModifyWidth>().dwSrcBytesPerLine != 0);
}

// Each line is cut or extended to dwDstBytesPerLine: 10 to 12 bytes copies 10 and adds 2 of
// bPaddingValue; 12 to 10 keeps the first 10.
void DoModifyWidth(CImageProcess_StageInformation* pStage)
{
    const auto& p = pStage->Param<CImageProcess_Parameter_ModifyWidth>();
    const uint64_t src = p.dwSrcBytesPerLine;
    const uint64_t dst = p.dwDstBytesPerLine;
    const uint64_t n = WholeLines(pStage, src);
    if (!PrepareStageOutput(pStage, n * dst))
        return;
    const uint64_t kept = std::min(src, dst);
    for (uint64_t k = 0; k < n; ++k) {
        uint8_t* out = pStage->pOutput + k * dst;
        std::memcpy(out, pStage->pInput + k * src, kept);
        // dst - kept is 0 when the line shrinks, so nothing is padded then.
        std::memset(out + kept, p.bPaddingValue, dst - kept);
    }
}
