// McdOutputs - the output paths of the multi-document crop's entry and the
// context they share, so that a path can run on region lists made by hand.
//
//   McdOutputContext      the page, the fills, the region lists, output set B
//   mcdRunOutputPath      one option's path (the dispatch)
//   mcdCopyPageOut        the page itself as the only output
//   mcdCountAlloc         an allocation added to the running byte count
//
// Lists and images are zero-filled AllocateMemory blocks that belong to the
// caller afterwards. A list the caller passes is used as it is: it must
// hold at least count entries. A path that fails releases set B's lists (the
// image list with the images it counts) and leaves their pointers NULL; the
// one exception is a copy-then-turn path whose copy fails, which leaves its
// new lists with the documents finished so far (McdFixedTurns.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "lumenforge.h"

struct McdOutputContext {
    const uint8_t* src = nullptr;
    int32_t xsize = 0;
    int32_t ysize = 0;
    int32_t channels = 1;
    int32_t mode = 2;  // the dump kind: 2 grey, 4 colour
    uint16_t resolutionX = 100;
    uint8_t backR = 0, backG = 0, backB = 0, backGrey = 0;

    // Region lists, entry i for document i.
    const int32_t* min_x = nullptr;
    const int32_t* max_x = nullptr;
    const int32_t* min_y = nullptr;
    const int32_t* max_y = nullptr;
    const int32_t* str_x = nullptr;
    const int32_t* str_y = nullptr;
    const int32_t* end_x = nullptr;
    const int32_t* end_y = nullptr;
    const double* angle = nullptr;

    // Output set B and the count.
    uint8_t*** outImage = nullptr;
    uint32_t** outWidth = nullptr;
    uint32_t** outHeight = nullptr;
    int32_t* outNumber = nullptr;

    uint32_t memorySize = 0;
    uint32_t maxMemorySize = 0;

    // The orientation hook the caller found bound (the interface hands in
    // the library's DetectAngle); nullptr: no orientation detector.
    LF_DETECT_ANGLE_FUNC detectAngle = nullptr;
};

// How a path ended: its result (0 success, 1 option value error, 2 no
// memory), whether the entry's common end follows (storing set A), and the
// message the entry logs when it does not.
struct McdPathEnd {
    int32_t result = 0;
    bool commonEnd = false;
    const char* message = nullptr;
};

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

// A zero-filled block of bytes added to the running count and its peak;
// NULL when it cannot be had (also past the allocator's 32-bit size).
void* mcdCountAlloc(McdOutputContext& c, uint64_t bytes);

// A zero-filled list of entries elements of elementSize bytes; the running
// count takes 4 bytes an entry whatever the element.
void* mcdCountList(McdOutputContext& c, int32_t entries, size_t elementSize);

// Releases set B's three lists, the image list with its first entries
// images, and leaves the pointers NULL.
void mcdReleaseOutputs(McdOutputContext& c, int32_t entries);

// The size log of output i.
void mcdLogSize(int line, int32_t i, uint32_t w, uint32_t h);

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

// The label of output i in the size log: "out<i + 1>.raw".
void mcdOutputLabel(char* text, size_t size, int32_t i);

// The turns an output can be given.
enum class McdTurn { None, QuarterCounterClockwise, QuarterClockwise, Half };

// The turn a detector code in 1/128 degree selects: 11520 (and the 127
// codes above it) a quarter counter-clockwise, 34560 a quarter clockwise,
// 23040 a half turn, anything else none.
McdTurn mcdTurnOfCode(int32_t code);

// Copies the W x H image s (n bytes a pixel) turned into t, of the same
// byte size, and stores t's width and height.
void mcdTurnCopy(const uint8_t* s, int32_t W, int32_t H, int32_t n, McdTurn turn, uint8_t* t,
                 uint32_t* width, uint32_t* height);

// Asks the context's orientation hook for the turn of one w x h image of the page's
// kind: *slot becomes its answer (1/128 degree; with angleType 0 one of the
// codes 0, 11520, 23040, 34560), or stays 0 when the hook is not bound or
// writes nothing. Its result is not read.
void mcdDetectTurn(const McdOutputContext& c, uint8_t* image, int32_t w, int32_t h,
                   int32_t angleType, int32_t* slot);
