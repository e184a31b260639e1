// Breadth-first flood fill over a picture's pixels; every set is filled
// from its first pixel in raster order.
#include "BinaryComponents.h"

#include "FixtureRandom.h"

#include <cstddef>
#include <deque>

namespace qtxtest {

namespace {

struct Offset {
    int dx, dy;
};

// kFour holds the four edge neighbours, and kEight adds the four diagonals.
const std::vector<Offset> kFour = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
const std::vector<Offset> kEight = {{1, 0}, {-1, 0}, {0, 1},  {0, -1},
                                    {1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

// Fills every set of pixels whose Get() equals `set`, joined through
// `steps`; a set that touches the border is dropped when dropBorder.
ComponentMap Fill(const BitPicture& p, bool set, const std::vector<Offset>& steps, bool dropBorder)
{
    const int w = p.width, h = p.height;
    ComponentMap map;
    // Every label starts at -1. seen is separate from label because a dropped set must still be
    // marked, or its pixels would start new fills.
    map.label.assign(size_t(w) * size_t(h), -1);
    std::vector<bool> seen(map.label.size(), false);
    for (int y0 = 0; y0 < h; ++y0)
        for (int x0 = 0; x0 < w; ++x0) {
            // Fills start in raster order, so component indices follow the raster position of each
            // set's first pixel.
            if (seen[size_t(y0) * w + x0] || p.Get(x0, y0) != set)
                continue;
            // The bounding box starts at the seed pixel and grows as pixels are dequeued; pixels
            // counts every member.
            Component c{x0, y0, x0, y0, 0};
            bool touchesBorder = false;
            std::vector<size_t> members;
            std::deque<std::pair<int, int>> queue{{x0, y0}};
            // A pixel is marked when it is enqueued, not when it is dequeued, so each pixel enters
            // the queue at most once.
            seen[size_t(y0) * w + x0] = true;
            while (!queue.empty()) {
                const auto [x, y] = queue.front();
                queue.pop_front();
                members.push_back(size_t(y) * w + x);
                touchesBorder |= x == 0 || y == 0 || x == w - 1 || y == h - 1;
                c.minX = x < c.minX ? x : c.minX;
                c.maxX = x > c.maxX ? x : c.maxX;
                c.minY = y < c.minY ? y : c.minY;
                c.maxY = y > c.maxY ? y : c.maxY;
                ++c.pixels;
                for (const Offset& s : steps) {
                    const int nx = x + s.dx, ny = y + s.dy;
                    // Neighbours off the picture are skipped before Get is called, because Get
                    // does no bounds check.
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h)
                        continue;
                    const size_t i = size_t(ny) * w + nx;
                    if (!seen[i] && p.Get(nx, ny) == set) {
                        seen[i] = true;
                        queue.push_back({nx, ny});
                    }
                }
            }
            // Pixels of a dropped set keep the label -1 but stay marked as seen.
            if (dropBorder && touchesBorder)
                continue;
            for (size_t i : members)
                map.label[i] = int(map.components.size());
            map.components.push_back(c);
        }
    return map;
}

}  // namespace

// Rows round up to whole bytes; for example, a width of 9 gives 2 bytes per line.
BitPicture::BitPicture(int w, int h)
    : width(w), height(h), bytesPerLine((w + 7) / 8), bits(size_t(bytesPerLine) * size_t(h), 0)
{}

bool BitPicture::Get(int x, int y) const
{
    // Pixel x is bit 7 - x % 8 of byte x / 8, so x 0 is the most significant bit, and x 9 is mask
    // 0x40 of byte 1.
    return (bits[size_t(y) * bytesPerLine + x / 8] >> (7 - x % 8)) & 1;
}

void BitPicture::Set(int x, int y)
{
    bits[size_t(y) * bytesPerLine + x / 8] |= uint8_t(0x80 >> (x % 8));
}

// Both corners are inclusive, and returning *this lets calls be chained.
BitPicture& BitPicture::Fill(int x0, int y0, int x1, int y1)
{
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            Set(x, y);
    return *this;
}

BitPicture RandomBitPicture(int width, int height, int densityPercent, uint64_t seed)
{
    BitPicture p(width, height);
    FixtureRandom random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (random.Uniform(0, 99) < densityPercent)
                p.Set(x, y);
    return p;
}

ComponentMap ObjectComponents(const BitPicture& picture)
{
    // Objects are the set pixels joined through all eight neighbours; a set touching the border is
    // kept.
    return Fill(picture, true, kEight, false);
}

ComponentMap EnclosedHoles(const BitPicture& picture)
{
    // Holes are the clear pixels joined only through edges; any clear set that reaches the border
    // is dropped and keeps the label -1.
    return Fill(picture, false, kFour, true);
}

}  // namespace qtxtest
