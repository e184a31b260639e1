/*
 * Both functions route through one file-local LFVectorChoice, so switching affects every later
 * query.
 */
#include "jpeg/JpgVectorChoice.h"

#include "frame/VectorChoice.h"

namespace {

LFVectorChoice g_vectors;

}  // namespace

bool jpgVectorPathsOn()
{
    return g_vectors.On();
}

void jpgAllowVectorPaths(bool allow)
{
    g_vectors.Allow(allow);
}
