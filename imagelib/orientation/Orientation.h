// Orientation - what the orientation engine offers the interface and the
// other modules (prefix AO, helpers ao). Everything else in orientation/
// is the engine's own:
//
//   AOrecords.h                      the records the engine and its tables share,
//                                    its sizes and thresholds
//   AOContourPositionRecognition.h   the font-position table and its manager
//                                    (TerminateLib releases it), the chain walk
//                                    and the s-shape tests
//   AOanalysis.h                     the character matcher's exams: angle
//                                    function, curve and width-height exams
//   AOTableAllocate.h                the C-heap seam of the engine's tables
#pragma once

#include "orientation/AOContourPositionRecognition.h"
#include "orientation/AOanalysis.h"
#include "orientation/AOrecords.h"
