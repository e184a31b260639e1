// Connections of a slanted stroke's ends to the character's horizontal and
// vertical strokes. Until the connection analysis is in place every end
// answers 0, the flags of an end that no straight stroke joins.
#include "orientation/AOstroke.h"

extern "C" {

int32_t GetSlantConectOrientaion(uint8_t* /*pImage*/, uint8_t* /*pHorizontalRuns*/,
                                 uint8_t* /*pVerticalRuns*/, uint8_t* /*pRisingRuns*/,
                                 uint8_t* /*pFallingRuns*/, int32_t /*lStride*/, int32_t /*lWidth*/,
                                 int32_t /*lHeight*/, AOStroke* /*pStrokes*/,
                                 int32_t /*lFirstPassCount*/, AOStroke* /*pStroke*/,
                                 int32_t /*lPx*/, int32_t /*lPy*/, int32_t /*lWx*/, int32_t /*lWy*/,
                                 int32_t /*lM*/, int32_t /*lO*/, uint8_t* pFlags)
{
    *pFlags = 0;
    return 0;
}

}  // extern "C"
