// SensorPackingStages.cpp - raw contact-image-sensor lines to pixel lines:
// the segment and section reorderings (TovinCisPack, CorletRgbCisPack),
// the Tovin YCC 4:2:2 groups to colour or grey, and colour planes to and
// from interleaved RGB (MirrelColorPack, BackgroundColorUnpack).
//
// The CIS packs build a 16-bit byte-offset map once at Init, so each line
// is a single gather. Their parameters are checked against the map there:
// a request that would read past the map or the raw line is refused.
#include "pipeline/SensorPackingStages.h"

#include "pipeline/PixelFormatStages.h"
#include "pipeline/StageSupport.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr uint64_t kTovinSegments = 3;
constexpr uint64_t kTovinSegmentPixels300 = 860;
constexpr uint64_t kTovinSegmentPixels600 = 1720;
constexpr uint32_t kTovinHighResolution = 600;
constexpr uint64_t kCorletSections = 4;
// Map entries are uint16_t byte offsets, so Init refuses any map longer than 65536 entries; every
// offset into the raw line then fits in 16 bits.
constexpr uint64_t kMapLimit = uint64_t{1} << 16;  // offsets are 16-bit
// Output bytes past the last mapped Corlet pixel get this value.
constexpr uint8_t kCorletFill = 255;
// The YCC lookup tables run from -384 to 639.
constexpr int64_t kYccLookupLow = -384;
// Each channel table has 1024 entries, and DoTovinYCC422ToC24 clamps a converted value into this
// range before it indexes the table.
constexpr int64_t kYccLookupHigh = 639;

// map[j] is the raw-line byte offset of output byte j. The Init functions build it once and the Do
// functions read it for each line.
struct ByteMapState : CImageProcess_StagePrivate {
    std::vector<uint16_t> map;
};

// lookup[ch][i - kYccLookupLow] holds i clamped to 0..255. When blApplyGamma is set, that value is
// first passed through gamma table 1 + ch.
struct TovinYccState : CImageProcess_StagePrivate {
    YccToRgbCoefficients c{};
    uint8_t lookup[3][kYccLookupHigh - kYccLookupLow + 1] = {};
};

// Gives 3 x 1720 = 5160 pixels only when dwResolution is exactly 600, and 3 x 860 = 2580 for any
// other value.
uint64_t TovinLinePixels(const CImageProcess_Parameter_TovinCisPack& p)
{
    return kTovinSegments * (p.dwResolution == kTovinHighResolution ? kTovinSegmentPixels600
                                                                    : kTovinSegmentPixels300);
}

// Reverses the order of the pixels (groups of pixelBytes) in the map.
void ReversePixels(std::vector<uint16_t>& map, uint64_t pixelBytes)
{
    // Trailing bytes that make up less than a whole pixel stay in place, as does the middle pixel
    // of an odd count. Each pixel keeps its own byte order; only the pixels swap ends.
    const uint64_t pixels = map.size() / pixelBytes;
    for (uint64_t i = 0; i < pixels / 2; ++i)
        std::swap_ranges(map.begin() + i * pixelBytes, map.begin() + (i + 1) * pixelBytes,
                         map.begin() + (pixels - 1 - i) * pixelBytes);
}

// Output size fixed by the caller's rule; parts of it no whole line or
// group reaches are zero.
bool PrepareZeroedOutput(CImageProcess_StageInformation* pStage, uint64_t n)
{
    // On failure the buffer is left as it is and false is returned.
    if (!PrepareStageOutput(pStage, n))
        return false;
    std::memset(pStage->pOutput, 0, n);
    return true;
}

}  // namespace

// -------------------------------------------------------------- TovinCisPack

