/*
 * Prepares the records for one renderer call on a drawn strip. The constructor sets the resolution
 * and padded colour, Request draws continuation lines and points the input record at them, Window
 * sets the crop and rotation and sizes the destination, and Render picks the plain or
 * background-switch renderer. Request must come before Window or WholeWindow when request lines
 * are wanted.
 */
#include "OutputScene.h"
#include "crop/output/CdcOutputImage.h"

namespace croptest {

OutputScene::OutputScene(Strip s, int dpi) : strip(std::move(s))
{
    in.XResolution = dpi;
    in.YResolution = dpi;
    bg.DoPadColor = 1;
    bg.PaddedColorR = kFill[0];
    bg.PaddedColorG = kFill[1];
    bg.PaddedColorB = kFill[2];
}

void OutputScene::Request(int lines, const std::function<uint8_t(int, int, int)>& value)
{
    const Strip next(strip.width, lines, strip.bytes,
                     [&](int x, int y, int c) { return value(x, strip.lines + y, c); });
    // The pixels are copied into a member because next is local, and the input record must point
    // at storage that outlives this call.
    request = next.pixels;
    requestLines = lines;
    in.pTopImageNext[0] = request.data();
    in.nTopImageNextLines[0] = lines;
    in.nTopImageNextStep[0] = strip.step;
}

void OutputScene::Window(int xBeg, int xEnd, int yBeg, int yEnd, int rotation, double angle)
{
    out.CropPosX_Beg = xBeg;
    out.CropPosX_End = xEnd;
    out.CropPosY_Beg = yBeg;
    out.CropPosY_End = yEnd;
    out.nOutRotation = rotation;
    out.dOutAngle[0] = angle;
    // A rotation of 90 or 270 swaps the output's sides, so a 100-wide, 40-tall window becomes 40
    // wide and 100 tall.
    const bool turned = rotation == 90 || rotation == 270;
    out.OutWidth = turned ? yEnd - yBeg : xEnd - xBeg;
    out.OutHeight = turned ? xEnd - xBeg : yEnd - yBeg;
    // Three extra bytes per destination line stay at kUnwritten, which shows any write past a row.
    dstStep = out.OutWidth * strip.bytes + 3;
    dst.assign(static_cast<size_t>(dstStep) * out.OutHeight, kUnwritten);
}

void OutputScene::WholeWindow()
{
    // The whole window covers the strip plus any request lines set so far.
    Window(0, strip.width, 0, strip.lines + requestLines, 0);
}

int OutputScene::Render(uint8_t* target, int bits)
{
    // An outside target is written with this scene's dstStep, so it must be at least dstStep ×
    // OutHeight bytes.
    uint8_t* to = target != nullptr ? target : dst.data();
    const int depth = bits != 0 ? bits : strip.Bits();
    if (switchBackground)
        return cdcGetOutputImageWithBgSwitch(&bg, &in, &info, &doc, &out, strip.data(), to, depth,
                                             strip.width, strip.lines, strip.step, dstStep);
    return cdcGetOutputImage(&bg, &in, &info, &out, strip.data(), to, depth, strip.width,
                             strip.lines, strip.step, dstStep);
}

bool OutputScene::IsFill(int x, int y) const
{
    for (int c = 0; c < strip.bytes; ++c)
        if (Out(x, y)[c] != kFill[c])
            return false;
    return true;
}

bool OutputScene::Is(int x, int y, int level) const
{
    for (int c = 0; c < strip.bytes; ++c)
        if (Out(x, y)[c] != level)
            return false;
    return true;
}

}  // namespace croptest
