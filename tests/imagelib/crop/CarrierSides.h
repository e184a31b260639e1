// Held carrier-sheet sides for the output tests: pictures whose every pixel
// tells its own position, held like the pipeline holds them (inside a
// larger block, with the trimmed margin around them), and an independent
// model of the merged image that turns and places whole pictures.
#pragma once

#include "crop/records/CdcCarrierSheet.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace croptest {

// An upright picture, rows without padding.
struct Picture {
    int w = 0, h = 0, b = 0;
    std::vector<uint8_t> px;

    Picture(int width, int height, int bytes);
    uint8_t* At(int x, int y) { return px.data() + (static_cast<size_t>(y) * w + x) * b; }
    const uint8_t* At(int x, int y) const
    {
        return px.data() + (static_cast<size_t>(y) * w + x) * b;
    }
};

// RGB: R = x, G = y, B = tag. Grey: tag + y * w + x (keep it below 256).
Picture PositionPicture(int width, int height, int bytes, uint8_t tag);

// The picture turned clockwise by 0, 90, 180 or 270 degrees.
Picture TurnClockwise(const Picture& p, int turn);

// A picture held as a CSImage: the block holds a margin of mx columns and
// my lines of 0xEE around it, so pData points inside the block and the line
// step is longer than a row. The block is exactly as large as that.
struct HeldSide {
    std::vector<uint8_t> block;
    CSImage image{};

    HeldSide(const Picture& p, int mx, int my);
};

// The merged image as the layout means it: each side turned by its angle
// (the first by 180 more when flipFirst), first left of or above second
// with both images in the top-left corner of their areas, every other
// pixel of an area its side's fill, and the whole turned by merge.
struct MergeModel {
    const Picture* first;
    const Picture* second;
    int firstTurn, secondTurn, mergeTurn;
    bool vertical, flipFirst;
    uint8_t firstFill[3], secondFill[3];

    Picture Draw() const;
};

}  // namespace croptest
