// McdTurns - the turn of a detector code, the turned copy and the call of
// the orientation hook.
#include "multicrop/outputs/McdTurns.h"

#include "frame/Angle.h"
#include "frame/PixelTurn.h"
#include "frame/debug.h"
#include "multicrop/records/McdLog.h"

#include <cstring>

McdTurn mcdTurnOfCode(int32_t code)
{
    // The unsigned subtraction makes one test of base <= code < base + 128: 11647 passes for
    // 11520, while 11519 wraps to a huge value and fails.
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
    // Quarter turns swap width and height, so 400 x 300 becomes 300 x 400; None and Half keep
    // them.
    const bool quarter =
        turn == McdTurn::QuarterCounterClockwise || turn == McdTurn::QuarterClockwise;
    *width = static_cast<uint32_t>(quarter ? H : W);
    *height = static_cast<uint32_t>(quarter ? W : H);
    // With no turn the output is a plain copy of W x H x n bytes.
    if (turn == McdTurn::None) {
        std::memcpy(t, s, static_cast<size_t>(W) * static_cast<size_t>(H) * static_cast<size_t>(n));
        return;
    }
    // Counter-clockwise uses the frame's quarter turn, clockwise its three-quarter turn, and Half
    // its half turn.
    const LFAngle angle = turn == McdTurn::QuarterCounterClockwise ? kLFQuarterTurn
                          : turn == McdTurn::QuarterClockwise      ? kLFThreeQuarterTurn
                                                                   : kLFHalfTurn;
    LFTurnPixels({s, t, static_cast<size_t>(W), static_cast<size_t>(H), static_cast<size_t>(n),
                  angle.Units()});
}

void mcdDetectTurn(const McdOutputContext& c, uint8_t* image, int32_t w, int32_t h,
                   int32_t angleType, int32_t* slot)
{
    *slot = 0;
    const LF_DETECT_ANGLE_FUNC detect = c.detectAngle;
    // *slot was zeroed first, so a missing or silent hook yields code 0, which mcdTurnOfCode maps
    // to no turn.
    if (detect == nullptr) {
        MDBG(kMcdLogDriver, "", nullptr,
             "\n => Warning! Not found DetectAngle(). Not support AutoOrientation.\n");
        return;
    }
    // Bits a pixel are mode x 8 - 8, e.g. mode 4 gives 24.
    const int32_t bitsPerPixel = c.mode * 8 - 8;
    MDBG(kMcdLogDriver, "", nullptr,
         "\n => start Detect Angle\n  bitsPerPixel=%d\n  iWidth=%d  iHeight=%d\n  "
         "BytesPerLine=%d\n  "
         "XRes=%d\n",
         bitsPerPixel, w, h, w * c.channels, c.resolutionX);
    // Bytes a line are w x channels, rows packed; the hook's return value is not read, only *slot
    // is.
    detect(image, slot, bitsPerPixel, w, h, w * c.channels, c.resolutionX, nullptr, nullptr,
           angleType, 0, 0, 0, 0, 0);
    // The log divides the code by 128 to print degrees, so 11520 prints as 90.000000.
    MDBG(kMcdLogDriver, "", nullptr, "\n => stop Detect Angle(success)  Ouput Angle=%f\n",
         *slot * 0.0078125);
}
