// AOCPR_Chain - a character contour brought onto the character square as
// a closed chain of unit steps.
//
//   aocprTurningFactors   C, S: cos and sin of the angle, times 1024
//   aocprBuildChain       turn, box, proportion, scaling, chain
//   aocprBoxInProportion  the proportion test of a turned box
//
// Method: the points are turned in fixed point (factors times 1024), so the
// box of the turned points is 1024 times too large; the scaling onto
// 0..99 removes that again. A box whose height is below a third of its
// width, or whose third of the height exceeds the width, is no character.
// The turn is done twice, once for the box and once for the scaling, so
// the 64-bit turned values never have to fit the 32-bit vertex buffers;
// those receive the scaled vertices, the chain buffers the samples.
#include "orientation/recognition/AOCPR_Recognition.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int64_t kProportion = 3;  // a box may be at most 3 times as wide as high, and back

struct Box {
    int64_t minX, maxX, minY, maxY;
};

struct TurnedPoint {
    int64_t x, y;
};

TurnedPoint TurnPoint(const AOPContourPoint& p, AOCPRTurn turn)
{
    return {int64_t{turn.c} * p.x - int64_t{turn.s} * p.y,
            int64_t{turn.s} * p.x + int64_t{turn.c} * p.y};
}

Box TurnedBox(const AOPContourPoint* pPoints, int32_t n, AOCPRTurn turn)
{
    const TurnedPoint first = TurnPoint(pPoints[0], turn);
    Box box{first.x, first.x, first.y, first.y};
    for (int32_t i = 1; i < n; ++i) {
        const TurnedPoint t = TurnPoint(pPoints[i], turn);
        box.minX = std::min(box.minX, t.x);
        box.maxX = std::max(box.maxX, t.x);
        box.minY = std::min(box.minY, t.y);
        box.maxY = std::max(box.maxY, t.y);
    }
    return box;
}

int32_t ScaleOntoSquare(int64_t value, int64_t low, int64_t size)
{
    return static_cast<int32_t>((value - low) * AOCPR_SQUARE_MAX / size);
}

int32_t StepCount(int32_t dx, int32_t dy)
{
    return std::max(std::abs(dx), std::abs(dy));
}

}  // namespace

AOCPRTurn aocprTurningFactors(int32_t lAngle)
{
    // pi as the double nearest it; the product and the quotient in the
    // 64-bit mantissa of long double, then one rounding to double.
    const long double kPi = static_cast<long double>(M_PI);
    const double radians = static_cast<double>(static_cast<long double>(lAngle) * kPi / 180.0L);
    return {static_cast<int32_t>(std::cos(radians) * AOCPR_TURN_UNIT),
            static_cast<int32_t>(std::sin(radians) * AOCPR_TURN_UNIT)};
}

bool aocprBoxInProportion(int64_t width, int64_t height)
{
    return !(height < width / kProportion || height / kProportion > width);
}

AOCPRChainResult aocprBuildChain(const AOPContourPoint* pPoints, int32_t nPointCount,
                                 AOCPRTurn turn, const AOCPRChainBuffers& buffers,
                                 AOCPRChain* pChain)
{
    const int32_t n = nPointCount;
    if (n > AO_TURNED_POINTS_CAPACITY)
        return AOCPRChainResult::TooManyPoints;
    if (n <= 0 || pPoints == nullptr)
        return AOCPRChainResult::NoPoints;

    const Box box = TurnedBox(pPoints, n, turn);
    const int64_t width = std::max<int64_t>(box.maxX - box.minX, 1);
    const int64_t height = std::max<int64_t>(box.maxY - box.minY, 1);
    if (!aocprBoxInProportion(width, height))
        return AOCPRChainResult::OutOfProportion;

    int32_t* vx = buffers.vertexX;
    int32_t* vy = buffers.vertexY;
    for (int32_t i = 0; i < n; ++i) {
        const TurnedPoint t = TurnPoint(pPoints[i], turn);
        vx[i] = ScaleOntoSquare(t.x, box.minX, width);
        vy[i] = ScaleOntoSquare(t.y, box.minY, height);
    }

    // Each pair adds at most 99 samples, so 1,000 vertices may ask for
    // five times the buffers' room.
    int32_t length = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t next = i + 1 < n ? i + 1 : 0;
        length += StepCount(vx[next] - vx[i], vy[next] - vy[i]);
    }
    if (length > AO_CHAIN_CAPACITY)
        return AOCPRChainResult::TooLong;

    int32_t* cx = buffers.chainX;
    int32_t* cy = buffers.chainY;
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t next = i + 1 < n ? i + 1 : 0;
        const int32_t dx = vx[next] - vx[i];
        const int32_t dy = vy[next] - vy[i];
        const int32_t d = StepCount(dx, dy);
        for (int32_t s = 0; s < d; ++s, ++count) {
            cx[count] = vx[i] + s * dx / d;
            cy[count] = vy[i] + s * dy / d;
        }
    }
    *pChain = {cx, cy, count, ScaleOntoSquare(box.maxX, box.minX, width),
               ScaleOntoSquare(box.maxY, box.minY, height)};
    return AOCPRChainResult::Built;
}
