// ZTintCoupleList - IntCoupleLink lists built from point arrays.
//
//   ZTConvertIntCoupleArrayToIntCoupleLinkList   one node per (x, y) pair
//   ZTReleaseIntCoupleLinkList                   frees every node
//
// Each node is its own AllocateMemory block, untracked: the list belongs to
// the caller until it hands it to ZTReleaseIntCoupleLinkList.
#pragma once

#include "lumenforge.h"

#include <cstdint>

extern "C" {

// Nodes in array order from nCount x, y pairs. NULL for a count of 0 or
// less, a NULL array, or when a node cannot be allocated (the nodes made
// so far are released first).
LF_API IntCoupleLink* ZTConvertIntCoupleArrayToIntCoupleLinkList(const int32_t* pPoints,
                                                                 int nCount);
// Frees the list *ppFirst and sets *ppFirst to NULL; returns NULL.
LF_API IntCoupleLink* ZTReleaseIntCoupleLinkList(IntCoupleLink** ppFirst);

}  // extern "C"
