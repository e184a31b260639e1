// ZTthinning - Zhang-Suen thinning of 0-valued objects on a background.
//
// Each sub-pass decides every pixel on a padded copy of the output taken
// before it (a one-pixel frame of 255 around it), so deletions within a
// sub-pass never influence each other: a 2 x 2 block vanishes in one
// sub-pass. The copy is refreshed between the sub-passes only when the
// first deleted something, and always at the start of an iteration.
#include "frame/ZTfilters.h"

#include "frame/ZTresources.h"

#include <climits>
#include <cstring>

namespace {

constexpr uint8_t kObject = 0;
constexpr uint8_t kBackground = 255;

struct Padded {
    uint8_t* pImage;
    int64_t nStride;  // width + 2

    // Frame of 255 around the output's rows.
    void Refresh(const uint8_t* pOut, int64_t nWidth, int64_t nHeight) const
    {
        std::memset(pImage, kBackground, static_cast<size_t>(nStride * (nHeight + 2)));
        for (int64_t r = 0; r < nHeight; ++r)
            std::memcpy(pImage + (r + 1) * nStride + 1, pOut + r * nWidth,
                        static_cast<size_t>(nWidth));
    }
};

// One sub-pass over the padded copy; returns whether it deleted a pixel.
bool SubPass(const Padded& padded, uint8_t* pOut, int64_t nWidth, int64_t nHeight, bool bFirst)
{
    bool bDeleted = false;
    for (int64_t r = 0; r < nHeight; ++r) {
        for (int64_t c = 0; c < nWidth; ++c) {
            const uint8_t* p = padded.pImage + (r + 1) * padded.nStride + (c + 1);
            uint8_t* pMark = pOut + r * nWidth + c;
            if (*p != kObject) {
                *pMark = kBackground;
                continue;
            }
            *pMark = kObject;
            const int64_t s = padded.nStride;
            // N, NE, E, SE, S, SW, W, NW.
            const uint8_t ring[8] = {p[-s], p[-s + 1], p[1],  p[s + 1],
                                     p[s],  p[s - 1],  p[-1], p[-s - 1]};
            int nObjects = 0, nTransitions = 0;
            for (int k = 0; k < 8; ++k) {
                nObjects += ring[k] == kObject;
                nTransitions += ring[k] == kBackground && ring[(k + 1) % 8] == kObject;
            }
            const bool n = ring[0] != kObject, e = ring[2] != kObject;
            const bool south = ring[4] != kObject, w = ring[6] != kObject;
            const bool bSides = bFirst ? (n || e || south) && (e || south || w)
                                       : (n || e || w) && (n || south || w);
            if (nObjects >= 2 && nObjects <= 6 && nTransitions == 1 && bSides) {
                *pMark = kBackground;
                bDeleted = true;
            }
        }
    }
    return bDeleted;
}

}  // namespace

extern "C" {

int ZTGrayImgThining(const uint8_t* pSource, int32_t lWidth, int32_t lHeight, uint8_t** ppOutput)
{
    if (ppOutput == nullptr || pSource == nullptr || lWidth < 0 || lHeight < 0)
        return ZT_BAD_ARGUMENT;
    const int64_t nWidth = lWidth, nHeight = lHeight;
    const int64_t nPaddedSize = (nWidth + 2) * (nHeight + 2);
    if (nPaddedSize > INT_MAX)
        return ZT_NO_MEMORY;
    const bool bOwnOutput = *ppOutput == nullptr;
    if (bOwnOutput) {
        *ppOutput = static_cast<uint8_t*>(
            AllocateMemory(nullptr, static_cast<uint32_t>(nWidth * nHeight), 0));
        if (*ppOutput == nullptr)
            return ZT_NO_MEMORY;
        std::memset(*ppOutput, kBackground, static_cast<size_t>(nWidth * nHeight));
    }
    const Padded padded{
        static_cast<uint8_t*>(AllocateMemory(nullptr, static_cast<uint32_t>(nPaddedSize), 0)),
        nWidth + 2};
    if (padded.pImage == nullptr) {
        // Leave no half-made output behind.
        if (bOwnOutput) {
            FreeMemory(*ppOutput);
            *ppOutput = nullptr;
        }
        return ZT_NO_MEMORY;
    }
    uint8_t* pOut = *ppOutput;
    if (pOut != pSource && nWidth * nHeight > 0)
        std::memmove(pOut, pSource, static_cast<size_t>(nWidth * nHeight));
    for (;;) {
        padded.Refresh(pOut, nWidth, nHeight);
        const bool bFirstDeleted = SubPass(padded, pOut, nWidth, nHeight, true);
        if (bFirstDeleted)
            padded.Refresh(pOut, nWidth, nHeight);
        const bool bSecondDeleted = SubPass(padded, pOut, nWidth, nHeight, false);
        if (!bFirstDeleted && !bSecondDeleted)
            break;
    }
    FreeMemory(padded.pImage);
    return ZT_OK;
}

}  // extern "C"
