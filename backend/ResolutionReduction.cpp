/*
 * Shrinks a page to a lower resolution inside one buffer, first down the lines and then along each
 * line. OpenScale builds a table of line weights in millionths. DeleteYLines walks that table and
 * writes a blended output line each time a weight holds a whole line. DeleteXPoints runs an
 * accumulator of the same kind along every line and packs the result. DeleteXYPixel opens one
 * ScaleState, runs both passes, then closes it. ReducedLineCount repeats the table's arithmetic to
 * predict the line count, and AlterImageResolution uses ReducedWidth to decide whether to reduce,
 * then rewrites the geometry from the lines actually produced.
 */
#include "ResolutionReduction.h"

#include "BackendDebug.h"

#include <cstring>
#include <new>

namespace {

const int32_t kWhole = 1000000;

// This is a weighted mean in millionths, with weightOfPrevious in [0, kWhole). For example,
// current 200, previous 100 and weight 250000 give (200 × 750000 + 100 × 250000) / 1000000 = 175,
// truncated.
uint8_t Blend(uint8_t current, uint8_t previous, int64_t weightOfPrevious)
{
    return static_cast<uint8_t>((current * (kWhole - weightOfPrevious) + previous * weightOfPrevious) / kWhole);
}

// The weight one source line adds: (M - 1) / (L - 1) of a whole line.
int32_t ScaleStep(int64_t sourceLines, int64_t outputLines)
{
    // The result truncates toward zero, so the summed weights can fall short of a whole line on
    // long pages. For example, 1000 lines reduced to 500 gives 499 × 1000000 / 999 = 499499.499,
    // stored as 499499.
    return static_cast<int32_t>(static_cast<double>(outputLines - 1) * kWhole / static_cast<double>(sourceLines - 1));
}

}  // namespace

int ReducedLineCount(int64_t sourceLines, int target, int resolution)
{
    // With fewer than two lines the (L - 1) divisor is zero, and a resolution of zero or less
    // gives no ratio, so the count is returned unchanged.
    if (sourceLines < 2 || resolution <= 0)
        return static_cast<int>(sourceLines);
    // The weights of OpenScale, one at a time: a line is written each time a
    // weight reaches a whole line; the first and the last line write one.
    const int32_t step = ScaleStep(sourceLines, static_cast<int64_t>(target) * sourceLines / resolution);
    // The count starts at the two lines the end entries give. For example, L = 5 and M = 3 give
    // step 500000 and inner weights 500000, 1000000, 500000, which add 1, so 3 lines in all.
    int64_t produced = 2;
    int32_t weight = kWhole;
    for (int64_t j = 1; j <= sourceLines - 2; ++j) {
        weight = step + weight % kWhole;
        // A weight of n whole lines makes DeleteYLines write n lines, so the quotient is added
        // rather than a flag.
        produced += weight / kWhole;
    }
    return static_cast<int>(produced);
}

int OpenScale(ScaleState *scale, int target, const IP_IMAGEINFO &info)
{
    const int64_t sourceLines = info.Length;
    // M = target × L ÷ YRes, truncated. For example, 1100 lines at 200 dpi reduced to 100 dpi
    // gives 550.
    const int64_t outputLines = static_cast<int64_t>(target) * sourceLines / info.YRes;
    try {
        scale->currentLine.assign(static_cast<size_t>(info.BytesPerLine), 0);
        scale->previousLine.assign(static_cast<size_t>(info.BytesPerLine), 0);
        // Every entry starts at one whole line and only entries 1 to L - 2 are overwritten, so the
        // first and the last source line each yield exactly one line.
        scale->weights.assign(static_cast<size_t>(sourceLines + 10), kWhole);
    } catch (const std::bad_alloc &) {
        // This releases whichever buffers were assigned before the failure, so the caller gets an
        // empty state.
        CloseScale(scale);
        return -1;
    }
    const int32_t step = ScaleStep(sourceLines, outputLines);
    for (int64_t j = 1; j <= sourceLines - 2; ++j)
        scale->weights[j] = step + scale->weights[j - 1] % kWhole;
    // DeleteYLines starts reading at entry 0.
    scale->readPosition = 0;
    return 0;
}

