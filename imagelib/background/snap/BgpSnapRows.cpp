// BgpSnapRows - the scalar reference of a repeated row, the choice of the
// AVX2 path (contract in BgpSnapRows.h).
#include "background/snap/BgpSnapRows.h"

#include "frame/VectorChoice.h"

#include <cstring>

namespace {

// One vector choice is shared by every call in the process; bgpAllowVectorPaths changes it for all
// later rows.
LFVectorChoice g_vectors;

// Marks carry from the row above. A foreground pixel clears its mark, and a marked background
// pixel copies the row above's bytes. An unmarked background pixel keeps the source bytes already
// in out.
template <int Channels>
void RepeatRow(const uint8_t* mask, uint8_t* marks, uint8_t* out, const uint8_t* previous,
               int32_t first, int32_t width)
{
    for (int32_t x = first; x < width; ++x) {
        if (mask[x] == 0)
            marks[x] = 0;
        else if (marks[x] != 0)
            std::memcpy(out + x * Channels, previous + x * Channels, Channels);
    }
}

void RepeatRowFrom(const uint8_t* mask, uint8_t* marks, uint8_t* out, const uint8_t* previous,
                   int32_t first, int32_t width, int32_t channels)
{
    if (channels == 1)
        RepeatRow<1>(mask, marks, out, previous, first, width);
    else
        RepeatRow<3>(mask, marks, out, previous, first, width);
}

}  // namespace

bool bgpVectorPathsOn()
{
    return g_vectors.On();
}

void bgpAllowVectorPaths(bool allow)
{
    g_vectors.Allow(allow);
}

void bgpSnapRepeatRowScalar(const uint8_t* mask, uint8_t* marks, uint8_t* out,
                            const uint8_t* previous, int32_t width, int32_t channels)
{
    RepeatRowFrom(mask, marks, out, previous, 0, width, channels);
}

// If the vector part returns 64 for a width of 70, the scalar loop handles pixels 64 to 69. When
// vector paths are off, done is 0 and the whole row is scalar.
void bgpSnapRepeatRow(const uint8_t* mask, uint8_t* marks, uint8_t* out, const uint8_t* previous,
                      int32_t width, int32_t channels)
{
    // The vector path does whole steps of 32 pixels; the rest stays scalar.
    const int32_t done =
        bgpVectorPathsOn() ? bgpSnapRepeatRowAvx2(mask, marks, out, previous, width, channels) : 0;
    RepeatRowFrom(mask, marks, out, previous, done, width, channels);
}
