/*
 * Prints the failed fuzz check's file, line and condition to stderr, then aborts.
 */
#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

namespace qtxfuzz {

void Fail(const char* file, int line, const char* what)
{
    std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", file, line, what);
    std::abort();
}

}  // namespace qtxfuzz
