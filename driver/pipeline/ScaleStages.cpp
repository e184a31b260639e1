// ScaleStages.cpp - nearest-neighbour, bilinear and plain-enlargement
// scaling of whole-line blocks.
//
// NearestScale picks source samples through a table built once at Init
// (1-bit samples are copied bit by bit, MSB first). BiLinearScale
// interpolates in both directions with 23-bit fixed-point weights: the
// horizontal position table is built once, the vertical one per block,
// starting where the previous block's coordinate left off; lines of earlier
// blocks that the vertical taps still need are kept. HighQualityScaleUp
// copies whole pixels of the block by a double-precision ratio.
//
// Each position is computed as start + p * step rather than by adding the
// step up, so a step that is not a binary fraction does not drift across
// integer crossings.
#include "pipeline/ScaleStages.h"

#include "pipeline/StageSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Line totals of the running SL -> DL count.
struct LineTotals {
    uint64_t dwInputTotal = 0;
    uint64_t dwOutputTotal = 0;

    // Adds n source lines and returns the destination lines they complete.
    // forceFirst: a block with input while nothing has been output yet
    // yields at least one line.
    uint64_t Advance(uint64_t n, uint64_t srcLength, uint64_t destLength, bool forceFirst)
    {
        dwInputTotal += n;
        uint64_t total = dwInputTotal * destLength / srcLength;
        if (forceFirst && n > 0 && dwOutputTotal == 0 && total == 0)
            total = 1;
        const uint64_t m = total > dwOutputTotal ? total - dwOutputTotal : 0;
        dwOutputTotal = std::max(dwOutputTotal, total);
        return m;
    }
};

uint64_t BlockOutputLines(const CImageProcess_Parameter_Scale& p, LineTotals& totals, uint64_t n,
                          bool forceFirst)
{
    if (p.blYByRate)
        return n * p.dwYRateFraction[0] / p.dwYRateFraction[1];
    return totals.Advance(n, p.dwSrcLength, p.dwDestLength, forceFirst);
}

// The divisors the line count needs must be there.
bool LineRateIsUsable(const CImageProcess_Parameter_Scale& p)
{
    return p.blYByRate ? p.dwYRateFraction[1] != 0 : p.dwSrcLength != 0;
}

// ---------------------------------------------------------------- nearest

struct NearestState : CImageProcess_StagePrivate {
    LineTotals totals;
    std::vector<uint32_t> table;  // per output sample: source byte, or source bit for 1-bit lines
};

void NearestScaleLine(const CImageProcess_Parameter_Scale& p, const NearestState& s,
                      const uint8_t* src, uint64_t srcLineBytes, uint8_t* out,
                      uint64_t dstLineBytes)
{
    if (!ScaleIsBiLevel(p)) {
        const uint64_t count = std::min<uint64_t>(s.table.size(), dstLineBytes);
        for (uint64_t j = 0; j < count; ++j)
            out[j] = src[s.table[j]];
        return;
    }
    // A line holds whole bytes; bits of a width that is not a multiple of 8
    // beyond them are left out.
    const uint64_t bits = std::min<uint64_t>(s.table.size(), dstLineBytes * 8);
    const uint64_t srcBits = srcLineBytes * 8;
    for (uint64_t j = 0; j < bits; ++j) {
        if (j % 8 == 0)
            out[j / 8] = 0;
        const uint32_t b = s.table[j];
        if (b < srcBits && ((src[b / 8] >> (7 - b % 8)) & 1))
            out[j / 8] |= static_cast<uint8_t>(0x80u >> (j % 8));
    }
}

// ---------------------------------------------------------------- bilinear

struct BilinearState : CImageProcess_StagePrivate {
    uint32_t dwSamples = 1;       // per pixel
    uint64_t dwSrcLineBytes = 0;  // W x samples
    uint64_t dwDstLineBytes = 0;  // DW x samples
    LineTotals totals;
    double carry = 0;  // source lines the next block's first coordinate lies before its first line
    std::vector<BilinearTap> horizontal;
    std::vector<BilinearTap> vertical;  // rebuilt per block, storage kept
    uint32_t dwKeptLines = 0;           // H
    std::vector<uint8_t> kept;          // the last H source lines, oldest first
    // Two horizontal passes and the line each holds, reused between taps.
    std::vector<int64_t> pass[2];
    int64_t passLine[2] = {0, 0};
    bool passValid[2] = {false, false};
    int lastPass = 0;
    std::vector<uint64_t> sum;
};

void HorizontalPass(const BilinearState& s, const uint8_t* src, std::vector<int64_t>& out)
{
    for (size_t j = 0; j < s.horizontal.size(); ++j) {
        const BilinearTap& t = s.horizontal[j];
        out[j] = (src[t.pos0] * t.weight0 + src[t.pos1] * t.weight1) >> kBilinearFractionBits;
    }
}

