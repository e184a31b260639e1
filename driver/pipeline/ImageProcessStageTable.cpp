// ImageProcessStageTable.cpp - the table of stage kinds, in table order,
// and the no-processing stage. A null operation does nothing.
#include "pipeline/ImageProcessStageTable.h"

#include "pipeline/GeometryStages.h"
#include "pipeline/ImageProcess.h"
#include "pipeline/PixelFormatStages.h"
#include "pipeline/ScaleStages.h"
#include "pipeline/SensorPackingStages.h"
#include "pipeline/StageSupport.h"

#include <cstring>

namespace {

// Copies the block unchanged.
void DoNoProcessing(CImageProcess_StageInformation* pStage)
{
    // When PrepareStageOutput reports failure, the stage returns without copying anything.
    if (!PrepareStageOutput(pStage, pStage->dwInputSize))
        return;
    // The copy is skipped for an empty block, because memcpy must not be given null pointers even
    // with a length of zero.
    if (pStage->dwInputSize != 0)
        std::memcpy(pStage->pOutput, pStage->pInput, pStage->dwInputSize);
}

}  // namespace

// FindImageProcessStage scans these rows in order and stops at kStageEndOfStageTable, so that row
// must stay last, and the first row with a given id wins. Null Init, Reset or Terminate operations
// are skipped by the chain. dwParameterSize is the byte count Build copies from the caller's
// record, and a nonzero size makes the record mandatory. This holds even for kStageNoProcessing,
// whose Do never reads its record. Ids in the enum without a row, such as kStageC48ToC24, make
// Initialize fail with -2005.
const CImageProcess_FunctionTable kImageProcessFunctionTable[] = {
    {kStageC24ToC48, sizeof(CImageProcess_Parameter_Pixel), nullptr, nullptr, DoC24ToC48, nullptr},
    {kStageC24ToG16, sizeof(CImageProcess_Parameter_ColorToGray), InitColorToGray, nullptr,
     DoC24ToG16, nullptr},
    {kStageC24ToG8, sizeof(CImageProcess_Parameter_ColorToGray), InitColorToGray, nullptr,
     DoC24ToG8, nullptr},
    {kStageG8ToG16, sizeof(CImageProcess_Parameter_Pixel), nullptr, nullptr, DoG8ToG16, nullptr},
    {kStageG8ToLineart, sizeof(CImageProcess_Parameter_G8ToLineart), nullptr, nullptr,
     DoG8ToLineart, nullptr},
    {kStageG8ToHalftone, sizeof(CImageProcess_Parameter_G8ToHalftone), InitG8ToHalftone,
     ResetG8ToHalftone, DoG8ToHalftone, nullptr},
    {kStageG8ToErrorDiffusion, sizeof(CImageProcess_Parameter_Pixel), InitG8ToErrorDiffusion,
     ResetG8ToErrorDiffusion, DoG8ToErrorDiffusion, TerminateG8ToErrorDiffusion},
    {kStageR2YCCToC24, sizeof(CImageProcess_Parameter_R2YCCToC24), InitR2YCCToC24, nullptr,
     DoR2YCCToC24, nullptr},
    {kStageC24ToR2YCC, sizeof(CImageProcess_Parameter_C24ToR2YCC), InitC24ToR2YCC, nullptr,
     DoC24ToR2YCC, nullptr},
    {kStageMirrelColorPack, sizeof(CImageProcess_Parameter_Pixel), InitPlanePack, nullptr,
     DoMirrelColorPack, nullptr},
    {kStageBiLinearScale, sizeof(CImageProcess_Parameter_Scale), InitBiLinearScale,
     ResetBiLinearScale, DoBiLinearScale, TerminateBiLinearScale},
    {kStageNearestScale, sizeof(CImageProcess_Parameter_Scale), InitNearestScale, ResetNearestScale,
     DoNearestScale, TerminateNearestScale},
    {kStageHighQualityScaleUp, sizeof(CImageProcess_Parameter_Scale), InitHighQualityScaleUp,
     nullptr, DoHighQualityScaleUp, nullptr},
    {kStageCutImage, sizeof(CImageProcess_Parameter_CutImage), InitCutImage, ResetCutImage,
     DoCutImage, TerminateCutImage},
    {kStageLineDifference, sizeof(CImageProcess_Parameter_LineDifference), InitLineDifference,
     ResetLineDifference, DoLineDifference, TerminateLineDifference},
    {kStageBackgroundColorUnpack, sizeof(CImageProcess_Parameter_Pixel), InitPlanePack, nullptr,
     DoBackgroundColorUnpack, nullptr},
    {kStageSWGamma, sizeof(CImageProcess_Parameter_SWGamma), InitSWGamma, nullptr, DoSWGamma,
     nullptr},
    {kStageTovinYCC422ToC24, sizeof(CImageProcess_Parameter_R2YCCToC24), InitTovinYCC422ToC24,
     nullptr, DoTovinYCC422ToC24, nullptr},
    {kStageTovinYCC422ToTrueGray, sizeof(CImageProcess_Parameter_TovinYCC422ToTrueGray),
     InitTovinYCC422ToTrueGray, nullptr, DoTovinYCC422ToTrueGray, nullptr},
    {kStageTovinCisPack, sizeof(CImageProcess_Parameter_TovinCisPack), InitTovinCisPack, nullptr,
     DoTovinCisPack, nullptr},
    {kStageCorletRgbCisPack, sizeof(CImageProcess_Parameter_CorletRgbCisPack), InitCorletRgbCisPack,
     nullptr, DoCorletRgbCisPack, nullptr},
    {kStageHorizontalMirror, sizeof(CImageProcess_Parameter_HorizontalMirror), InitHorizontalMirror,
     nullptr, DoHorizontalMirror, nullptr},
    {kStageLeftRightPadding, sizeof(CImageProcess_Parameter_LeftRightPadding), InitLeftRightPadding,
     nullptr, DoLeftRightPadding, nullptr},
    {kStageModifyWidth, sizeof(CImageProcess_Parameter_ModifyWidth), InitModifyWidth, nullptr,
     DoModifyWidth, nullptr},
    {kStageNoProcessing, sizeof(CImageProcess_Parameter_Pixel), nullptr, nullptr, DoNoProcessing,
     nullptr},
    {kStageEndOfStageTable, 0, nullptr, nullptr, nullptr, nullptr},
};

// The scan is linear and runs once per stage, during Initialize. It can never return the end row
// itself, so asking for id 0xFFFF yields null.
const CImageProcess_FunctionTable* FindImageProcessStage(uint32_t dwStageId)
{
    for (const CImageProcess_FunctionTable* row = kImageProcessFunctionTable;
         row->dwStageId != kStageEndOfStageTable; ++row)
        if (row->dwStageId == dwStageId)
            return row;
    return nullptr;
}
