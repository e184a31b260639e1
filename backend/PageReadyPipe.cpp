#include "PageReadyPipe.h"

#include "BackendDebug.h"

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <fcntl.h>
#include <unistd.h>

bool OpenPageReadyPipe(Kwellan_Scanner* s)
{
    if (s->pipe >= 0)
        return true;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        DBG(1, "the page-ready pipe cannot be made: %s\n", std::strerror(errno));
        return false;
    }
    s->pipe = ends[0];
    s->pipeWrite = ends[1];
    return true;
}

void ClearPageReady(Kwellan_Scanner* s)
{
    if (s->pipe < 0)
        return;
    char bytes[64];
    while (read(s->pipe, bytes, sizeof bytes) > 0) {
    }
}

void SignalPageReady(Kwellan_Scanner* s)
{
    if (s->pipeWrite < 0)
        return;
    const char byte = 1;
    // A full pipe is readable already.
    ssize_t written = write(s->pipeWrite, &byte, 1);
    (void)written;
}

void ClosePageReadyPipe(Kwellan_Scanner* s)
{
    for (int* end : {&s->pipe, &s->pipeWrite}) {
        if (*end >= 0)
            close(*end);
        *end = -1;
    }
}
