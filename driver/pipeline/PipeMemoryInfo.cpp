// Reading the machine's free memory for the pipes' choice between a memory
// ring and a temporary file.
#include "pipeline/PipeMemoryInfo.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kDefaultMemInfo = "/proc/meminfo";
std::atomic<const char*> gMemInfoPath{nullptr};

// The value of a "Key:   123 kB" line, when the line has that key.
bool ValueOf(const char* line, const char* key, int64_t& value)
{
    const size_t n = std::strlen(key);
    if (std::strncmp(line, key, n) != 0)
        return false;
    long long v = 0;
    if (std::sscanf(line + n, " %lld", &v) != 1 || v < 0)
        return false;
    value = v;
    return true;
}

}  // namespace

int64_t ReadPipeFreeMemoryKb(const char* path)
{
    FILE* f = std::fopen(path, "re");
    if (f == nullptr)
        return -1;
    bool haveFree = false;
    int64_t memFree = 0, buffers = 0, cached = 0;
    char line[256];
    while (std::fgets(line, sizeof(line), f) != nullptr) {
        haveFree = ValueOf(line, "MemFree:", memFree) || haveFree;
        ValueOf(line, "Buffers:", buffers);
        ValueOf(line, "Cached:", cached);
    }
    std::fclose(f);
    return haveFree ? memFree + buffers + cached : -1;
}

const char* PipeMemInfoPath()
{
    const char* p = gMemInfoPath.load();
    return p != nullptr ? p : kDefaultMemInfo;
}

void SetPipeMemInfoPath(const char* path)
{
    gMemInfoPath.store(path);
}
