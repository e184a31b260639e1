// ScaleStages.h - the scaler stages of the line pipeline: NearestScale,
// BiLinearScale and HighQualityScaleUp. Their record and the pixel depths
// derived from it are in ScaleParameter.h.
//
// Without blYByRate the line count follows SL -> DL over the whole page
// through running totals, so a page can arrive in blocks of any number of
// whole lines and still ends with DL lines (NearestScale, BiLinearScale).
// With blYByRate, and always for HighQualityScaleUp, each block is scaled
// on its own.
#pragma once

#include "pipeline/ScaleParameter.h"

#include <cstdint>
#include <vector>

struct CImageProcess_StageInformation;

// Bilinear weights are fixed point with this many fraction bits.
constexpr uint32_t kBilinearFractionBits = 23;
constexpr int64_t kBilinearOne = int64_t{1} << kBilinearFractionBits;

// One output position of a bilinear position table: two input positions
// (in samples; negative vertical positions name kept lines of earlier
// blocks) and their weights.
struct BilinearTap {
    int64_t pos0;
    int64_t pos1;
    int64_t weight0;
    int64_t weight1;
};

// Builds the table for inCount inputs to outCount outputs, output p at
// source coordinate start + p * step, with s samples per position. A
// coordinate beyond the last input clamps to it with weight 1.0. Returns
// true when some output coordinate ran past the last input; *pNext is the
// coordinate the next output would have had.
bool InitBilinearArray(std::vector<BilinearTap>& table, uint32_t inCount, uint32_t outCount,
                       double step, double start, uint32_t s, double* pNext);

void InitNearestScale(CImageProcess_StageInformation* pStage);
void ResetNearestScale(CImageProcess_StageInformation* pStage);
void DoNearestScale(CImageProcess_StageInformation* pStage);
void TerminateNearestScale(CImageProcess_StageInformation* pStage);

void InitBiLinearScale(CImageProcess_StageInformation* pStage);
void ResetBiLinearScale(CImageProcess_StageInformation* pStage);
void DoBiLinearScale(CImageProcess_StageInformation* pStage);
void TerminateBiLinearScale(CImageProcess_StageInformation* pStage);

void InitHighQualityScaleUp(CImageProcess_StageInformation* pStage);
void DoHighQualityScaleUp(CImageProcess_StageInformation* pStage);
