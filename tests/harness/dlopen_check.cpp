// dlopen_check <library>: loads the library with every symbol bound now,
// as a front-end would, and reports the loader's error when it cannot.
#include <dlfcn.h>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: dlopen_check <library>\n");
        return 2;
    }
    void *handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "dlopen failed: %s\n", dlerror());
        return 1;
    }
    if (dlclose(handle) != 0) {
        std::fprintf(stderr, "dlclose failed: %s\n", dlerror());
        return 1;
    }
    return 0;
}