void InitTovinCisPack(CImageProcess_StageInformation* pStage)
{
    const auto& p = pStage->Param<CImageProcess_Parameter_TovinCisPack>();
    const uint64_t pixels = TovinLinePixels(p);
    const uint64_t ps = p.dwPixelSize;
    // Three checks: the pixel size is nonzero, the whole raw line fits the 16-bit map, and the
    // kept window lies inside the line. The window sum is taken in 64 bits so that dwLeft +
    // dwPixels cannot wrap.
    if (!RequireStageValue(pStage, ps != 0 && pixels * ps <= kMapLimit &&
                                       uint64_t{p.dwLeft} + p.dwPixels <= pixels))
        return;
    ByteMapState* s = CreateStagePrivate<ByteMapState>(pStage, kStageInitTableFailed);
    if (!s)
        return;
    // If resize throws, the error is set and the private state stays with an empty map.
    try {
        s->map.resize(pixels * ps);
    } catch (const std::bad_alloc&) {
        pStage->lError = kStageInitTableFailed;
        return;
    }
    // segment is 1720 or 860. Output pixel g * segment + j reads raw pixel 3j + g. For example,
    // with ps = 3 at 600 dpi, output pixel 1720 (segment 1, j = 0) takes raw bytes 3..5.
    const uint64_t segment = pixels / kTovinSegments;
    for (uint64_t g = 0; g < kTovinSegments; ++g)
        for (uint64_t j = 0; j < segment; ++j)
            for (uint64_t b = 0; b < ps; ++b)
                s->map[(g * segment + j) * ps + b] =
                    static_cast<uint16_t>((kTovinSegments * j + g) * ps + b);
    // The reversal covers the full line before Do applies dwLeft, so dwLeft counts from the start
    // of the reversed line.
    if (p.blReverse)
        ReversePixels(s->map, ps);
}

void DoTovinCisPack(CImageProcess_StageInformation* pStage)
{
    const auto& p = pStage->Param<CImageProcess_Parameter_TovinCisPack>();
    const ByteMapState& s = *pStage->Private<ByteMapState>();
    const uint64_t rawLine = TovinLinePixels(p) * p.dwPixelSize;
    const uint64_t outLine = uint64_t{p.dwPixels} * p.dwPixelSize;
    // Only whole raw lines are converted; a trailing partial line in the input is ignored.
    const uint64_t n = pStage->dwInputSize / rawLine;
    if (!PrepareStageOutput(pStage, n * outLine))
        return;
    // Init checked dwLeft + dwPixels against the line, so map[j] stays inside the map for every j
    // < outLine. Each map value is below rawLine, so every read stays within raw line k.
    const uint16_t* map = s.map.data() + uint64_t{p.dwLeft} * p.dwPixelSize;
    for (uint64_t k = 0; k < n; ++k) {
        const uint8_t* raw = pStage->pInput + k * rawLine;
        uint8_t* out = pStage->pOutput + k * outLine;
        for (uint64_t j = 0; j < outLine; ++j)
            out[j] = raw[map[j]];
    }
}

// ---------------------------------------------------------- CorletRgbCisPack

void InitCorletRgbCisPack(CImageProcess_StageInformation* pStage)
{
    const auto& p = pStage->Param<CImageProcess_Parameter_CorletRgbCisPack>();
    const uint64_t S = p.dwPixelsPerSection;
    const uint64_t B = p.dwBytesPerPixel;
    // Section order is checked only when reordering is on, and each of the four entries must be
    // 0..3. Duplicates pass the check, so one section can be copied twice while another is not
    // copied at all.
    bool orderOk = true;
    if (!p.blNotReorderSection)
        for (uint8_t section : p.bSectionOrder)
            orderOk = orderOk && section < kCorletSections;
    // S and B must be nonzero, and the whole raw line of 4 x S x B bytes must fit the 16-bit map.
    if (!RequireStageValue(pStage,
                           S != 0 && B != 0 && kCorletSections * S * B <= kMapLimit && orderOk))
        return;
    ByteMapState* s = CreateStagePrivate<ByteMapState>(pStage, kStageInitTableFailed);
    if (!s)
        return;
    // Cuts are indexed by section number, not by output position, so a section's cuts follow it
    // through any reordering.
    const uint8_t cuts[kCorletSections][2] = {{p.bCutSection0Left, p.bCutSection0Right},
                                              {p.bCutSection1Left, p.bCutSection1Right},
                                              {p.bCutSection2Left, p.bCutSection2Right},
                                              {p.bCutSection3Left, p.bCutSection3Right}};
    // Only capacity is reserved. The push_back loop sets the final size, which shrinks by the cut
    // pixels.
    try {
        s->map.reserve(kCorletSections * S * B);
    } catch (const std::bad_alloc&) {
        pStage->lError = kStageInitTableFailed;
        return;
    }
    for (uint64_t k = 0; k < kCorletSections; ++k) {
        const uint64_t section = p.blNotReorderSection ? k : p.bSectionOrder[k];
        uint64_t from = 0;
        uint64_t to = S;
        if (!p.blNotCutUnUsedPixels) {
            from = cuts[section][0];
            // If the right cut reaches S, to becomes 0. When from is at or past to, the section
            // adds no pixels.
            to = S > cuts[section][1] ? S - cuts[section][1] : 0;
        }
        for (uint64_t x = from; x < to; ++x)
            for (uint64_t b = 0; b < B; ++b)
                s->map.push_back(
                    static_cast<uint16_t>(kCorletSections * x + section + b * kCorletSections * S));
    }
    // The whole concatenated map is reversed, so the last section's last pixel comes first.
    if (p.blReverse)
        ReversePixels(s->map, B);
}

