// The samplers share one kernel over a line table: one block is read as
// lines srcBytesPerLine apart, two blocks through a table that lists the
// carried lines and then the strip's, so neither is copied.
#include "crop/strip/CdcResize.h"

#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcFetchAhead.h"
#include "crop/records/CdcLog.h"
#include "crop/records/CdcResult.h"
#include "crop/strip/CdcColourTables.h"
#include "crop/strip/CdcColumnMap.h"
#include "crop/strip/CdcSampleRow.h"

#include "lumenforge.h"

#include <algorithm>

namespace {

constexpr uint32_t kLogLevel = kCdcLogSettings;
// Guard entries at each end of the two-block line table and column map.
constexpr int kGuardLines = 8;

// The two source indices one sample reads along an axis. They are equal at the last column or
// line.
struct Neighbours {
    int32_t near;
    int32_t far;  // the next column or line, or `near` at the last one
};

Neighbours Clamped(int64_t position, int32_t shift, int32_t size)
{
    const int64_t c = position >> shift;
    if (c + 1 >= size)
        return {size - 1, size - 1};
    return {static_cast<int32_t>(c), static_cast<int32_t>(c + 1)};
}

// map turns a sample's source column into the column actually read. lineCount bounds the row
// clamping.
struct Source {
    const uint8_t* const* lines;  // one pointer a source line
    const uint16_t* map;
    int32_t bytesPerPixel;  // 1 or 3
    int32_t width;
    int32_t lineCount;
};

struct Target {
    uint8_t* pixels;
    int32_t width;
    int32_t lines;
    int32_t bytesPerLine;
};

// Byte offsets in a source line of each sample column's two neighbours,
// found once a call rather than once a row.
class ColumnOffsets {
public:
    explicit ColumnOffsets(int32_t samples) : samples_(samples) {}
    ~ColumnOffsets() { FreeMemory(block_); }
    // Copying is deleted because a copy would share block_, and both destructors would free it.
    ColumnOffsets(const ColumnOffsets&) = delete;
    ColumnOffsets& operator=(const ColumnOffsets&) = delete;

