// 1-bit pictures with a set bit as the object, and their connected sets
// found by plain flood fill: the ground truth for object extraction.
//
//   BitPicture              rows of whole bytes, most significant bit first
//   RandomBitPicture        seeded noise of a given density
//   ObjectComponents        8-connected sets of set pixels
//   EnclosedHoles           4-connected sets of clear pixels off the border
#pragma once

#include <cstdint>
#include <vector>

namespace qtxtest {

struct BitPicture {
    int width = 0, height = 0, bytesPerLine = 0;
    std::vector<uint8_t> bits;  // padding bits stay 0

    BitPicture(int w, int h);
    bool Get(int x, int y) const;
    void Set(int x, int y);
    // Sets every pixel of the rectangle, corners included.
    BitPicture& Fill(int x0, int y0, int x1, int y1);
};

// Each pixel set with probability densityPercent / 100.
BitPicture RandomBitPicture(int width, int height, int densityPercent, uint64_t seed);

struct Component {
    int minX, minY, maxX, maxY;
    int64_t pixels;
};

// label[y * width + x]: the pixel's component, or -1 for pixels of the
// other kind (and, for holes, background that reaches the border).
struct ComponentMap {
    std::vector<int> label;
    std::vector<Component> components;
};

ComponentMap ObjectComponents(const BitPicture& picture);
ComponentMap EnclosedHoles(const BitPicture& picture);

}  // namespace qtxtest