void DoCorletRgbCisPack(CImageProcess_StageInformation* pStage)
{
    const auto& p = pStage->Param<CImageProcess_Parameter_CorletRgbCisPack>();
    const ByteMapState& s = *pStage->Private<ByteMapState>();
    const uint64_t B = p.dwBytesPerPixel;
    const uint64_t rawLine = kCorletSections * p.dwPixelsPerSection * B;
    const uint64_t outLine = uint64_t{p.dwPixels} * B;
    const uint64_t n = pStage->dwInputSize / rawLine;
    if (!PrepareStageOutput(pStage, n * outLine))
        return;
    const uint64_t first = uint64_t{p.dwLeft} * B;
    // Past the used pixels the line is filled.
    const uint64_t mapped =
        s.map.size() > first ? std::min<uint64_t>(s.map.size() - first, outLine) : 0;
    for (uint64_t k = 0; k < n; ++k) {
        const uint8_t* raw = pStage->pInput + k * rawLine;
        uint8_t* out = pStage->pOutput + k * outLine;
        for (uint64_t j = 0; j < mapped; ++j)
            out[j] = raw[s.map[first + j]];
        std::memset(out + mapped, kCorletFill, outLine - mapped);
    }
}

// -------------------------------------------------------- Tovin YCC 4:2:2

void InitTovinYCC422ToC24(CImageProcess_StageInformation* pStage)
{
    const auto& p = pStage->Param<CImageProcess_Parameter_R2YCCToC24>();
    // Pixel must be nonzero because Do divides the input by 4 x Pixel.
    if (!RequireStageValue(pStage, p.Pixel != 0))
        return;
    TovinYccState* s = CreateStagePrivate<TovinYccState>(pStage, kStageInitTableFailed);
    if (!s)
        return;
    s->c = ComputeYccToRgbCoefficients(p.fYCCRPart, p.fYCCGPart, p.fYCCBPart);
    for (int ch = 0; ch < 3; ++ch) {
        for (int64_t i = kYccLookupLow; i <= kYccLookupHigh; ++i) {
            const uint8_t v = static_cast<uint8_t>(std::clamp<int64_t>(i, 0, 255));
            // This stage reads gamma tables 1..3 only; table 0 is not used here.
            s->lookup[ch][i - kYccLookupLow] = p.blApplyGamma ? p.bGammaTable[1 + ch][v] : v;
        }
    }
}