    // False (logged) when the heap is exhausted.
    bool Allocate(const CdcLogSite& site)
    {
        // One block holds both arrays: the near offsets in the first samples_ entries, the far
        // ones after them.
        const uint64_t bytes = 2 * static_cast<uint64_t>(samples_) * sizeof(int32_t);
        block_ = static_cast<int32_t*>(cdcAllocateRetry(nullptr, bytes));
        if (block_ == nullptr)
            cdcLogLine(site, kCdcLogError, "Error!! - Memory allocated. AllocatedSize=%u\n",
                       static_cast<unsigned>(bytes));
        return block_ != nullptr;
    }
    // Offsets are taken after the column map, so a remapped column is read wherever it is listed.
    // With stepX 10240 (scale 2.5), shift 12 and j 3, the position is 30720 >> 12 = 7, so columns
    // 7 and 8 are read. With 24 bits and the identity map, their byte offsets are 21 and 24.
    void Fill(const Source& src, const CdcResizeStepping& step)
    {
        for (int32_t j = 0; j < samples_; ++j) {
            const Neighbours c = Clamped(j * step.stepX, step.shift, src.width);
            Near()[j] = src.map[c.near] * src.bytesPerPixel;
            Far()[j] = src.map[c.far] * src.bytesPerPixel;
        }
    }
    int32_t* Near() const { return block_; }
    int32_t* Far() const { return block_ + samples_; }

private:
    int32_t samples_;
    int32_t* block_ = nullptr;
};

// One sample a row is made of: its kind (CdcSampleRow) and where it goes.
struct RowPass {
    CdcSampleKind kind;
    Target out;
    const uint8_t* magnitude;  // Chrominance only
};

// The sampling kernel is chosen by depth (1 byte grey or 3 bytes colour) and by whether two lines
// of one column are averaged.
CdcSampleKind LuminanceKind(const Source& src, bool linePair)
{
    if (src.bytesPerPixel == 1)
        return linePair ? CdcSampleKind::GreyLinePair : CdcSampleKind::Grey;
    return linePair ? CdcSampleKind::ColourLinePair : CdcSampleKind::Colour;
}

// The passes' rows from lines l and l + 1 (with oneLine l only), all
// passes of a row before the next row: the two lines are fetched from
// memory once for the luminance and the chrominance.
void SampleRows(const Source& src, const ColumnOffsets& columns, const CdcResizeStepping& step,
                bool oneLine, const RowPass* passes, int32_t passCount)
{
    // Row indices are clamped like columns. With oneLine, both lines are the same line, so the
    // kernel reads a single line.
    const auto rowLines = [&](int32_t i) {
        Neighbours l = Clamped(i * step.stepY, step.shift, src.lineCount);
        if (oneLine)
            l.far = l.near;
        return l;
    };
    // The column offsets and the row width come from the first pass, so every pass must share one
    // output width.
    CdcSampleRowJob job{};
    job.near = columns.Near();
    job.far = columns.Far();
    job.lineBytes = src.width * src.bytesPerPixel;
    job.count = passes[0].out.width;
    // Colour luminance followed by chrominance: one pass over the pixels.
    const bool fused = passCount == 2 && passes[1].kind == CdcSampleKind::Chrominance &&
                       (passes[0].kind == CdcSampleKind::Colour ||
                        passes[0].kind == CdcSampleKind::ColourLinePair);
    // fusedKind matters only when fused is true.
    const CdcSampleKind fusedKind = fused && passes[0].kind == CdcSampleKind::ColourLinePair
                                        ? CdcSampleKind::ColourLinePairWithChrominance
                                        : CdcSampleKind::ColourWithChrominance;
    // Row 0's lines are found before the loop. Inside it, the next row's lines are found after the
    // current ones are taken. At the last row, i + 1 clamps to valid lines, so the prefetch stays
    // inside the source.
    Neighbours l = rowLines(0);
    for (int32_t i = 0; i < passes[0].out.lines; ++i) {
        job.upper = src.lines[l.near];
        job.lower = src.lines[l.far];
        // The next row's lines are fetched while this one is sampled: rows
        // lie lines apart, beyond the reach of the processor's own fetching.
        l = rowLines(i + 1);
        cdcFetchForReading(src.lines[l.near], job.lineBytes);
        cdcFetchForReading(src.lines[l.far], job.lineBytes);
        // The row offset is widened to size_t before the multiplication, so tall outputs do not
        // overflow int.
        const auto rowOf = [i](const RowPass& pass) {
            return pass.out.pixels + static_cast<size_t>(i) * pass.out.bytesPerLine;
        };
        // One kernel call writes both the luminance and the chrominance row. The per-pass loop is
        // skipped.
        if (fused) {
            job.out = rowOf(passes[0]);
            job.chroma = rowOf(passes[1]);
            job.magnitude = passes[1].magnitude;
            cdcSampleRow(fusedKind, job);
            continue;
        }
        // Unfused passes each read the same upper and lower lines with their own kernel.
        for (int32_t p = 0; p < passCount; ++p) {
            const RowPass& pass = passes[p];
            job.out = rowOf(pass);
            job.magnitude = pass.magnitude;
            cdcSampleRow(pass.kind, job);
        }
    }
}

// Sizes, steps and scales a sampler cannot honour.
bool RefusesGeometry(int bits, int srcWidth, int srcLines, int srcBytesPerLine, int outWidth,
                     int outLines, int outBytesPerLine, int targetResolution, float fScaleX,
                     float fScaleY)
{
    // Every size must be at least 1, and an output line must hold at least outWidth bytes.
    if (outLines < 1 || outWidth < 1 || targetResolution < 1 || outBytesPerLine < 1)
        return true;
    if (srcWidth < 1 || srcLines < 1 || outBytesPerLine < outWidth)
        return true;
    // The negated comparisons also refuse NaN scales.
    if (!(fScaleX >= kCdcMinimumScale) || !(fScaleY >= kCdcMinimumScale))
        return true;
    // A source line must hold the whole row: 3 bytes a pixel for 24 bits, 1 for any other depth.
    // The product is taken in 64 bits.
    const int64_t rowBytes = static_cast<int64_t>(srcWidth) * (bits == 24 ? 3 : 1);
    return srcBytesPerLine < rowBytes;
}

bool IsSampledDepth(int bits)
{
    return bits == 8 || bits == 24;
}

// The identity map over width columns followed by `guards` entries of the
// last column.
uint16_t* NewIdentityMap(const CdcLogSite& site, int32_t width, int32_t guards)
{
    // The size is computed in 64 bits. Guard entries let a clamped far column index one past the
    // last without leaving the map.
    const uint64_t size = (static_cast<uint64_t>(width) + guards) * sizeof(uint16_t);
    auto* map = static_cast<uint16_t*>(cdcAllocateRetry(nullptr, size));
    if (map == nullptr) {
        cdcLogLine(site, kCdcLogError, "Error!! - Memory allocated. AllocatedSize=%u\n",
                   static_cast<unsigned>(size));
        return nullptr;
    }
    return cdcFillIdentityMap(map, 0, width, guards);
}

// Returns a table of kCdcChromaTableSize bytes filled by cdcFillChromaMagnitudeTable, or null. The
// caller frees it.
uint8_t* NewMagnitudeTable(const CdcLogSite& site)
{
    auto* table = static_cast<uint8_t*>(cdcAllocateRetry(nullptr, kCdcChromaTableSize));
    if (table == nullptr) {
        cdcLogLine(site, kCdcLogError, "Error!! - Memory allocated. AllocatedSize=%u\n",
                   static_cast<unsigned>(kCdcChromaTableSize));
        return nullptr;
    }
    cdcFillChromaMagnitudeTable(table);
    return table;
}

// Both error helpers return CDC_BAD_PARAMETER; they differ only in the logged line.
int WrongParameters(const CdcLogSite& site)
{
    cdcLogLine(site, kCdcLogError, "Error!! Wrong parameters.\n");
    return cdcLogResult(site, CDC_BAD_PARAMETER);
}

int NullPointers(const CdcLogSite& site)
{
    cdcLogLine(site, kCdcLogError, "Error!! Wrong parameters - Null pointers.\n");
    return cdcLogResult(site, CDC_BAD_PARAMETER);
}

// One block of lines: cdcResize and cdcResizeChrominance.
int ResizeOneBlock(const CdcLogSite& site, bool chrominance, const uint8_t* pSrc,
                   const uint16_t* pColumnMap, uint8_t* pDst, int bits, int srcWidth, int srcLines,
                   int srcBytesPerLine, int outWidth, int outLines, int outBytesPerLine,
                   int targetResolution, float fScaleX, float fScaleY)
{
    // Geometry is checked before the pointers, so bad sizes are reported even when the buffers are
    // also missing.
    if (RefusesGeometry(bits, srcWidth, srcLines, srcBytesPerLine, outWidth, outLines,
                        outBytesPerLine, targetResolution, fScaleX, fScaleY))
        return WrongParameters(site);
    if (pDst == nullptr || pSrc == nullptr)
        return NullPointers(site);
    // An unsupported depth succeeds with nothing written. The chrominance path accepts 24 bits
    // only.
    if (chrominance ? bits != 24 : !IsSampledDepth(bits))
        return cdcLogResult(site, CDC_SUCCESS);

    // Without a caller's map, an identity map with one guard entry is built here. It is released
    // on every later return.
    uint16_t* ownMap = nullptr;
    if (pColumnMap == nullptr) {
        ownMap = NewIdentityMap(site, srcWidth, 1);
        if (ownMap == nullptr)
            return cdcLogResult(site, CDC_NO_MEMORY);
    }
    CdcScopedBlock<const uint8_t*> lines(static_cast<uint64_t>(srcLines));
    uint8_t* magnitude = chrominance ? NewMagnitudeTable(site) : nullptr;
    // Either missing buffer fails the call; the own map and the magnitude table are released
    // first.
    if (!lines || (chrominance && magnitude == nullptr)) {
        if (!lines)
            cdcLogLine(site, kCdcLogError, "Error!! - Memory allocated. AllocatedSize=%u\n",
                       static_cast<unsigned>(srcLines * sizeof(const uint8_t*)));
        FreeMemory(ownMap);
        FreeMemory(magnitude);
        return cdcLogResult(site, CDC_NO_MEMORY);
    }
    ColumnOffsets columns(outWidth);
    if (!columns.Allocate(site)) {
        FreeMemory(ownMap);
        FreeMemory(magnitude);
        return cdcLogResult(site, CDC_NO_MEMORY);
    }
    // Line l of the single block starts l × srcBytesPerLine bytes into pSrc.
    for (int32_t l = 0; l < srcLines; ++l)
        lines.get()[l] = pSrc + static_cast<size_t>(l) * srcBytesPerLine;

    // bits / 8 is 1 or 3, since only 8 and 24 bits get this far.
    const Source src{lines.get(), pColumnMap != nullptr ? pColumnMap : ownMap, bits / 8, srcWidth,
                     srcLines};
    const Target out{pDst, outWidth, outLines, outBytesPerLine};
    const CdcResizeStepping step = cdcResizeStepping(fScaleX, fScaleY);
    columns.Fill(src, step);
    // A chrominance sample reads one line a row.
    const RowPass pass{chrominance ? CdcSampleKind::Chrominance : LuminanceKind(src, false), out,
                       magnitude};
    // Chrominance reads one line a row (oneLine true); luminance averages two.
    SampleRows(src, columns, step, chrominance, &pass, 1);
    FreeMemory(ownMap);
    FreeMemory(magnitude);
    return cdcLogResult(site, CDC_SUCCESS);
}

}  // namespace

