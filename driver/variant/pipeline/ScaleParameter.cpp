// ScaleParameter.cpp - the scaler record's lines in the stage-variable
// dump: the depth flags in place of a bit count, without the bi-level one.
#include "pipeline/ScaleParameter.h"

#include "pipeline/StageVariableDump.h"

const StageField kScaleParameterFields[] = {
    STAGE_FIELD(CImageProcess_Parameter_Scale, dwSrcWidth, Integer),
    STAGE_FIELD(CImageProcess_Parameter_Scale, dwSrcLength, Integer),
    STAGE_FIELD(CImageProcess_Parameter_Scale, dwDestWidth, Integer),
    STAGE_FIELD(CImageProcess_Parameter_Scale, dwDestLength, Integer),
    STAGE_FIELD(CImageProcess_Parameter_Scale, dwYRateFraction, Fraction),
    STAGE_FIELD(CImageProcess_Parameter_Scale, blColor, Byte),
    STAGE_FIELD(CImageProcess_Parameter_Scale, blYByRate, Byte),
    STAGE_FIELD_END,
};
