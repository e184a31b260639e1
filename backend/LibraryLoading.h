// Shared steps of loading the driver and image libraries: the file name,
// the search folders, binding a table of names, unloading.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>

// One name to bind and the pointer variable it goes into.
struct BoundName {
    const char *name;
    void *slot; // address of a function (or data) pointer variable
};

template <typename T>
void *BindingSlot(T *&pointer)
{
    static_assert(sizeof(T *) == sizeof(void *), "pointers are bound through their bytes");
    return &pointer;
}

// dlsym without a stale error.
void *LookUp(void *handle, const char *name);

template <size_t N>
void BindAll(void *handle, const BoundName (&names)[N])
{
    for (const BoundName &bound : names) {
        void *address = LookUp(handle, bound.name);
        std::memcpy(bound.slot, &address, sizeof address);
    }
}

template <size_t N>
void UnbindAll(const BoundName (&names)[N])
{
    void *none = nullptr;
    for (const BoundName &bound : names)
        std::memcpy(bound.slot, &none, sizeof none);
}

// "<token>.so" within the 128-byte name buffer; false when it does not fit.
bool FormatLibraryFileName(const char *token, std::string *fileName);

// dlopen of the first library folder holding fileName (lazy binding); logs
// "<label> Path = <last path tried>". NULL when none opens, with a level-1
// line naming the file, every folder tried in order and the loader's error.
void *OpenFromLibraryFolders(const std::string &fileName, const char *label);

// Closes *handle when one is held, logging "dlclose(<handleName><%p>),
// status = ...". True when no library is held afterwards.
bool CloseLibrary(void **handle, const char *handleName);
