/*
 * Holds one process-wide LFVectorChoice that both calls read and set.
 */
#include "crop/strip/CdcVectorChoice.h"

#include "frame/VectorChoice.h"

namespace {

LFVectorChoice g_vectors;

}  // namespace

bool cdcVectorPathsOn()
{
    return g_vectors.On();
}

void cdcAllowVectorPaths(bool allow)
{
    g_vectors.Allow(allow);
}