void CloseScale(ScaleState *scale)
{
    // Swapping with an empty vector releases the capacity, which clear() would keep.
    std::vector<uint8_t>().swap(scale->currentLine);
    std::vector<uint8_t>().swap(scale->previousLine);
    std::vector<int32_t>().swap(scale->weights);
    scale->readPosition = 0;
}

int DeleteYLines(ScaleState *scale, uint8_t *destination, const uint8_t *source, int lines,
                 const IP_IMAGEINFO &info)
{
    const size_t bytes = static_cast<size_t>(info.BytesPerLine);
    uint8_t *current = scale->currentLine.data();
    uint8_t *previous = scale->previousLine.data();
    std::memcpy(current, source, bytes);
    int consumed = 0;
    int produced = 0;
    while (consumed < lines) {
        int32_t &weight = scale->weights[scale->readPosition];
        // Below a whole line, this source line is spent: it becomes previous and the next source
        // line is loaded, so at entry j current is line j and previous is line j - 1.
        if (weight < kWhole) {
            std::memcpy(previous, current, bytes);
            ++consumed;
            if (consumed < lines)
                std::memcpy(current, source + static_cast<size_t>(consumed) * bytes, bytes);
            ++scale->readPosition;
            continue;
        }
        // The remainder is the overshoot past a whole line and becomes the previous line's share.
        // If the weight is still a whole line or more, the loop writes another line from the same
        // pair.
        weight -= kWhole;
        uint8_t *out = destination + static_cast<size_t>(produced) * bytes;
        if (info.mode == 0) {
            std::memcpy(out, current, bytes);
        } else {
            for (size_t i = 0; i < bytes; ++i)
                out[i] = Blend(current[i], previous[i], weight);
        }
        ++produced;
    }
    return produced;
}

void DeleteXPoints(uint8_t *destination, const uint8_t *source, int target, const IP_IMAGEINFO &info, int lines)
{
    const int width = info.Width;
    // This truncates like the vertical count. For example, a width of 850 at 100 dpi reduced to 50
    // dpi gives 425.
    const int outWidth = static_cast<int>(static_cast<int64_t>(target) * width / info.XRes);
    const int samples = info.mode == 2 ? 3 : 1;
    // Unlike ScaleStep, this is M ÷ W without the minus ones. For example, 4 pixels reduced to 2
    // gives 500000, so output 1 is source pixel 2 blended with pixel 1 at weight 0.
    const int32_t step = static_cast<int32_t>(static_cast<double>(outWidth) * kWhole / width);
    // Output lines are packed outBytes apart rather than BytesPerLine apart, which is the width
    // AlterImageResolution later records.
    const size_t outBytes = static_cast<size_t>(outWidth) * samples;

    for (int line = 0; line < lines; ++line) {
        const uint8_t *in = source + static_cast<size_t>(line) * static_cast<size_t>(info.BytesPerLine);
        uint8_t *out = destination + static_cast<size_t>(line) * outBytes;
        // Output pixel k is written after source pixel k and before any
        // later one is read, so the line can be reduced in place.
        std::memmove(out, in, static_cast<size_t>(samples));
        int written = 1;
        int32_t accumulator = step;
        int p = 1;
        while (written < outWidth) {
            // This uses the same overshoot rule as the vertical pass: the part past a whole pixel
            // is the earlier pixel's share.
            if (accumulator > kWhole - 1) {
                accumulator -= kWhole;
                for (int c = 0; c < samples; ++c)
                    out[written * samples + c] = Blend(in[p * samples + c], in[(p - 1) * samples + c], accumulator);
                ++written;
            } else if (p + 1 < width) {
                accumulator += step;
                ++p;
            } else {
                // The truncated step fell short at the line's end: repeat the
                // last pixel rather than read past the line.
                for (int c = 0; c < samples; ++c)
                    out[written * samples + c] = in[(width - 1) * samples + c];
                ++written;
            }
        }
    }
}

