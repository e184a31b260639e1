// Orientation - the orientation engine (prefix AO, helpers ao; the
// contour-position recognition aocpr). This header offers the interface
// what it calls and nothing else; the rest of orientation/ is the
// engine's own:
//
//   AOMain.h                         the detector KWDetectAngle and the
//                                    rotation stub KWRotateAngle (InitializeLib
//                                    binds both), the engine's lock (TerminateLib
//                                    takes it)
//   matcher/AOdatabase.h             the four language slots and AOFreeDatabase
//                                    (TerminateLib releases the database)
//   recognition/AOContourPositionRecognition.h
//                                    AOCPR_FontsDataManager (TerminateLib
//                                    releases the font-position table)
//   aoReleaseStrokeCanvases          below (the module's reset)
//
// Rooms, lowest first (a room uses those above it in this list, never one
// below it):
//
//   records/      what every room and the tables share: the records, the
//                 engine's sizes and thresholds (AORecords.h), the C-heap seam
//                 of the process-wide tables (AOTableAllocate.h)
//   preprocess/   the page driver's block stages (AOPreprocess.h): the block
//                 layout and orders, the block threshold, the two-value
//                 canvas, the contour search and the text-line degree
//   recognition/  the contour-position recognition
//                 (AOContourPositionRecognition.h; its steps in
//                 AOCPR_Recognition.h and AOCPR_DecisionHelpers.h): the
//                 font-position table and its manager, built from the
//                 generated templates (AOCPR_FontTemplates.cpp), the chain
//                 walk, the s-shape tests, the decision lists and votes
//   matcher/      the Fourier character matcher (AOanalysis.h; its steps in
//                 AOExamSteps.h and AOMatchSteps.h): the query record, the
//                 lookups, the angle-function and width-height exams, the
//                 two-hole test and the score vote; the reference-character
//                 database it reads (AOdatabase.h): the four slots, the
//                 per-page clearing and the release
//   tables/       the four generated reference-character tables, one
//                 initialiser a script, and their build into the slots
//                 (AOdatabaseBuild.h)
//   strokes/      the stroke-based Chinese path, which nothing of the page
//                 driver calls: its entry (AOChineseProc.h), the stroke
//                 analyser's records and calls (AOstroke.h) with its own
//                 steps (AOstrokeSteps.h, AOstrokeDecompose.h,
//                 AOstrokeCross.h, AOstrokeTrace.h), and the bilinear
//                 rotation of its character cut-outs (Mrotation.h)
//   (top)         the entry and the page driver: KWDetectAngle, AOP_Main and
//                 the character step AOFourier (AOMain.h, AOMain.cpp,
//                 AOPreprocessMain.cpp; their own steps in AOMainSteps.h)
//
// File names: AO and the concept (AORecords, AOCharMatcher, AOMainSteps).
// A unit the library names keeps its spelling (AOanalysis, AOdatabase,
// AOstroke, Mrotation), also as the first word of the files that split it
// (AOdatabaseBuild, AOstrokeAssign); the contour-position recognition's
// files carry its calls' prefix, AOCPR_.
#pragma once

#include "orientation/AOMain.h"
#include "orientation/matcher/AOdatabase.h"
#include "orientation/recognition/AOContourPositionRecognition.h"

// Releases the stroke analyser's kept debug canvases (the module's reset).
void aoReleaseStrokeCanvases();
