// AOTableAllocate - the C-heap allocation of the engine's tables.
#include "orientation/records/AOTableAllocate.h"

#include "frame/Public.h"

AOTableAllocateFunc g_aoTableAllocate = AllocateMemoryInternal;
