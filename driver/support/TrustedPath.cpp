// Ownership and permission checks for the debug folders and files.
#include "support/TrustedPath.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Accepts a file or folder owned by the effective user or by root with no group or other write
// bit: mode 0755 passes, 0775 or 0757 fails.
bool IsTrustedOwnerAndMode(const struct stat &st)
{
    const uid_t euid = geteuid();
    if (st.st_uid != euid && st.st_uid != 0)
        return false;
    return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

constexpr size_t kMaxFileNamePart = 64;

} // namespace

bool IsTrustedDirectory(const char *path)
{
    struct stat st;
    // lstat reports a symlink itself, so a link to a directory fails the S_ISDIR test below.
    if (lstat(path, &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && IsTrustedOwnerAndMode(st);
}

FILE *OpenTrustedConfig(const char *path)
{
    // O_NONBLOCK keeps the open of a FIFO from hanging; the fstat test then refuses anything not
    // regular.
    const int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    // Checked on the open file, so the file cannot be swapped after the test.
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !IsTrustedOwnerAndMode(st)) {
        close(fd);
        return nullptr;
    }
    // On success the FILE owns fd and fclose closes it; only a failed fdopen needs the close here.
    FILE *file = fdopen(fd, "r");
    if (!file)
        close(fd);
    return file;
}

int OpenDebugFile(const char *path, bool truncate)
{
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (truncate ? O_TRUNC : O_APPEND);
    return open(path, flags, 0600);
}

bool WriteAll(int fd, const void *data, size_t length)
{
    const char *p = static_cast<const char *>(data);
    while (length > 0) {
        // A partial write advances p and retries the rest; EINTR retries without advancing.
        const ssize_t n = write(fd, p, length);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

void SanitizeFileNamePart(const char *text, char *out, size_t outSize)
{
    if (outSize == 0)
        return;
    // At most min(outSize - 1, 64) characters: outSize 10 keeps 9, outSize 200 keeps 64.
    size_t limit = outSize - 1;
    if (limit > kMaxFileNamePart)
        limit = kMaxFileNamePart;
    size_t n = 0;
    for (; text && text[n] != '\0' && n < limit; ++n) {
        const unsigned char c = static_cast<unsigned char>(text[n]);
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        out[n] = keep ? static_cast<char>(c) : '_';
    }
    out[n] = '\0';
    // ".." becomes "_.", so the part is never hidden or a parent reference.
    if (out[0] == '.')
        out[0] = '_';
}
