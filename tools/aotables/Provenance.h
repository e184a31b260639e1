// Provenance - what a generated table names of its inputs: file digests
// and the installed version of the Debian package a font comes from.
//
//   aot::InstalledVersion   a package's version in the dpkg status file
//   aot::BaseName           a path's last part
#pragma once

#include <string>

namespace aot {

// The version of the installed package, from the dpkg status file; "not
// installed" when it holds no installed stanza of that name.
std::string InstalledVersion(const std::string& package,
                             const std::string& statusFile = "/var/lib/dpkg/status");

std::string BaseName(const std::string& path);

}  // namespace aot
