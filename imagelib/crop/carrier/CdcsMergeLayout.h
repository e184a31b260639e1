// CdcsMergeLayout - where the two held sides of a carrier sheet land in the
// merged image.
//
//   cdcsGetCSSize   merged size, each side's area and image rectangle and
//                   the walk that reads the side turned by its angle
//
// Method: the sides, each turned clockwise by its own angle, are put side
// by side (first left) or one above the other (first on top) with their
// images in the top-left corner of their areas; that composite is then
// turned clockwise by the merge angle, which moves the areas and the image
// rectangles inside them. A side turned by r is read by one of four walks
// (start column and line, byte steps per output pixel and per output line):
//
//     r     start        steps
//     0     0, 0         b, st
//     90    0, h-1       -st, b
//     180   w-1, h-1     -b, -st
//     270   w-1, 0       st, -b
//
// for a side of w x h pixels, line step st and b bytes per pixel. In a
// vertical merge the first side is turned by 180 degrees more unless
// nFrontVerticalNoFlip is set. The first side is csImageA unless IsCSInvert
// puts the rear first; its angle follows it. Angles are degrees, clockwise.
//
// Results: CDC_SUCCESS; CDC_WAIT_REAR_SIDE while a side is not ready;
// CDC_NO_OUTPUT_SIZE for an empty or oversized side or an angle that is
// not a quarter turn; CDC_NO_OUTPUT_IMAGE for an empty merged image. Every
// call first clears the whole layout, so a failed one leaves nothing to
// draw.
#pragma once

#include "crop/records/CdcCarrierSheet.h"

int cdcsGetCSSize(CSImageInfo* pInfo, CSImage* pFirst, CSImage* pSecond, CSOutputInfo* pOut,
                  int vertical);
