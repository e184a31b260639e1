// JPEG streams the scanner has already made, kept by what determines them
// (the page's source, its geometry, the lines cut out, the tables and the
// sampling), so a page seen again is served without drawing and encoding
// it anew. Switched on by the profile's page-cache key: benchmarks then
// measure the host's work alone. Host images are never kept (each is new).
// Used under the scanner's lock, like the rest of the scanner.
#pragma once

#include "Bytes.h"

#include <map>
#include <string>

namespace vscan {

class PageCache {
public:
    // True with the stream copied to out when key was stored before.
    bool Find(const std::string& key, Bytes& out) const;
    void Store(const std::string& key, const Bytes& stream);

private:
    std::map<std::string, Bytes> streams_;
};

}  // namespace vscan