int DeleteXYPixel(uint8_t *destination, const uint8_t *source, int target, int lines, const IP_IMAGEINFO &info)
{
    ScaleState scale;
    // OpenScale has already released the state when it fails.
    if (OpenScale(&scale, target, info) != 0)
        return -1;
    int produced = DeleteYLines(&scale, destination, source, lines, info);
    // The horizontal pass reads the vertical output at BytesPerLine spacing and packs it into the
    // same buffer.
    DeleteXPoints(destination, destination, target, info, produced);
    CloseScale(&scale);
    return produced;
}

bool ReducedWidth(const Image_Info &info, int target, uint32_t *width)
{
    // Reduce only what a reduction can describe: 8- or 24-bit pages of at
    // least two lines that keep more than one line and a pixel.
    const int resolution = info.Resolution;
    // Both sizes truncate. For example, 1100 × 850 at 200 dpi reduced to 100 dpi gives 550 lines
    // and 425 pixels.
    int64_t newLines = resolution > 0 ? static_cast<int64_t>(target) * info.Height / resolution : 0;
    int64_t newWidth = resolution > 0 ? static_cast<int64_t>(target) * info.Width / resolution : 0;
    bool grey = info.BitsPerPixel == 8 || info.BitsPerPixel == 24;
    if (target <= 0 || target >= resolution || !grey || info.Height < 2 || newLines <= 1 || newWidth < 1)
        return false;
    *width = static_cast<uint32_t>(newWidth);
    return true;
}

SANE_Status AlterImageResolution(uint8_t *source, uint8_t *destination, Image_Info *info, int target)
{
    const int resolution = info->Resolution;
    DBG(DBG_ENTRY, "=>AlterImageResolution(), Src : %d, Dest : %d\n", resolution, target);
    IP_IMAGEINFO ip = {};
    ip.Width = static_cast<int32_t>(info->Width);
    ip.Length = static_cast<int32_t>(info->Height);
    ip.BitsPerPixel = static_cast<uint8_t>(info->BitsPerPixel);
    ip.BytesPerLine = static_cast<int32_t>(info->BytesPerLine);
    ip.XRes = ip.YRes = resolution;
    // 24-bit becomes mode 2 (three samples per pixel), 8-bit becomes mode 1, and any other depth
    // becomes mode 0.
    ip.mode = info->BitsPerPixel == 24 ? 2 : info->BitsPerPixel == 8 ? 1 : 0;

    uint32_t newWidth = 0;
    // On this early return the geometry in *info is left untouched, so the page stays as scanned.
    if (!ReducedWidth(*info, target, &newWidth)) {
        DBG(DBG_ENTRY, "<=AlterImageResolution(), nothing to reduce\n");
        return SANE_STATUS_GOOD;
    }
    // ip.Length is the full page height, so every source line is consumed.
    int produced = DeleteXYPixel(destination, source, target, ip.Length, ip);
    if (produced < 0) {
        DBG(1, "AlterImageResolution: no memory for the scale tables\n");
        return SANE_STATUS_NO_MEM;
    }
    info->Width = newWidth;
    // This is the packed width. For example, 24 × 425 ÷ 8 = 1275 bytes, the outBytes that
    // DeleteXPoints wrote.
    info->BytesPerLine = info->BitsPerPixel * info->Width / 8;
    // The lines the data really holds (the truncated step can give one
    // fewer than target × Height ÷ resolution on very long pages).
    info->Height = static_cast<uint32_t>(produced);
    info->Resolution = static_cast<uint16_t>(target);
    DBG(DBG_ENTRY, "<=AlterImageResolution()\n");
    return SANE_STATUS_GOOD;
}