// The source line a vertical position names: lines of this block from 0,
// kept lines of earlier blocks below 0.
const uint8_t* BilinearSourceLine(const CImageProcess_Parameter_Scale& p, const BilinearState& s,
                                  const uint8_t* block, int64_t line)
{
    if (line >= 0)
        return block + static_cast<uint64_t>(line) * s.dwSrcLineBytes;
    if (p.blYByRate || s.dwKeptLines == 0)
        return block;  // nothing kept in by-rate mode: the block's first line stands in
    const uint64_t back = std::min<uint64_t>(static_cast<uint64_t>(-line), s.dwKeptLines);
    return s.kept.data() + (s.dwKeptLines - back) * s.dwSrcLineBytes;
}

const std::vector<int64_t>& PassFor(const CImageProcess_Parameter_Scale& p, BilinearState& s,
                                    const uint8_t* block, int64_t line)
{
    for (int i = 0; i < 2; ++i) {
        if (s.passValid[i] && s.passLine[i] == line) {
            s.lastPass = i;
            return s.pass[i];
        }
    }
    // Keep the pass used last: consecutive output lines share a tap line.
    const int slot = 1 - s.lastPass;
    HorizontalPass(s, BilinearSourceLine(p, s, block, line), s.pass[slot]);
    s.passLine[slot] = line;
    s.passValid[slot] = true;
    s.lastPass = slot;
    return s.pass[slot];
}

void KeepLastLines(BilinearState& s, const uint8_t* block, uint64_t n)
{
    const uint64_t h = s.dwKeptLines;
    const uint64_t line = s.dwSrcLineBytes;
    if (h == 0 || n == 0)
        return;
    if (n >= h) {
        std::memcpy(s.kept.data(), block + (n - h) * line, h * line);
        return;
    }
    // Older kept lines move up so that position -k stays the k-th line
    // before the next block.
    std::memmove(s.kept.data(), s.kept.data() + n * line, (h - n) * line);
    std::memcpy(s.kept.data() + (h - n) * line, block, n * line);
}

}  // namespace

bool InitBilinearArray(std::vector<BilinearTap>& table, uint32_t inCount, uint32_t outCount,
                       double step, double start, uint32_t s, double* pNext)
{
    table.assign(uint64_t{outCount} * s, BilinearTap{0, 0, kBilinearOne, 0});
    *pNext = start + outCount * step;
    if (inCount == 0)
        return outCount != 0;
    const int64_t last = int64_t{inCount} - 1;
    bool ranPast = false;
    for (uint32_t p = 0; p < outCount; ++p) {
        const double x = start + p * step;
        int64_t f = last;
        int64_t w0 = kBilinearOne;
        int64_t w1 = 0;
        if (x > static_cast<double>(last)) {
            ranPast = true;
        } else {
            const double whole = std::floor(x);
            const double r = x - whole;
            f = static_cast<int64_t>(whole);
            w0 = static_cast<int64_t>(std::floor((1 - r) * kBilinearOne));
            w1 = static_cast<int64_t>(std::floor(r * kBilinearOne));
        }
        const int64_t g = std::min(f + 1, last);  // weight 0 when it would leave the input
        for (uint32_t c = 0; c < s; ++c)
            table[uint64_t{p} * s + c] = BilinearTap{f * s + c, g * s + c, w0, w1};
    }
    return ranPast;
}

// ------------------------------------------------------------ NearestScale

void InitNearestScale(CImageProcess_StageInformation* pStage)
{
    const auto& p = pStage->Param<CImageProcess_Parameter_Scale>();
    const uint32_t bpp = ScaleBitsPerPixel(p);
    // The sample table addresses bits, bytes or RGB triples only.
    if (!RequireStageValue(pStage, ScaleDepthIsStated(p) && (bpp == 1 || bpp == 8 || bpp == 24) &&
                                       uint64_t{p.dwSrcWidth} * bpp / 8 != 0 &&
                                       LineRateIsUsable(p)))
        return;
    NearestState* s = CreateStagePrivate<NearestState>(pStage);
    if (!s)
        return;
    const uint32_t entries = ScaleTableEntriesPerPixel(p);
    try {
        s->table.resize(uint64_t{p.dwDestWidth} * entries);
    } catch (const std::bad_alloc&) {
        pStage->lError = kStageOutOfMemory;
        return;
    }
    for (uint64_t i = 0; i < p.dwDestWidth; ++i) {
        const uint64_t source = i * p.dwSrcWidth / p.dwDestWidth;
        for (uint32_t c = 0; c < entries; ++c)
            s->table[i * entries + c] = static_cast<uint32_t>(c + entries * source);
    }
}

