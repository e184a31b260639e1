// CdcOutputSize - the output geometry of a document once the analysis
// knows its border points and skew.
//
//   cdcGetOutputImageSize   output rotation, size, the crop window in the
//                           rotated frame and where the document ends
//
// The window depends on DoCrop and DoDeskew; a document that is too small
// or too large falls back to the whole strip (with the carried new-page
// lines above it) and marks the side for a fresh analysis. A side already
// marked has no usable document: CDC_NO_EDGE with the whole-strip window.
#pragma once

#include "crop/records/CdcRecords.h"

#include <cstdint>

// Smallest document edge, inch.
constexpr float kCdcMinimumDocumentInch = 0.8f;
// Largest output edge, pixels.
constexpr int32_t kCdcMaximumOutputEdge = 65535;

int cdcGetOutputImageSize(int IsRearSide, CDCInputInfo* pInput, CDCInfo* pInfo, CDCDocInfo* pDoc,
                          CDCOutputInfo* pOut, int orientation, int width, int lines, int* OutWidth,
                          int* OutHeight);
