// CdcsCropInSheet - the border of the document inside a recognised carrier
// sheet, from the analysis that found the sheet's border.
//
//   cdcsCSCropDeskew   steps the top below the header, places the sheet's
//                      expected bottom, decides which side edges to search
//                      again, cuts the edge map down to the sheet's
//                      document area, re-runs the border searches and
//                      finishes the border
//
// Works on the selected record set's side (rear when `rear` is set); pair
// marks the two sides of a duplex sheet, whose rear sees the header ends
// mirrored. The header ends and height come from the recognition; the
// sheet type and `reserved` are not used. The border points and
// dBottomGap of the CDCInfo change, nSidePosTop_L/R may, and the edge map
// is as it was on every way out. *offset (inch, may be null) is how far
// the document's bottom lies above the sheet's expected bottom, 0 when it
// does not. Positions are sample pixels.
//
// Results: CDC_SUCCESS; CDC_WARNING when less than 1.2 inch remains below
// the header (nNeedReset set, border restored); CDC_NO_MEMORY (nNeedReset
// set, border unchanged); a failing border search's result (nNeedReset
// set, border restored with the top below the header), except that
// CDC_BAD_PARAMETER from a search still lets the border be finished.
#pragma once

int cdcsCSCropDeskew(double* offset, int rear, int pair, int DoBlackBGPassCrop, int dark, int A5,
                     int merge, int sheetType, int reserved, int CSLeftX, int CSLeftY, int CSRightX,
                     int CSRightY, double CSPtnHeight);
