// Multistream - the output stream list and its release.
#include "frame/Multistream.h"

#include "frame/Public.h"

#include <cstdlib>

extern "C" {

// Holds the shared stream list and its count, and releases nodes. Each release frees the node's
// image with FreeMemory, then the node with std::free, so a node must come from the C heap.
StreamNode* StreamLink = nullptr;
int32_t OutNumber = 0;

}  // extern "C"

namespace {

void ReleaseNode(StreamNode* pNode)
{
    FreeMemory(pNode->data);
    std::free(pNode);
}

}  // namespace

void LFFreeStreamList()
{
    StreamNode* pNode = StreamLink;
    // The head is cleared before the walk, so StreamLink never points at a freed node.
    StreamLink = nullptr;
    while (pNode != nullptr) {
        StreamNode* pNext = pNode->next;
        ReleaseNode(pNode);
        pNode = pNext;
    }
}

void LFRemoveStream(StreamNode* pNode)
{
    if (pNode->prev != nullptr)
        pNode->prev->next = pNode->next;
    else
        StreamLink = pNode->next;
    if (pNode->next != nullptr)
        pNode->next->prev = pNode->prev;
    ReleaseNode(pNode);
}
