// Provenance - the status file is a list of stanzas separated by blank
// lines, each "Field: value" lines; a package is installed when its
// Status line ends in "installed" (not "config-files" or "half-installed").
#include "Provenance.h"

#include <fstream>

namespace aot {

std::string InstalledVersion(const std::string& package, const std::string& statusFile)
{
    std::ifstream in(statusFile);
    std::string name, status, version;
    const auto matches = [&] {
        return name == package && status.size() >= 10 &&
               status.compare(status.size() - 10, 10, " installed") == 0;
    };
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) {
            if (matches())
                return version;
            name.clear();
            status.clear();
            version.clear();
        } else if (line.compare(0, 9, "Package: ") == 0) {
            name = line.substr(9);
        } else if (line.compare(0, 8, "Status: ") == 0) {
            status = line.substr(7);
        } else if (line.compare(0, 9, "Version: ") == 0) {
            version = line.substr(9);
        }
    }
    return matches() ? version : "not installed";
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace aot
