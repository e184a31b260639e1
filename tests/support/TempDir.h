// Temporary folders and whole-file helpers for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qtxtest {

// A fresh folder under $TMPDIR (or /tmp), mode 0700, removed with its
// contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }
    // path() + "/" + name
    std::string file(const std::string &name) const;
    // Leaves the folder in place when the object goes (a dump to look at).
    void keep() { keep_ = true; }

private:
    std::string path_;
    bool keep_ = false;
};

std::vector<uint8_t> ReadFile(const std::string &path);
void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes);
void WriteFile(const std::string &path, const std::string &text);

}  // namespace qtxtest
