// Multistream - the output stream list and its release.
#include "frame/Multistream.h"

#include "frame/Public.h"

#include <cstdlib>

extern "C" {

StreamNode* StreamLink = nullptr;
int32_t OutNumber = 0;

}  // extern "C"

void LFFreeStreamList()
{
    StreamNode* pNode = StreamLink;
    StreamLink = nullptr;
    while (pNode != nullptr) {
        StreamNode* pNext = pNode->next;
        FreeMemory(pNode->data);
        std::free(pNode);
        pNode = pNext;
    }
}
