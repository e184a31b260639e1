// CdcsReadImage - the engine-level readers of a carrier sheet.
//
//   LFReadCDCSImage        one side of a sheet that is not merged: the strip
//                          handed through unchanged when the analysis marked
//                          it so, else rendered by the engine's output
//                          pipeline (LFReadCDCImage, all arguments as given)
//   LFReadCDCSMergeImage   the merged image of the two held sides into dst,
//                          which then gives both sides' blocks back
//
// Both run on the carrier-sheet record set and leave the normal set
// selected on every way out. The merged layout is the one the rear side's
// analysis left in csImageOut; dst holds its nHeight lines at the given
// line step.
//
// Results: those of the pipeline LFReadCDCSImage chooses, or
// CDC_WRONG_SEQUENCE for a merged sheet. LFReadCDCSMergeImage: CDC_SUCCESS;
// CDC_WRONG_SEQUENCE when the sheet is not being merged; CDC_BAD_PARAMETER
// for an empty destination or line step (or one too short for the layout);
// CDC_NO_OUTPUT_IMAGE while a side is missing.
#pragma once

#include <cstdint>

int LFReadCDCSImage(const uint8_t* src, const uint8_t* srcReq, uint8_t* dst, int bitsPerSample,
                    int bytesPerPixel, int width, int height, int heightReq, int bytesPerLine,
                    int dstBytesPerLine);
int LFReadCDCSMergeImage(uint8_t* dst, int dstBytesPerLine);