void ResetNearestScale(CImageProcess_StageInformation* pStage)
{
    if (NearestState* s = pStage->Private<NearestState>())
        s->totals = LineTotals{};
}

void DoNearestScale(CImageProcess_StageInformation* pStage)
{
    const auto& p = pStage->Param<CImageProcess_Parameter_Scale>();
    NearestState& s = *pStage->Private<NearestState>();
    const uint32_t bpp = ScaleBitsPerPixel(p);
    const uint64_t srcLine = uint64_t{p.dwSrcWidth} * bpp / 8;
    const uint64_t dstLine = uint64_t{p.dwDestWidth} * bpp / 8;
    const uint64_t n = pStage->dwInputSize / srcLine;
    const uint64_t m = BlockOutputLines(p, s.totals, n, false);
    if (!PrepareStageOutput(pStage, m * dstLine))
        return;
    const uint8_t* in = pStage->pInput;
    uint8_t* out = pStage->pOutput;
    if (m > n) {
        // Enlarging: a line that repeats the previous source line is a copy.
        uint64_t previous = 0;
        for (uint64_t k = 0; k < m; ++k) {
            const uint64_t source = k * n / m;
            if (k > 0 && source == previous)
                std::memcpy(out + k * dstLine, out + (k - 1) * dstLine, dstLine);
            else
                NearestScaleLine(p, s, in + source * srcLine, srcLine, out + k * dstLine, dstLine);
            previous = source;
        }
        return;
    }
    // By rate the source lines per output line are D / N; SL and DL are not
    // set then.
    const double ratio = p.blYByRate
                             ? static_cast<double>(p.dwYRateFraction[1]) / p.dwYRateFraction[0]
                             : static_cast<double>(p.dwSrcLength) / p.dwDestLength;
    for (uint64_t k = 0; k < m; ++k) {
        const uint64_t source =
            std::min<uint64_t>(static_cast<uint64_t>(std::floor(k * ratio + 0.5)), n - 1);
        NearestScaleLine(p, s, in + source * srcLine, srcLine, out + k * dstLine, dstLine);
    }
}

void TerminateNearestScale(CImageProcess_StageInformation* pStage)
{
    if (NearestState* s = pStage->Private<NearestState>())
        std::vector<uint32_t>().swap(s->table);
}

// ----------------------------------------------------------- BiLinearScale

void InitBiLinearScale(CImageProcess_StageInformation* pStage)
{
    const auto& p = pStage->Param<CImageProcess_Parameter_Scale>();
    const uint32_t samples = ScaleSamplesPerPixel(p);
    // Whole bytes per sample only; the line rate must be a usable ratio.
    const bool rateOk = p.blYByRate ? (p.dwYRateFraction[0] != 0 && p.dwYRateFraction[1] != 0)
                                    : (p.dwSrcLength != 0 && p.dwDestLength != 0);
    if (!RequireStageValue(pStage, ScaleDepthIsStated(p) && ScaleBitsPerPixel(p) == 8 * samples &&
                                       p.dwSrcWidth != 0 && rateOk))
        return;
    BilinearState* s = CreateStagePrivate<BilinearState>(pStage);
    if (!s)
        return;
    s->dwSamples = samples;
    s->dwSrcLineBytes = uint64_t{p.dwSrcWidth} * samples;
    s->dwDstLineBytes = uint64_t{p.dwDestWidth} * samples;
    const double ratio = p.blYByRate
                             ? static_cast<double>(p.dwYRateFraction[1]) / p.dwYRateFraction[0]
                             : static_cast<double>(p.dwSrcLength) / p.dwDestLength;
    s->dwKeptLines = p.blYByRate ? 0 : static_cast<uint32_t>(std::floor(ratio)) + 1;
    try {
        double unused = 0;
        const double step = p.dwDestWidth ? static_cast<double>(p.dwSrcWidth) / p.dwDestWidth : 0;
        InitBilinearArray(s->horizontal, p.dwSrcWidth, p.dwDestWidth, step, 0, samples, &unused);
        s->kept.assign(uint64_t{s->dwKeptLines} * s->dwSrcLineBytes, 0);
        for (auto& pass : s->pass)
            pass.assign(s->dwDstLineBytes, 0);
        s->sum.assign(s->dwDstLineBytes, 0);
    } catch (const std::bad_alloc&) {
        pStage->lError = kStageOutOfMemory;
    }
}

void ResetBiLinearScale(CImageProcess_StageInformation* pStage)
{
    if (BilinearState* s = pStage->Private<BilinearState>()) {
        s->totals = LineTotals{};
        s->carry = 0;
    }
}

