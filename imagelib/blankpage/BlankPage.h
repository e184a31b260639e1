// BlankPage - what the page-analysis module offers the interface (prefix
// bp). Everything else in blankpage/ is the module's own:
//
//   BpCall.h          one call of the blank-page test: the page, the values
//                     derived from it, the blocks the call owns, and the
//                     reduced page with its levels as the first stage
//                     hands it on
//   BpEntry.h         the entry: call counter and input dump, checks, the
//                     point and group tables, derived values, thresholds
//   BpFirstStage.h    the first stage: reduction to about 50 dpi, levels,
//                     background fill, edge margin
//   BpPeaks.h         histogram, extreme test, peak analysis, bottom trim
//   BpPaperLevels.h   paper and backing levels from the centre profile or
//                     a histogram spike
//   BpBackgroundFill.h  backing mask and the white fill of the backing
//   BpBorderBlocks.h  the edge margin from four border blocks
#pragma once
