// McdTurns - the turn of a detector code, the turned copy and the call of
// the orientation hook.
#include "multicrop/outputs/McdTurns.h"

#include "frame/debug.h"
#include "multicrop/records/McdLog.h"

#include <cstring>

McdTurn mcdTurnOfCode(int32_t code)
{
    const auto near = [code](uint32_t base) { return static_cast<uint32_t>(code) - base < 128u; };
    if (near(11520u))
        return McdTurn::QuarterCounterClockwise;
    if (near(34560u))
        return McdTurn::QuarterClockwise;
    if (near(23040u))
        return McdTurn::Half;
    return McdTurn::None;
}

void mcdTurnCopy(const uint8_t* s, int32_t W, int32_t H, int32_t n, McdTurn turn, uint8_t* t,
                 uint32_t* width, uint32_t* height)
{
    const bool quarter =
        turn == McdTurn::QuarterCounterClockwise || turn == McdTurn::QuarterClockwise;
    const int32_t tw = quarter ? H : W, th = quarter ? W : H;
    for (int32_t y = 0; y < th; ++y)
        for (int32_t x = 0; x < tw; ++x) {
            int32_t sx = x, sy = y;
            if (turn == McdTurn::QuarterCounterClockwise) {
                sx = W - 1 - y;
                sy = x;
            } else if (turn == McdTurn::QuarterClockwise) {
                sx = y;
                sy = H - 1 - x;
            } else if (turn == McdTurn::Half) {
                sx = W - 1 - x;
                sy = H - 1 - y;
            }
            std::memcpy(t + (static_cast<size_t>(y) * tw + x) * n,
                        s + (static_cast<size_t>(sy) * W + sx) * n, static_cast<size_t>(n));
        }
    *width = static_cast<uint32_t>(tw);
    *height = static_cast<uint32_t>(th);
}

void mcdDetectTurn(const McdOutputContext& c, uint8_t* image, int32_t w, int32_t h,
                   int32_t angleType, int32_t* slot)
{
    *slot = 0;
    const LF_DETECT_ANGLE_FUNC detect = c.detectAngle;
    if (detect == nullptr) {
        MDBG(kMcdLogDriver, "", nullptr,
             "\n => Warning! Not found DetectAngle(). Not support AutoOrientation.\n");
        return;
    }
    const int32_t bitsPerPixel = c.mode * 8 - 8;
    MDBG(kMcdLogDriver, "", nullptr,
         "\n => start Detect Angle\n  bitsPerPixel=%d\n  iWidth=%d  iHeight=%d\n  "
         "BytesPerLine=%d\n  "
         "XRes=%d\n",
         bitsPerPixel, w, h, w * c.channels, c.resolutionX);
    detect(image, slot, bitsPerPixel, w, h, w * c.channels, c.resolutionX, nullptr, nullptr,
           angleType, 0, 0, 0, 0, 0);
    MDBG(kMcdLogDriver, "", nullptr, "\n => stop Detect Angle(success)  Ouput Angle=%f\n",
         *slot * 0.0078125);
}
