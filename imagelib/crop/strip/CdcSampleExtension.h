// CdcSampleExtension - the strip's sample image and edge map carried on
// over the caller's request lines, so that line-pair background switching
// decides below the strip from edge points as well.
//
//   cdcExtendSampleWithRequestLines   samples the request lines into the
//                                     spare lines below SampleHeight (one
//                                     column, two lines averaged), marks
//                                     their edge points and moves
//                                     SampleHeight down by as many lines
//
// Logs on behalf of the renderer that calls it (site). Results: CDC_SUCCESS,
// also when there is nothing to add (no request lines, fewer than one
// sample line of them, or no spare lines left); otherwise the result of
// the sizing, resampling or edge call that failed, with SampleHeight and
// SmpHeightExtra unchanged.
#pragma once

#include "crop/records/CdcLog.h"
#include "crop/records/CdcRecords.h"

int cdcExtendSampleWithRequestLines(const CdcLogSite& site, const CDCBackground& bg,
                                    const CDCInputInfo& in, CDCInfo& info, int bitsPerPixel,
                                    int width, int srcBytesPerLine);
