// Crop - what the crop-and-deskew engine (prefix cdc) offers the interface
// and the other modules: its records and record sets, result codes,
// allocation entry, scan information, record resets, per-device rules,
// the 100-dpi working images, bad sensor columns, the preprocessing of a
// strip, the edge map, the border searches with their shadow widths, the
// background of each side, the fill colour, the skew angle and the
// engine's front (busy mark, one-shot modes, analysis and output calls)
// with the carrier-sheet front beside it.
// Everything else in crop/ is the engine's own.
#pragma once

#include "crop/CdcAllocate.h"
#include "crop/CdcBackgroundStore.h"
#include "crop/CdcBackgroundStrip.h"
#include "crop/CdcBackgroundValue.h"
#include "crop/CdcBadPixelBlock.h"
#include "crop/CdcBadPixels.h"
#include "crop/CdcBgCompensation.h"
#include "crop/CdcBottomCorner.h"
#include "crop/CdcCarrierSheet.h"
#include "crop/CdcCroppingSide.h"
#include "crop/CdcCroppingTopBottom.h"
#include "crop/CdcCropDeskew.h"
#include "crop/CdcEdgeErase.h"
#include "crop/CdcEdges.h"
#include "crop/CdcErodeDarkBorder.h"
#include "crop/CdcFillColour.h"
#include "crop/CdcFront.h"
#include "crop/CdcInitPositions.h"
#include "crop/CdcLinePairs.h"
#include "crop/CdcModelRules.h"
#include "crop/CdcModelTable.h"
#include "crop/CdcNextLines.h"
#include "crop/CdcOrientation.h"
#include "crop/CdcOutputImage.h"
#include "crop/CdcOutputSize.h"
#include "crop/CdcPipeline.h"
#include "crop/CdcPreprocessing.h"
#include "crop/CdcRecordReset.h"
#include "crop/CdcRecordSets.h"
#include "crop/CdcRecords.h"
#include "crop/CdcRequest.h"
#include "crop/CdcRequestLines.h"
#include "crop/CdcResize.h"
#include "crop/CdcResult.h"
#include "crop/CdcRotatedBorder.h"
#include "crop/CdcScanArea.h"
#include "crop/CdcScanInfo.h"
#include "crop/CdcShadowWidth.h"
#include "crop/CdcSkewAngle.h"
#include "crop/CdcsFront.h"
#include "crop/CdcsMergedRead.h"
#include "crop/CdcsMergeTwoSides.h"
