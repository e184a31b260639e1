#include "PageReadyPipe.h"

#include "BackendDebug.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <new>
#include <unistd.h>

namespace {

void CloseEnds(Kwellan_Scanner* s)
{
    if (s->pipe >= 0)
        close(s->pipe);
    s->pipe = -1;
    const int writeEnd = s->pipeWrite.exchange(-1);
    if (writeEnd >= 0)
        close(writeEnd);
}

// Without a pacer there is no pipe either.
void OnPacer(Kwellan_Scanner* s, void (ReadinessPacer::*call)())
{
    if (s->readyPacer != nullptr)
        (s->readyPacer.get()->*call)();
}

}  // namespace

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
    s->pipeWrite.store(ends[1]);
    s->readyPacer.reset(new (std::nothrow)
                            ReadinessPacer(s->pipe, ends[1], s->bCancelRequested));
    if (s->readyPacer == nullptr) {
        DBG(1, "the page-ready pipe's pacer cannot be made\n");
        CloseEnds(s);
        return false;
    }
    return true;
}

void ClearPageReady(Kwellan_Scanner* s)
{
    OnPacer(s, &ReadinessPacer::Clear);
}

void SignalPageReady(Kwellan_Scanner* s)
{
    OnPacer(s, &ReadinessPacer::Raise);
}

void WakePageReadyForCancel(Kwellan_Scanner* s)
{
    const int writeEnd = s->pipeWrite.load();
    if (writeEnd < 0)
        return;
    // The interrupted code may look at errno after the handler.
    const int savedErrno = errno;
    const char byte = 1;
    // Non-blocking: a full pipe is readable already.
    if (write(writeEnd, &byte, 1) < 0) {
    }
    errno = savedErrno;
}

void PacePageReady(Kwellan_Scanner* s)
{
    // Without its thread the level is only not paced: a front-end that
    // selects while it cannot take data then finds it readable throughout.
    if (s->readyPacer != nullptr && !s->readyPacer->Pace())
        DBG(1, "the page-ready pipe cannot be paced: no thread\n");
}

void NotePageRead(Kwellan_Scanner* s)
{
    OnPacer(s, &ReadinessPacer::NoteRead);
}

void SettlePageReady(Kwellan_Scanner* s)
{
    OnPacer(s, &ReadinessPacer::Settle);
}

void ClosePageReadyPipe(Kwellan_Scanner* s)
{
    s->readyPacer.reset();
    CloseEnds(s);
}
