// Free-memory figure the pipes size themselves by, from /proc/meminfo.
#pragma once

#include <cstdint>

// MemFree + Buffers + Cached of a meminfo file, in kB, taken by key (the
// kernel's line order varies). -1 when the file cannot be read or has no
// MemFree line; a missing Buffers or Cached line counts as 0.
int64_t ReadPipeFreeMemoryKb(const char* path);

// The file the pipes read: /proc/meminfo unless a test named another one
// (nullptr restores the default). The caller keeps the text alive.
const char* PipeMemInfoPath();
void SetPipeMemInfoPath(const char* path);
