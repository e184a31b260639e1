/*
 * Builds one row of luminance or chrominance samples from an upper and a lower source line.
 * cdcSampleRow lets the AVX2 path write a leading run of the row, then the scalar loops continue
 * from the index it returns. Each kind maps to a template that fixes the pixel depth and the
 * neighbour mode at compile time. All calls share one set of colour tables, held in a
 * function-local static.
 */
#include "crop/strip/CdcSampleRow.h"

#include "crop/strip/CdcColourTables.h"
#include "crop/strip/CdcVectorChoice.h"

namespace {

// The weights' tables, filled once.
const CdcColourTables& Colours()
{
    // The static is built on the first call and shared by every later call; C++ makes that first
    // construction happen once even across threads.
    static const CdcColourTables colours;
    return colours;
}

// Bpp is fixed per row so the grey and colour loops carry no per-pixel
// depth test.
template <int32_t Bpp>
inline int32_t LuminanceAt(const uint8_t* line, const CdcColourTables& colours, int32_t offset)
{
    const uint8_t* p = line + offset;
    if constexpr (Bpp == 1)
        return *p;
    else
        return colours.Luminance(p);
}

// Means are truncated by the shift: grey neighbours 10, 11, 12 and 14 sum to 47, and 47 >> 2 gives
// 11; a line pair of 200 and 201 gives 401 >> 1 = 200.
template <int32_t Bpp, bool LinePair>
void SampleRowAs(const CdcSampleRowJob& job, int32_t first)
{
    const CdcColourTables& colours = Colours();
    const uint8_t* upper = job.upper;
    const uint8_t* lower = job.lower;
    // Starting at first leaves the samples the vector run already wrote untouched.
    for (int32_t j = first; j < job.count; ++j) {
        const int32_t near = job.near[j];
        if constexpr (LinePair) {
            job.out[j] = static_cast<uint8_t>(
                (LuminanceAt<Bpp>(upper, colours, near) + LuminanceAt<Bpp>(lower, colours, near)) >>
                1);
        } else {
            const int32_t far = job.far[j];
            job.out[j] = static_cast<uint8_t>(
                (LuminanceAt<Bpp>(upper, colours, near) + LuminanceAt<Bpp>(upper, colours, far) +
                 LuminanceAt<Bpp>(lower, colours, near) + LuminanceAt<Bpp>(lower, colours, far)) >>
                2);
        }
    }
}

void SampleChromaRow(const CdcSampleRowJob& job, int32_t first)
{
    const CdcColourTables& colours = Colours();
    for (int32_t j = first; j < job.count; ++j) {
        const uint8_t* a = job.upper + job.near[j];
        const uint8_t* b = job.lower + job.near[j];
        // The shift floors, so it rounds toward minus infinity: Cb values of -3 and -2 sum to -5,
        // and -5 >> 1 is -3, where a division would give -2.
        const int32_t cb = (colours.Cb(a) + colours.Cb(b)) >> 1;
        const int32_t cr = (colours.Cr(a) + colours.Cr(b)) >> 1;
        // When both means lie in [-128, 127], the index is at most 2 x 128 x 128 = 32768.
        job.out[j] = job.magnitude[cb * cb + cr * cr];
    }
}

}  // namespace

void cdcSampleRowScalar(CdcSampleKind kind, const CdcSampleRowJob& job, int32_t first)
{
    switch (kind) {
    case CdcSampleKind::Grey:
        return SampleRowAs<1, false>(job, first);
    case CdcSampleKind::GreyLinePair:
        return SampleRowAs<1, true>(job, first);
    case CdcSampleKind::Colour:
        return SampleRowAs<3, false>(job, first);
    case CdcSampleKind::ColourLinePair:
        return SampleRowAs<3, true>(job, first);
    case CdcSampleKind::Chrominance:
        return SampleChromaRow(job, first);
    case CdcSampleKind::ColourWithChrominance:
    case CdcSampleKind::ColourLinePairWithChrominance: {
        // Each of the two passes starts at first, so the luminance row and the chrominance row
        // cover the same samples.
        if (kind == CdcSampleKind::ColourWithChrominance)
            SampleRowAs<3, false>(job, first);
        else
            SampleRowAs<3, true>(job, first);
        // The copy redirects out to the chroma row, so the chrominance pass does not overwrite the
        // luminance just written.
        CdcSampleRowJob chroma = job;
        chroma.out = job.chroma;
        return SampleChromaRow(chroma, first);
    }
    }
}

void cdcSampleRow(CdcSampleKind kind, const CdcSampleRowJob& job)
{
    // The vector run returns how many samples it wrote, or 0 when it is off; the scalar code
    // writes the rest, so the whole row is filled either way.
    const int32_t done = cdcVectorPathsOn() ? cdcSampleRowAvx2(kind, job) : 0;
    cdcSampleRowScalar(kind, job, done);
}
