/*
 * Builds small pictures and the reference image that the carrier-sheet output is compared with.
 * PositionPicture fills a packed Picture so that each pixel encodes its own place, and
 * TurnClockwise rotates it in quarter turns by copying pixels. HeldSide copies a picture into a
 * larger block with a margin and describes it as a CSImage. MergeModel::Draw composes two sides
 * from these same pieces, without calling the code under test.
 */
#include "CarrierSides.h"

#include <algorithm>
#include <cstring>

namespace croptest {

Picture::Picture(int width, int height, int bytes)
    : w(width), h(height), b(bytes), px(static_cast<size_t>(width) * height * bytes)
{}

Picture PositionPicture(int width, int height, int bytes, uint8_t tag)
{
    Picture p(width, height, bytes);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* px = p.At(x, y);
            if (bytes == 1) {
                // The cast wraps modulo 256, so tag + y * width + x must stay below 256 for each
                // value to be unique.
                px[0] = static_cast<uint8_t>(tag + y * width + x);
            } else {
                // Any bytes value other than 1 writes three channels, so such pictures need at
                // least 3 bytes per pixel; x and y above 255 wrap.
                px[0] = static_cast<uint8_t>(x);
                px[1] = static_cast<uint8_t>(y);
                px[2] = tag;
            }
        }
    return p;
}

Picture TurnClockwise(const Picture& p, int turn)
{
    // Any turn other than 90, 180 or 270 copies the picture unchanged.
    const bool quarter = turn == 90 || turn == 270;
    Picture out(quarter ? p.h : p.w, quarter ? p.w : p.h, p.b);
    for (int y = 0; y < out.h; ++y)
        for (int x = 0; x < out.w; ++x) {
            int sx = x, sy = y;
            // For a 2 x 3 picture the output is 3 x 2, and out(0, 0) takes src(0, 2): the
            // bottom-left pixel moves to the top-left, as a clockwise turn requires.
            if (turn == 90) {
                sx = y;
                sy = p.h - 1 - x;
            } else if (turn == 180) {
                sx = p.w - 1 - x;
                sy = p.h - 1 - y;
            } else if (turn == 270) {
                sx = p.w - 1 - y;
                sy = x;
            }
            std::memcpy(out.At(x, y), p.At(sx, sy), static_cast<size_t>(p.b));
        }
    return out;
}

HeldSide::HeldSide(const Picture& p, int mx, int my)
{
    const int step = (p.w + 2 * mx) * p.b;
    // 0xEE fills the whole block first; the copies below overwrite only the picture area, so the
    // margin keeps 0xEE.
    block.assign(static_cast<size_t>(step) * (p.h + 2 * my), 0xEE);
    // data starts my lines down and mx pixels in, and every row is step bytes apart.
    uint8_t* data = block.data() + static_cast<size_t>(my) * step + static_cast<size_t>(mx) * p.b;
    for (int y = 0; y < p.h; ++y)
        std::memcpy(data + static_cast<size_t>(y) * step, p.At(0, y),
                    static_cast<size_t>(p.w) * p.b);
    image.nIsReady = 1;
    image.pData = data;
    image.lWidth = p.w;
    image.lHeight = p.h;
    image.lBytesPerLine = step;
}

namespace {

void Paint(Picture& canvas, int x0, int y0, int w, int h, const uint8_t* fill)
{
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            std::memcpy(canvas.At(x, y), fill, static_cast<size_t>(canvas.b));
}

void Paste(Picture& canvas, int x0, int y0, const Picture& p)
{
    for (int y = 0; y < p.h; ++y)
        std::memcpy(canvas.At(x0, y0 + y), p.At(0, y), static_cast<size_t>(p.w) * p.b);
}

}  // namespace

Picture MergeModel::Draw() const
{
    // The first side is turned by firstTurn, then by another 180 when flipFirst is set.
    const Picture f = TurnClockwise(TurnClockwise(*first, firstTurn), flipFirst ? 180 : 0);
    const Picture s = TurnClockwise(*second, secondTurn);
    const int cw = vertical ? std::max(f.w, s.w) : f.w + s.w;
    const int ch = vertical ? f.h + s.h : std::max(f.h, s.h);
    Picture composite(cw, ch, f.b);
    const int sx = vertical ? 0 : f.w;
    const int sy = vertical ? f.h : 0;
    // Each area is filled before the pictures are pasted, so the pictures overwrite the fills and
    // only the uncovered part of an area keeps its side's fill.
    Paint(composite, 0, 0, vertical ? cw : f.w, vertical ? f.h : ch, firstFill);
    Paint(composite, sx, sy, vertical ? cw : s.w, vertical ? s.h : ch, secondFill);
    Paste(composite, 0, 0, f);
    Paste(composite, sx, sy, s);
    // The merge turn applies to the whole composite, after both sides are placed.
    return TurnClockwise(composite, mergeTurn);
}

}  // namespace croptest
