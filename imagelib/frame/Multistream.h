// Multistream - the process-wide list of output streams.
//
//   StreamLink, OutNumber     the list's head and the streams not yet handed out
//   LFFreeStreamList()        releases every node and its image (shut-down)
//   LFRemoveStream(node)      unlinks one node and releases it with its image
//
// Nodes come from the C heap (zero-filled), their images from
// AllocateMemory. The list is one thread's at a time.
#pragma once

#include "lumenforge.h"

#include <cstdint>

struct StreamNode {
    void* data;      // bytesPerLine x height bytes, AllocateMemory
    uint32_t width;  // gray: Pixel; black-and-white: bytesPerLine x 8
    uint32_t height;
    uint32_t bytesPerLine;
    uint8_t mode;  // 1 black-and-white, 2 gray; 0 when no stream was made
    StreamNode* next;
    StreamNode* prev;
};

extern "C" {

LF_API extern StreamNode* StreamLink;
LF_API extern int32_t OutNumber;

}  // extern "C"

// Frees every node and its image and leaves StreamLink NULL; OutNumber
// keeps its value.
void LFFreeStreamList();

// Unlinks pNode from the list (its neighbours are joined, StreamLink moves
// on when pNode was the first) and releases its image and the node.
void LFRemoveStream(StreamNode* pNode);
