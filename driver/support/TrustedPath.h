// Trust checks for the debug folders and files.
//
// /tmp/DrvLog is a fixed folder that any local user can create, and its
// Debug.conf switches on logs and raw page dumps. A folder or file there is
// honoured only when it is what it claims to be (lstat: a real directory or
// regular file, no symlink), owned by the effective user or by root, and not
// writable by group or others. Debug files are opened without following a
// final symlink, close-on-exec, mode 0600.
#pragma once

#include <cstddef>
#include <cstdio>

// The folder at path is a trusted directory.
bool IsTrustedDirectory(const char *path);

// Opens a trusted regular file for reading, or returns nullptr.
FILE *OpenTrustedConfig(const char *path);

// Opens a debug output file: append (truncate = false) or write anew.
// Returns a file descriptor or -1.
int OpenDebugFile(const char *path, bool truncate);

// Writes all bytes to fd; false on a write error.
bool WriteAll(int fd, const void *data, size_t length);

// Copies a device-supplied text into a file-name part: [A-Za-z0-9._-] kept,
// anything else '_', no leading '.', at most 64 characters. out holds at
// least outSize bytes (the result is always terminated).
void SanitizeFileNamePart(const char *text, char *out, size_t outSize);
