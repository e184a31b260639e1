// Helpers for tests that run against the real /tmp/DrvLog inside the
// namespace runner (run-with-drvlog.sh): the guard that keeps them off the
// host's folder, a clean trusted folder, whole-file helpers and the
// messages a piece of driver code logs.
#pragma once

#include "support/DebugLog.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

// The messages of a log's text, in order. "pid-tid:time : " comes first
// and the message is the rest; withoutIndent also drops the blanks that
// nest a worker thread's lines.
inline std::vector<std::string> Messages(const std::string &log, bool withoutIndent = false)
{
    std::vector<std::string> messages;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t at = line.find(" : ");
        if (at == std::string::npos)
            continue;
        const size_t text = withoutIndent ? line.find_first_not_of(' ', at + 3) : at + 3;
        messages.push_back(text == std::string::npos ? std::string() : line.substr(text));
    }
    return messages;
}

// Starts the log from a fresh configuration at the given level, runs the
// body, stops the log and returns the messages written (prefixes removed).
template <typename Body>
std::vector<std::string> LoggedMessages(int level, Body body)
{
    EXPECT_TRUE(ResetDrvLog());
    EXPECT_TRUE(Spit(kDrvLog + "/Debug.conf", "DebugLevel " + std::to_string(level) + "\nBufferedLog 0\n"));
    InitializeDbg();
    body();
    TerminateDbg();
    return Messages(Slurp(kDrvLog + "/KWDrv.txt"));
}

} // namespace drvlogtest