void DoTovinYCC422ToC24(CImageProcess_StageInformation* pStage)
{
    const auto& p = pStage->Param<CImageProcess_Parameter_R2YCCToC24>();
    const TovinYccState& s = *pStage->Private<TovinYccState>();
    const uint64_t width = p.Pixel;
    // Each group of 4 x width bytes yields two lines of 3 x width bytes, which is 3/2 of the
    // input. With width 100 and 850 input bytes, two groups fill 1200 of the 1275 output bytes and
    // the other 75 stay zero.
    if (!PrepareZeroedOutput(pStage, uint64_t{pStage->dwInputSize} * 3 / 2))
        return;
    const uint64_t groups = pStage->dwInputSize / (4 * width);
    auto lookup = [&s](int ch, int64_t v) {
        // v is clamped first, so a result outside -384..639 maps to the table's end entries.
        return s.lookup[ch][std::clamp(v, kYccLookupLow, kYccLookupHigh) - kYccLookupLow];
    };
    for (uint64_t q = 0; q < groups; ++q) {
        const uint8_t* group = pStage->pInput + q * 4 * width;
        const uint8_t* cb = group + 2 * width;
        const uint8_t* cr = group + 3 * width;
        for (uint64_t line = 0; line < 2; ++line) {  // A, then B
            const uint8_t* y = group + line * width;
            uint8_t* out = pStage->pOutput + (2 * q + line) * 3 * width;
            for (uint64_t x = 0; x < width; ++x) {
                // Chroma is centred by subtracting 128. Lines A and B share the chroma sample at
                // x, and YccToRgb takes Cr before Cb.
                const YccPixel px = YccToRgb(s.c, y[x], cr[x] - 128, cb[x] - 128);
                out[3 * x] = lookup(0, px.r);
                out[3 * x + 1] = lookup(1, px.g);
                out[3 * x + 2] = lookup(2, px.b);
            }
        }
    }
}

void InitTovinYCC422ToTrueGray(CImageProcess_StageInformation* pStage)
{
    // Only Pixel is checked; this stage has no private state.
    RequireStageValue(pStage,
                      pStage->Param<CImageProcess_Parameter_TovinYCC422ToTrueGray>().Pixel != 0);
}

void DoTovinYCC422ToTrueGray(CImageProcess_StageInformation* pStage)
{
    const auto& p = pStage->Param<CImageProcess_Parameter_TovinYCC422ToTrueGray>();
    const uint64_t luma = 2 * uint64_t{p.Pixel};  // Y of lines A and B
    if (!PrepareZeroedOutput(pStage, pStage->dwInputSize / 2))
        return;
    // A group is 4 x Pixel bytes. Its first half, the Y values of lines A and B, is copied and the
    // chroma half is dropped. With Pixel 100 and 850 input bytes, 400 of the 425 output bytes are
    // written.
    const uint64_t groups = pStage->dwInputSize / (2 * luma);
    for (uint64_t q = 0; q < groups; ++q) {
        const uint8_t* y = pStage->pInput + q * 2 * luma;
        uint8_t* out = pStage->pOutput + q * luma;
        for (uint64_t i = 0; i < luma; ++i)
            out[i] = p.blApplyGamma ? p.bGammaTable[y[i]] : y[i];
    }
}

// ------------------------------------------------------------ colour planes

void InitPlanePack(CImageProcess_StageInformation* pStage)
{
    // Serves both plane stages; a nonzero Pixel keeps the division in ConvertColourPlanes valid.
    RequireStageValue(pStage, pStage->Param<CImageProcess_Parameter_Pixel>().Pixel != 0);
}

namespace {

// Each line of Pixel pixels between its three colour planes (R, G, B one
// after the other) and interleaved RGB triples.
void ConvertColourPlanes(CImageProcess_StageInformation* pStage, bool blToTriples)
{
    const uint64_t width = pStage->Param<CImageProcess_Parameter_Pixel>().Pixel;
    if (!PrepareZeroedOutput(pStage, pStage->dwInputSize))
        return;
    // Output is the same size as the input. Bytes beyond the last whole 3 x width line stay zero.
    const uint64_t n = pStage->dwInputSize / (3 * width);
    for (uint64_t k = 0; k < n; ++k) {
        const uint8_t* in = pStage->pInput + k * 3 * width;
        uint8_t* out = pStage->pOutput + k * 3 * width;
        for (uint64_t x = 0; x < width; ++x)
            for (uint64_t c = 0; c < 3; ++c) {
                const uint64_t plane = c * width + x;
                const uint64_t triple = 3 * x + c;
                // The two indices trade roles with the direction. With width 4, x = 1, c = 2, the
                // plane index is 9 and the triple index is 5.
                out[blToTriples ? triple : plane] = in[blToTriples ? plane : triple];
            }
    }
}

}  // namespace

void DoMirrelColorPack(CImageProcess_StageInformation* pStage)
{
    // Converts colour planes to interleaved triples.
    ConvertColourPlanes(pStage, true);
}

void DoBackgroundColorUnpack(CImageProcess_StageInformation* pStage)
{
    // Converts interleaved triples back to colour planes.
    ConvertColourPlanes(pStage, false);
}