void DoBiLinearScale(CImageProcess_StageInformation* pStage)
{
    const auto& p = pStage->Param<CImageProcess_Parameter_Scale>();
    BilinearState& s = *pStage->Private<BilinearState>();
    const uint64_t n = pStage->dwInputSize / s.dwSrcLineBytes;
    const uint64_t m = BlockOutputLines(p, s.totals, n, true);
    if (!PrepareStageOutput(pStage, m * s.dwDstLineBytes))
        return;
    const uint8_t* block = pStage->pInput;

    const double step =
        p.blYByRate          ? static_cast<double>(p.dwYRateFraction[1]) / p.dwYRateFraction[0]
        : p.dwDestLength > 1 ? static_cast<double>(p.dwSrcLength - 1) / (p.dwDestLength - 1)
                             : 0.0;
    double next = 0;
    bool ranPast = false;
    try {
        ranPast = InitBilinearArray(s.vertical, static_cast<uint32_t>(n), static_cast<uint32_t>(m),
                                    step, -s.carry, 1, &next);
    } catch (const std::bad_alloc&) {
        pStage->lError = kStageOutOfMemory;
        pStage->dwOutputSize = 0;
        return;
    }
    s.carry = ranPast ? 0 : static_cast<double>(n) - next;

    s.passValid[0] = s.passValid[1] = false;  // kept lines and block lines change per block
    for (uint64_t k = 0; k < m; ++k) {
        const BilinearTap& v = s.vertical[k];
        std::fill(s.sum.begin(), s.sum.end(), 0);
        const int64_t lines[2] = {v.pos0, v.pos1};
        const int64_t weights[2] = {v.weight0, v.weight1};
        for (int t = 0; t < 2; ++t) {
            if (weights[t] == 0)
                continue;
            const std::vector<int64_t>& pass = PassFor(p, s, block, lines[t]);
            for (size_t j = 0; j < s.sum.size(); ++j)
                s.sum[j] += static_cast<uint64_t>(pass[j] * weights[t]);
        }
        uint8_t* out = pStage->pOutput + k * s.dwDstLineBytes;
        for (size_t j = 0; j < s.sum.size(); ++j)
            out[j] =
                static_cast<uint8_t>(std::min<uint64_t>(s.sum[j] >> kBilinearFractionBits, 255));
    }
    if (!p.blYByRate)
        KeepLastLines(s, block, n);
}

void TerminateBiLinearScale(CImageProcess_StageInformation* pStage)
{
    if (BilinearState* s = pStage->Private<BilinearState>()) {
        std::vector<BilinearTap>().swap(s->horizontal);
        std::vector<BilinearTap>().swap(s->vertical);
        std::vector<uint8_t>().swap(s->kept);
    }
}

// ------------------------------------------------------ HighQualityScaleUp

void InitHighQualityScaleUp(CImageProcess_StageInformation* pStage)
{
    const auto& p = pStage->Param<CImageProcess_Parameter_Scale>();
    // Whole bytes per pixel: a record whose 1-bit pixels have none is refused.
    RequireStageValue(pStage, ScaleDepthIsStated(p) && ScaleBytesPerPixel(p) != 0 &&
                                  p.dwSrcWidth != 0 && p.dwSrcLength != 0);
}

void DoHighQualityScaleUp(CImageProcess_StageInformation* pStage)
{
    const auto& p = pStage->Param<CImageProcess_Parameter_Scale>();
    const uint64_t b = ScaleBytesPerPixel(p);
    const uint64_t srcLine = uint64_t{p.dwSrcWidth} * b;
    const uint64_t dstLine = uint64_t{p.dwDestWidth} * b;
    const uint64_t n = pStage->dwInputSize / srcLine;
    const uint64_t m = n * p.dwDestLength / p.dwSrcLength;
    if (!PrepareStageOutput(pStage, m * dstLine))
        return;
    const double ratioY = p.dwDestLength ? static_cast<double>(p.dwSrcLength) / p.dwDestLength : 0;
    const double ratioX = p.dwDestWidth ? static_cast<double>(p.dwSrcWidth) / p.dwDestWidth : 0;
    for (uint64_t i = 0; i < m; ++i) {
        const uint64_t sourceLine = std::min<uint64_t>(static_cast<uint64_t>(i * ratioY), n - 1);
        const uint8_t* src = pStage->pInput + sourceLine * srcLine;
        uint8_t* out = pStage->pOutput + i * dstLine;
        for (uint64_t j = 0; j < p.dwDestWidth; ++j) {
            const uint64_t sourcePixel =
                std::min<uint64_t>(static_cast<uint64_t>(j * ratioX), p.dwSrcWidth - 1);
            std::memcpy(out + j * b, src + sourcePixel * b, b);
        }
    }
}