// A scale counts as whole when its value × 100, truncated, is a multiple of 100. Both scales must
// be whole for whole-pixel stepping. Scale 2.0 gives shift 0 and step 2. Scale 2.5 gives 250, so
// shift is 12 and the step is 10240. Scale 2.004 gives 200, counts as whole and steps by 2.
CdcResizeStepping cdcResizeStepping(float fScaleX, float fScaleY)
{
    const bool whole = static_cast<int32_t>(100 * fScaleX) % 100 == 0 &&
                       static_cast<int32_t>(100 * fScaleY) % 100 == 0;
    const int32_t shift = whole ? 0 : 12;
    const int32_t unit = 1 << shift;
    return {shift, static_cast<int64_t>(fScaleX * unit), static_cast<int64_t>(fScaleY * unit)};
}

int cdcGetResizeInfo(int srcWidth, int srcLines, int extraLines, int* outWidth, int* outLines,
                     int* outExtra, float fScaleX, float fScaleY)
{
    const CdcLogSite site = CDC_LOG_SITE(kLogLevel, kCdcUnitResize, "");
    CDC_LOG(kLogLevel, kCdcUnitResize, "In\n");
    // outExtra is optional; the two size outputs are not.
    if (!(fScaleX >= kCdcMinimumScale) || !(fScaleY >= kCdcMinimumScale) || outWidth == nullptr ||
        outLines == nullptr)
        return WrongParameters(site);
    const CdcResizeStepping step = cdcResizeStepping(fScaleX, fScaleY);

    // The last sample must keep a source neighbour to its right and below.
    const auto samples = [&](int size, float scale, int64_t stepSize) {
        // With scale 1 and size 10, n is 10. The last sample would start at 9, the last source
        // pixel, with no neighbour, so n becomes 9. With scale 2 and size 10, n is 5 and the last
        // start is 8 < 9, so 5 stays.
        int32_t n = static_cast<int32_t>(static_cast<float>(size) / scale);
        if (((stepSize * (n - 1)) >> step.shift) >= size - 1)
            --n;
        return n;
    };
    *outWidth = samples(srcWidth, fScaleX, step.stepX);
    *outLines = samples(srcLines, fScaleY, step.stepY);
    if (outExtra != nullptr) {
        int32_t extra = static_cast<int32_t>(static_cast<float>(extraLines) / fScaleY);
        // One more line covers the remainder when the last line's start still lies inside
        // extraLines. With 10 extra lines at scale 3, 3 becomes 4, because (2 × 3) = 6 < 10.
        if (extra > 0 && (((extra - 1) * step.stepY) >> step.shift) < extraLines)
            ++extra;
        *outExtra = extra;
    }
    // Both sizes have already been written when this fails.
    if (*outWidth < 1 || *outLines < 1) {
        cdcLogLine(site, kCdcLogError, "Error!! Wrong output parameters.\n");
        return cdcLogResult(site, CDC_NO_OUTPUT_SIZE);
    }
    return cdcLogResult(site, CDC_SUCCESS);
}

