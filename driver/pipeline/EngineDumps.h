// Small helpers for the engine's debug files in the log folder.
#pragma once

#include "support/DebugLog.h"

#include <cstdint>

// Writes a debug file anew: the old file of that name is deleted first.
inline bool ReplaceDebugRawFile(const char* name, const void* data, uint32_t length)
{
    DeleteDebugRawFile(name);
    return AppendDebugRawFile(name, data, length);
}
