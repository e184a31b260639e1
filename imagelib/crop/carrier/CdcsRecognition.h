// CdcsRecognition - which carrier sheet, if any, a side shows, found from
// the header at the top of the analysed side.
//
//   cdcsCSRecognition_T1T2   two rows of cells, types 1 and 2
//   cdcsCSRecognition_T5     two rows of cells, type 5
//   cdcsCSRecognition_T3T4   one dark band, types 3 and 4 (one attempt)
//
// They work on the selected record set's analysis (sample image, edge map,
// the side's skew and the top border point) and run only for the families
// the requested type mask selects: types 1/2 for a mask of 0 (taken as 1)
// or with 0x1 or 0x2, type 5 with 0x1 and 0x10, types 3/4 with 0x1 and 0x4
// or with 0x8. Found: types 1/2 report mask AND 3, type 5 17, types 3/4
// mask AND 13; 0 is no sheet. Positions are sample pixels.
//
// Outputs are written only for a side that is not the rear of a pair
// (nIsDuplex 1): the rear keeps what the front stored; any pointer may be
// null. When a sheet is known afterwards the top border point moves onto
// the header's top line. A family whose first search window misses the
// bar tries a second window; the outputs are those of the last attempt.
//
// Results: CDC_SUCCESS (found or not); CDC_NO_MEMORY.
#pragma once

int cdcsCSRecognition_T1T2(int nIsRetry, int IsRearSide, int nIsDuplex, int CarrierSheetType,
                           int* IsCarrierSheet, int* IsCSInvert, int* CSLeftX, int* CSLeftY,
                           int* CSRightX, int* CSRightY, double* CSPtnHeight);

int cdcsCSRecognition_T5(int nIsRetry, int IsRearSide, int nIsDuplex, int CarrierSheetType,
                         int* IsCarrierSheet, int* IsCSInvert, int* CSLeftX, int* CSLeftY,
                         int* CSRightX, int* CSRightY, double* CSPtnHeight);

int cdcsCSRecognition_T3T4(int IsRearSide, int nIsDuplex, int CarrierSheetType, int* IsCarrierSheet,
                           int* IsCSInvert, int* CSLeftX, int* CSLeftY, int* CSRightX,
                           int* CSRightY, double* CSPtnHeight);