// Luminance sample of one block; 8 or 24 bits.
int cdcResize(const uint8_t* pSrc, const uint16_t* pColumnMap, uint8_t* pDst, int bitsPerPixel,
              int srcWidth, int srcLines, int srcBytesPerLine, int outWidth, int outLines,
              int outBytesPerLine, int targetResolution, float fScaleX, float fScaleY)
{
    const CdcLogSite site = CDC_LOG_SITE(kLogLevel, kCdcUnitResize, "");
    CDC_LOG(kLogLevel, kCdcUnitResize, "In\n");
    return ResizeOneBlock(site, false, pSrc, pColumnMap, pDst, bitsPerPixel, srcWidth, srcLines,
                          srcBytesPerLine, outWidth, outLines, outBytesPerLine, targetResolution,
                          fScaleX, fScaleY);
}

// Same checks as cdcResize, but only 24-bit input writes output.
int cdcResizeChrominance(const uint8_t* pSrc, const uint16_t* pColumnMap, uint8_t* pDst,
                         int bitsPerPixel, int srcWidth, int srcLines, int srcBytesPerLine,
                         int outWidth, int outLines, int outBytesPerLine, int targetResolution,
                         float fScaleX, float fScaleY)
{
    const CdcLogSite site = CDC_LOG_SITE(kLogLevel, kCdcUnitResize, "");
    CDC_LOG(kLogLevel, kCdcUnitResize, "In\n");
    return ResizeOneBlock(site, true, pSrc, pColumnMap, pDst, bitsPerPixel, srcWidth, srcLines,
                          srcBytesPerLine, outWidth, outLines, outBytesPerLine, targetResolution,
                          fScaleX, fScaleY);
}

