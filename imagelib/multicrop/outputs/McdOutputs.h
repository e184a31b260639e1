// McdOutputs - the output paths of the multi-document crop's entry.
//
//   mcdRunOutputPath      one option's path (the dispatch)
//   mcdCopyPageOut        the page itself as the only output
//   mcdStraightenedPage   the whole page straightened by one angle
//
// The context the paths share is in McdOutputContext.h, the turns in
// McdTurns.h. A path that fails releases set B's lists (the image list with
// the images it counts) and leaves their pointers NULL; the one exception
// is a copy-then-turn path whose copy fails, which leaves its new lists
// with the documents finished so far (McdFixedTurns.h).
#pragma once

#include "multicrop/outputs/McdOutputContext.h"

// Runs the path of option with the count in *outNumber.
McdPathEnd mcdRunOutputPath(McdOutputContext& c, int32_t option);

// The messages of a page copy's four allocations: image list, width list,
// height list, the image.
struct McdCopyMessages {
    const char* list;
    const char* width;
    const char* height;
    const char* image;
};

// Sets the count to 1 and puts a copy of the page in entry 0 (one-entry
// lists where the pointers are NULL), dumped as output 0. 0, or 2 with the
// failed allocation's message in *failed.
int32_t mcdCopyPageOut(McdOutputContext& c, const McdCopyMessages& m, const char** failed);

// Whether a whole-page straightening by this angle keeps the page as it is
// (exactly 0, -0.0, or not a number).
bool mcdKeepsPageUnturned(double angle);

// The page handed back unchanged in place of a straightening: one output,
// set A left alone, no common end.
McdPathEnd mcdPageAtAngleZero(McdOutputContext& c);

// The whole page straightened by document 0's angle onto the canvas that
// holds the turned page, the rest in the fill: the canvas's width and height
// are stored first, then it is allocated and drawn. NULL when it cannot be
// allocated.
uint8_t* mcdStraightenedPage(McdOutputContext& c, uint32_t* width, uint32_t* height);
