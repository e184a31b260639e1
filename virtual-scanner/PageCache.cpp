/*
 * Keeps streams in a map by key; Find copies a hit to out, and Store replaces an earlier stream.
 */
#include "PageCache.h"

namespace vscan {

bool PageCache::Find(const std::string& key, Bytes& out) const
{
    const auto it = streams_.find(key);
    if (it == streams_.end())
        return false;
    out = it->second;
    return true;
}

void PageCache::Store(const std::string& key, const Bytes& stream)
{
    streams_[key] = stream;
}

}  // namespace vscan