int cdcResizeFromTwoInputs(int doChrominance, const uint8_t* pPrev, const uint8_t* pCur,
                           const uint16_t* pColumnMap, uint8_t* pLum, uint8_t* pChr, int IsLinePair,
                           const int32_t* pProfileAIn, int32_t* pProfileAOut,
                           const int32_t* pProfileBIn, int32_t* pProfileBOut, int bitsPerPixel,
                           int srcWidth, int prevLines, int curLines, int srcBytesPerLine,
                           int outWidth, int outLines, int outBytesPerLine, int targetResolution,
                           float fScaleX, float fScaleY)
{
    const CdcLogSite site = CDC_LOG_SITE(kLogLevel, kCdcUnitResize, "");
    CDC_LOG(kLogLevel, kCdcUnitResize, "In\n");
    // Each count must be non-negative, and their total goes through the same geometry check, which
    // needs at least one line.
    if (prevLines < 0 || curLines < 0 ||
        RefusesGeometry(bitsPerPixel, srcWidth, prevLines + curLines, srcBytesPerLine, outWidth,
                        outLines, outBytesPerLine, targetResolution, fScaleX, fScaleY))
        return WrongParameters(site);
    // Chrominance is produced only for 24 bits and only when requested; otherwise pChr may be
    // null.
    const bool withChrominance = bitsPerPixel == 24 && doChrominance != 0;
    // pPrev and pCur may be null only when their line count is zero.
    if (pLum == nullptr || (withChrominance && pChr == nullptr) ||
        (prevLines > 0 && pPrev == nullptr) || (curLines > 0 && pCur == nullptr))
        return NullPointers(site);

    uint16_t* ownMap = nullptr;
    if (pColumnMap == nullptr) {
        // kGuardLines guard entries of the last column, matching the guard lines of the line
        // table.
        ownMap = NewIdentityMap(site, srcWidth, kGuardLines);
        if (ownMap == nullptr)
            return cdcLogResult(site, CDC_NO_MEMORY);
    }
    const uint16_t* map = pColumnMap != nullptr ? pColumnMap : ownMap;
    const int32_t total = prevLines + curLines;
    const uint64_t tableEntries = static_cast<uint64_t>(total) + 2 * kGuardLines;
    auto* table = static_cast<const uint8_t**>(
        cdcAllocateRetry(nullptr, tableEntries * sizeof(const uint8_t*)));
    uint8_t* magnitude = nullptr;
    // The magnitude table is tried only after the line table exists. The check below treats each
    // failure the same.
    if (table == nullptr)
        cdcLogLine(site, kCdcLogError, "Error!! - Memory allocated. AllocatedSize=%u\n",
                   static_cast<unsigned>(tableEntries * sizeof(const uint8_t*)));
    else if (withChrominance)
        magnitude = NewMagnitudeTable(site);
    // Only sampled depths read columns.
    ColumnOffsets columns(outWidth);
    if (table == nullptr || (withChrominance && magnitude == nullptr) ||
        (IsSampledDepth(bitsPerPixel) && !columns.Allocate(site))) {
        FreeMemory(magnitude);
        FreeMemory(table);
        FreeMemory(ownMap);
        return cdcLogResult(site, CDC_NO_MEMORY);
    }

    // lines points past the leading guards, so indices from −kGuardLines up to total + kGuardLines
    // − 1 are valid.
    const uint8_t** lines = table + kGuardLines;
    for (int32_t l = 0; l < prevLines; ++l)
        lines[l] = pPrev + static_cast<size_t>(l) * srcBytesPerLine;
    for (int32_t l = 0; l < curLines; ++l)
        lines[prevLines + l] = pCur + static_cast<size_t>(l) * srcBytesPerLine;
    // The leading guards repeat the first line, the trailing ones the last; total is at least 1
    // here.
    std::fill(table, lines, lines[0]);
    std::fill(lines + total, lines + total + kGuardLines, lines[total - 1]);

    const CdcResizeStepping step = cdcResizeStepping(fScaleX, fScaleY);
    // Each sample column takes the profile entry of its near source column after the column map,
    // with no averaging. This happens for any depth, provided line-pair mode is on and all four
    // profiles are given.
    if (IsLinePair != 0 && pProfileAIn != nullptr && pProfileAOut != nullptr &&
        pProfileBIn != nullptr && pProfileBOut != nullptr) {
        for (int32_t j = 0; j < outWidth; ++j) {
            const uint16_t column = map[Clamped(j * step.stepX, step.shift, srcWidth).near];
            pProfileAOut[j] = pProfileAIn[column];
            pProfileBOut[j] = pProfileBIn[column];
        }
    }
    // Other depths leave pLum and pChr unwritten and still succeed.
    if (IsSampledDepth(bitsPerPixel)) {
        const Source src{lines, map, bitsPerPixel / 8, srcWidth, total};
        columns.Fill(src, step);
        const Target lum{pLum, outWidth, outLines, outBytesPerLine};
        // The chrominance pass is always built but is run only when passCount is 2.
        const RowPass passes[2] = {
            {LuminanceKind(src, IsLinePair != 0), lum, nullptr},
            {CdcSampleKind::Chrominance, {pChr, outWidth, outLines, outBytesPerLine}, magnitude}};
        // oneLine is false, so each row reads two lines, which may straddle the join of pPrev and
        // pCur.
        SampleRows(src, columns, step, false, passes, withChrominance ? 2 : 1);
    }
    FreeMemory(magnitude);
    FreeMemory(table);
    FreeMemory(ownMap);
    return cdcLogResult(site, CDC_SUCCESS);
}
