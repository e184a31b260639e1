/*
 * Makes a fresh directory from a `mkdtemp` template under `TMPDIR`, or `/tmp` when that is unset
 * or empty, and hands out paths inside it. The destructor removes the whole tree unless `keep()`
 * was called first. `ReadFile` and `WriteFile` move whole files as bytes and throw
 * `std::runtime_error` when a file cannot be opened or written.
 */
#include "TempDir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <ftw.h>
#include <unistd.h>

namespace qtxtest {

TempDir::TempDir()
{
    const char *base = std::getenv("TMPDIR");
    std::string templ = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/qtx-test-XXXXXX";
    // `mkdtemp` overwrites the trailing `XXXXXX` in place, so it needs a writable, NUL-terminated
    // copy of the template.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed for " + templ);
    path_ = buf.data();
}

// Called by `nftw` for each entry; a nonzero return from `remove` stops the walk.
static int RemoveEntry(const char *path, const struct stat *, int, struct FTW *)
{
    return ::remove(path);
}

TempDir::~TempDir()
{
    if (keep_)
        return;
    // `FTW_DEPTH` visits a directory's contents before the directory itself, so `remove` finds it
    // empty. `FTW_PHYS` removes symbolic links without following them. Failures are ignored here.
    nftw(path_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string TempDir::file(const std::string &name) const
{
    return path_ + "/" + name;
}

std::vector<uint8_t> ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    // An empty file gives an empty vector.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string &path, const std::vector<uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // This one check also catches a file that failed to open, because writing to an unopened
    // stream sets its failure state.
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

void WriteFile(const std::string &path, const std::string &text)
{
    WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace qtxtest
