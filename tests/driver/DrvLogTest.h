// Helpers for tests that run against the real /tmp/DrvLog inside the
// namespace runner (run-with-drvlog.sh): the guard that keeps them off the
// host's folder, a clean trusted folder, and whole-file helpers.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace drvlogtest {

inline const std::string kDrvLog = "/tmp/DrvLog";

// True inside the runner: a test folder is bound over /tmp/DrvLog (another
// file system than /tmp) and we are root.
inline bool InPrivateDrvLog()
{
    struct stat tmp, drvlog;
    return stat("/tmp", &tmp) == 0 && stat(kDrvLog.c_str(), &drvlog) == 0 &&
           tmp.st_dev != drvlog.st_dev && geteuid() == 0;
}

inline std::string Slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool Spit(const std::string &path, const std::string &text, mode_t mode = 0644)
{
    unlink(path.c_str());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    if (fd < 0)
        return false;
    const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    fchmod(fd, mode);
    close(fd);
    return ok;
}

inline bool Exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

inline void RemoveTree(const std::string &path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        if (DIR *dir = opendir(path.c_str())) {
            while (dirent *e = readdir(dir)) {
                const std::string name = e->d_name;
                if (name != "." && name != "..")
                    RemoveTree(path + "/" + name);
            }
            closedir(dir);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

// Empties /tmp/DrvLog and makes it a trusted folder (root's, 0755).
inline bool ResetDrvLog()
{
    if (DIR *dir = opendir(kDrvLog.c_str())) {
        while (dirent *e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                RemoveTree(kDrvLog + "/" + name);
        }
        closedir(dir);
    }
    return chown(kDrvLog.c_str(), 0, 0) == 0 && chmod(kDrvLog.c_str(), 0755) == 0;
}

} // namespace drvlogtest
