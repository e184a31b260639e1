// Orientation - what the orientation engine offers the interface and the
// other modules (prefix AO, helpers ao). Everything else in orientation/
// is the engine's own:
//
//   AOMain.h                         the detector KWDetectAngle, the rotation
//                                    stub KWRotateAngle (InitializeLib binds
//                                    both), the page driver AOP_Main and the
//                                    engine's lock (TerminateLib takes it)
//   AOrecords.h                      the records the engine and its tables share,
//                                    its sizes and thresholds
//   AOContourPositionRecognition.h   the font-position table and its manager
//                                    (TerminateLib releases it), the chain walk,
//                                    the s-shape tests and the contour-position
//                                    recognition
//   AOanalysis.h                     the character matcher with its lookups, its
//                                    query record and its exams (angle function,
//                                    curve and width-height), and the score vote
//   AOdatabase.h                     the reference-character database: its four
//                                    slots, the character step AOFourier, the
//                                    per-page clearing and the release
//                                    (TerminateLib calls AOFreeDatabase)
//   AOPreprocess.h                   the page driver's block stages: the
//                                    block layout and orders, the block
//                                    threshold, the two-value canvas and
//                                    the contour search
//   AOTableAllocate.h                the C-heap seam of the engine's tables
//   tables/                          the four reference-character tables,
//                                    one initialiser a script
#pragma once

#include "orientation/recognition/AOContourPositionRecognition.h"
#include "orientation/AOMain.h"
#include "orientation/preprocess/AOPreprocess.h"
#include "orientation/matcher/AOanalysis.h"
#include "orientation/matcher/AOdatabase.h"
#include "orientation/records/AOrecords.h"

// Releases the stroke analyser's kept debug canvases (the module's reset).
void aoReleaseStrokeCanvases();
