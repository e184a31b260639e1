/*
 * Forms library file names, opens a library from the configured folders with dlopen, and closes it
 * again, logging each step. OpenFromLibraryFolders tries ActiveBackendPaths().libraryFolders in
 * order and joins folder and file name with no separator between them, so each folder must already
 * end in one. The first folder that opens wins; the others are never tried.
 */
#include "LibraryLoading.h"

#include "BackendDebug.h"
#include "BackendPaths.h"
#include "Status.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>

namespace {
// The buffers the library names and paths are formed in.
const size_t kFileNameSize = 128;
const size_t kPathSize = 256;
}  // namespace

void *LookUp(void *handle, const char *name)
{
    // Clearing the error first means a later dlerror() reports this lookup, not an earlier one; a
    // NULL from dlsym alone cannot tell a missing name from one whose value is NULL.
    dlerror();
    return dlsym(handle, name);
}

bool FormatLibraryFileName(const char *token, std::string *fileName)
{
    char name[kFileNameSize];
    int length = std::snprintf(name, sizeof name, "%s.so", token);
    // snprintf answers the length it would have written: a 125-character token needs 128 bytes
    // plus the terminator, 128 equals sizeof name, and the name is refused rather than cut.
    if (length < 0 || static_cast<size_t>(length) >= sizeof name) {
        DBG(1, "library name for \"%.32s...\" too long\n", token);
        return false;
    }
    *fileName = name;
    return true;
}

void *OpenFromLibraryFolders(const std::string &fileName, const char *label)
{
    void *handle = nullptr;
    char path[kPathSize] = "";
    // The loader's answer for a file that is there (a broken build) says
    // more than "not found" from the other folders.
    std::string loaderError = "no library folder holds it";
    bool errorOfPresentFile = false;
    std::string foldersTried;
    for (const std::string &folder : ActiveBackendPaths().libraryFolders) {
        foldersTried += (foldersTried.empty() ? "" : ", ") + folder;
        int length = std::snprintf(path, sizeof path, "%s%s", folder.c_str(), fileName.c_str());
        if (length < 0 || static_cast<size_t>(length) >= sizeof path)
            continue;  // a cut path would name another file
        handle = dlopen(path, RTLD_LAZY | RTLD_LOCAL);
        if (handle != nullptr)
            break;
        const char* error = dlerror();
        DBG(DBG_DETAIL, "dlopen: %s\n", error != nullptr ? error : "");
        // The error text stays open to replacement until it comes from a file that exists; after
        // that it is kept, so a broken library in an early folder is not masked by "not found"
        // from later ones.
        bool present = access(path, F_OK) == 0;
        if (error != nullptr && !errorOfPresentFile) {
            loaderError = error;
            errorOfPresentFile = present;
        }
    }
    DBG(DBG_ENTRY, "%s Path = %s\n", label, path);
    if (handle == nullptr)
        DBG(1, "cannot load the library %s (looked in %s): %s\n", fileName.c_str(), foldersTried.c_str(),
            loaderError.c_str());
    return handle;
}

bool CloseLibrary(void **handle, const char *handleName)
{
    if (*handle == nullptr)
        return true;
    // On failure *handle stays set and the caller sees false; FreeLumenforge then keeps its
    // bindings into the library that is still loaded.
    if (dlclose(*handle) == 0) {
        DBG(DBG_ENTRY, "dlclose(%s<%p>), status = %s\n", handleName, *handle, get_error_string(SANE_STATUS_GOOD));
        *handle = nullptr;
        return true;
    }
    DBG(DBG_ENTRY, "dlclose(%s<%p>), status = %s\n", handleName, *handle,
        get_error_string(SANE_STATUS_IO_ERROR));
    return false;
}
