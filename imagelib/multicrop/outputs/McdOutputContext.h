// McdOutputContext - what every output path of the multi-document crop
// shares, so that a path can run on region lists made by hand: the page,
// the fills, the region lists and output set B (the context), how a path
// ends, counted allocation, the release of set B and the size log.
//
// Lists and images are zero-filled AllocateMemory blocks that belong to the
// caller afterwards. A list the caller passes is used as it is: it must
// hold at least count entries. The functions are defined with the paths in
// McdOutputs.cpp.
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

// The label of output i in the size log: "out<i + 1>.raw".
void mcdOutputLabel(char* text, size_t size, int32_t i);
