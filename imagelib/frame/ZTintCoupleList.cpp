// ZTintCoupleList - building and releasing IntCoupleLink lists.
#include "frame/ZTintCoupleList.h"

extern "C" {

IntCoupleLink* ZTConvertIntCoupleArrayToIntCoupleLinkList(const int32_t* pPoints, int nCount)
{
    // A NULL array or a count of 0 or less returns NULL before anything is allocated.
    if (pPoints == nullptr || nCount <= 0)
        return nullptr;
    IntCoupleLink* pFirst = nullptr;
    // ppTail points at the link the next node fills. It starts at pFirst itself, then moves to
    // each new node's next, so nodes keep array order without walking the list.
    IntCoupleLink** ppTail = &pFirst;
    for (int i = 0; i < nCount; ++i) {
        auto* pNode = static_cast<IntCoupleLink*>(
            AllocateMemory(nullptr, sizeof(IntCoupleLink), LF_ALLOC_ZEROFILL));
        // The release frees the nodes made so far, clears pFirst and returns NULL, which this
        // function then returns.
        if (pNode == nullptr)
            return ZTReleaseIntCoupleLinkList(&pFirst);
        // Pair i sits at 2i and 2i + 1. The int64_t widening keeps 2i from overflowing int.
        pNode->x = pPoints[2 * int64_t{i}];
        pNode->y = pPoints[2 * int64_t{i} + 1];
        *ppTail = pNode;
        ppTail = &pNode->next;
    }
    return pFirst;
}

IntCoupleLink* ZTReleaseIntCoupleLinkList(IntCoupleLink** ppFirst)
{
    if (ppFirst == nullptr)
        return nullptr;
    IntCoupleLink* pNode = *ppFirst;
    while (pNode != nullptr) {
        IntCoupleLink* pNext = pNode->next;
        FreeMemory(pNode);
        pNode = pNext;
    }
    *ppFirst = nullptr;
    return nullptr;
}

}  // extern "C"
