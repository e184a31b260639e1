// ScaleParameter.cpp - the scaler record's lines in the stage-variable dump.
// The second line replaces this file with its record's lines
// (variant/pipeline/ScaleParameter.cpp).
#include "pipeline/ScaleParameter.h"

#include "pipeline/StageVariableDump.h"

const StageField kScaleParameterFields[] = {
    STAGE_FIELD(CImageProcess_Parameter_Scale, dwSrcWidth, Integer),
    STAGE_FIELD(CImageProcess_Parameter_Scale, dwSrcLength, Integer),
    STAGE_FIELD(CImageProcess_Parameter_Scale, dwDestWidth, Integer),
    STAGE_FIELD(CImageProcess_Parameter_Scale, dwDestLength, Integer),
    STAGE_FIELD(CImageProcess_Parameter_Scale, dwYRateFraction, Fraction),
    STAGE_FIELD(CImageProcess_Parameter_Scale, dwBitsPerPixel, Integer),
    STAGE_FIELD_END,
};
