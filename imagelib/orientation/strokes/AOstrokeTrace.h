// AOstrokeTrace - what the two anticlockwise tracers of the stroke
// analyser share: the values of a stroke image, the five neighbours a
// trace may step to, in the order it tries them, and the start's move
// along its row.
//
// A stroke image holds one byte a pixel, rows stride bytes apart; a tracer
// is handed a pointer to its start pixel together with the start's row and
// column. Pixels are addressed relative to that pointer. Every read outside
// rows 0..height - 1 and columns 0..width - 1 answers background and
// nothing is written there, so an image whose border holds stroke pixels
// is traced without leaving its rows.
#pragma once

#include <cstddef>
#include <cstdint>

// Pixel values of a stroke image.
enum : uint8_t {
    AO_TRACE_BACKGROUND = 0,
    AO_TRACE_DEAD_START = 20,  // a start pixel from which nothing was traced
    AO_TRACE_START = 60,       // the start pixel of a traced stroke
    AO_TRACE_TAKEN = 128,      // taken into a stroke
    AO_TRACE_FREE = 255        // a stroke pixel not yet traced
};

// The steps of a trace, in the order they are tried; a trace never moves up.
enum class AoTraceStep : int32_t { Left, DownLeft, Down, DownRight, Right, None };

struct AoTraceOffset {
    int32_t dRow, dColumn;
};

inline AoTraceOffset aoTraceOffset(AoTraceStep step)
{
    static constexpr AoTraceOffset kOffsets[] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}};
    return kOffsets[static_cast<int32_t>(step)];
}

inline bool aoTraceStepIsDiagonal(AoTraceStep step)
{
    return step == AoTraceStep::DownLeft || step == AoTraceStep::DownRight;
}

class AoTraceImage {
public:
    // rows and columns at or beyond limit count as background as well.
    AoTraceImage(uint8_t* start, int32_t row, int32_t column, int32_t width, int32_t height,
                 int32_t stride, int32_t limit = INT32_MAX)
        : start_(start), row_(row), column_(column), width_(width), height_(height),
          stride_(stride), limit_(limit)
    {}

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

    bool Inside(int32_t row, int32_t column) const
    {
        return row >= 0 && column >= 0 && row < height_ && column < width_ && row < limit_ &&
               column < limit_;
    }
    // The pixel itself; only for pixels inside the image or the start.
    uint8_t& At(int32_t row, int32_t column) const
    {
        return start_[(ptrdiff_t(row) - row_) * stride_ + (ptrdiff_t(column) - column_)];
    }
    uint8_t Read(int32_t row, int32_t column) const
    {
        return Inside(row, column) ? At(row, column) : uint8_t(AO_TRACE_BACKGROUND);
    }
    bool Free(int32_t row, int32_t column) const { return Read(row, column) == AO_TRACE_FREE; }
    bool Free(int32_t row, int32_t column, AoTraceStep step) const
    {
        const AoTraceOffset d = aoTraceOffset(step);
        return Free(row + d.dRow, column + d.dColumn);
    }

    // The first of the five neighbours that holds a free stroke pixel.
    AoTraceStep FirstFree(int32_t row, int32_t column) const
    {
        for (int32_t k = 0; k < static_cast<int32_t>(AoTraceStep::None); ++k)
            if (Free(row, column, static_cast<AoTraceStep>(k)))
                return static_cast<AoTraceStep>(k);
        return AoTraceStep::None;
    }

    // The start's column after its move: when the pixels below-left and
    // right of it are free, the start moves right to the last free pixel
    // of its run, so that a run with a leg hanging down-left from its left
    // end is traced from its right end. The row does not change.
    int32_t MovedStartColumn(int32_t row, int32_t column) const
    {
        if (!Free(row, column, AoTraceStep::DownLeft) || column >= width_ ||
            !Free(row, column, AoTraceStep::Right))
            return column;
        ++column;
        while (column < width_ && Free(row, column, AoTraceStep::Right))
            ++column;
        return column;
    }

private:
    uint8_t* start_;
    int32_t row_, column_;
    int32_t width_, height_, stride_;
    int32_t limit_;
};
