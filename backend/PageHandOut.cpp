// Handing the converted page out: sane_read, sane_cancel and the two
// entry points of non-blocking front-ends. A non-blocking read answers 0
// bytes until the page has been delivered; the select descriptor is the
// page-ready pipe (PageReadyPipe.h), offered only once the front-end has
// asked for non-blocking reads of the page, as SANE's conventions have it.
// The reads tell the pipe's pacer that the front-end takes data, so that
// one selecting on it while it cannot take data is not woken without end.
// Without that pipe (the legacy driver interface, or a pipe that could not
// be made) only blocking reads are offered, and a network daemon that puts
// a descriptor it was given into an fd_set is told so rather than handed
// -1.
#include "BackendDebug.h"
#include "HandleCall.h"
#include "JobLifecycle.h"
#include "PageAcquisition.h"
#include "PageReadyPipe.h"
#include "Status.h"
#include "ToneTables.h"
#include "mardosk_qtxseries.h"

namespace {

// Copies the next piece of the converted page: its length, with GOOD, or
// 0 with EOF once the page is read out.
SANE_Int HandOut(Kwellan_Scanner *s, SANE_Byte *data, SANE_Int max_length, SANE_Status *status)
{
    uint32_t size = static_cast<uint32_t>(max_length) < s->window_remain_size ? static_cast<uint32_t>(max_length)
                                                                              : s->window_remain_size;
    BUFFER &page = s->driver_buffer;
    if (size == 0) {
        page.pData = page.pBuffer;
        *status = SANE_STATUS_EOF;
        return 0;
    }
    CopyToned(s, data, page.pData, static_cast<uint64_t>(page.pData - s->out_tone.start), size);
    page.pData += size;
    s->window_remain_size -= size;
    *status = SANE_STATUS_GOOD;
    return static_cast<SANE_Int>(size);
}

}  // namespace

SANE_Status BackendRead(SANE_Handle handle, SANE_Byte *data, SANE_Int max_length, SANE_Int *length)
{
    HandleCall call;
    DBG(DBG_ENTRY, "=>sane_read()\n");
    bool closing = false;
    Kwellan_Scanner *s = HandleForCall(handle, &closing);
    SANE_Status status;
    SANE_Int n = 0;
    // Taken while the call holds the handle.
    uint32_t remain = 0;
    if (closing) {
        status = SANE_STATUS_CANCELLED;
    } else if (length == nullptr || s == nullptr || max_length < 0 || (data == nullptr && max_length > 0)) {
        status = SANE_STATUS_INVAL;
    } else {
        PageCallEntry entry(s);
        status = SANE_STATUS_GOOD;
        if (!entry.Entered() || !s->scanning)
            status = SANE_STATUS_CANCELLED;  // a cancel ended the page or is ending it
        else if (s->bPageArriving && s->bNonBlocking && s->bXferDone.load(std::memory_order_acquire) == 0 &&
                 !s->bDeviceStartFailed.load(std::memory_order_acquire))
            n = 0;  // not delivered yet: the select descriptor becomes readable when it is
        else if (s->bPageArriving)
            status = CompleteBegunPage(s);
        if (status == SANE_STATUS_GOOD && !s->bPageArriving)
            n = HandOut(s, data, max_length, &status);
        if (entry.Entered()) {
            if (status == SANE_STATUS_GOOD)
                NotePageRead(s);
            else
                SettlePageReady(s);
            remain = s->window_remain_size;
        }
    }
    if (length != nullptr)
        *length = n;
    DBG(DBG_ENTRY, "<=sane_read(), read size = %d, remain size = %u, status = %s\n", n, remain,
        get_error_string(status));
    return status;
}

void BackendCancel(SANE_Handle handle)
{
    // Often from a signal handler, which may have interrupted a page call
    // or the front-end's printing: only the request is raised (no log line,
    // no lock, nothing freed); the next page call ends the job.
    RequestCancel(handle);
}

// Non-blocking reads need the page-ready descriptor, which only the page
// callback of the KW interface feeds.
bool CanReadWithoutBlocking(const Kwellan_Scanner *s)
{
    return g_bNewKwApi && s->pipe >= 0;
}

SANE_Status BackendSetIoMode(SANE_Handle handle, SANE_Bool non_blocking)
{
    HandleCall call;
    DBG(DBG_ENTRY, "=>sane_set_io_mode(), non_blocking = %d\n", non_blocking);
    Kwellan_Scanner *s = HandleForCall(handle);
    SANE_Status status = SANE_STATUS_INVAL;
    if (s != nullptr && s->scanning) {
        status = SANE_STATUS_UNSUPPORTED;
        if (!non_blocking || CanReadWithoutBlocking(s)) {
            s->bNonBlocking = non_blocking != SANE_FALSE;
            if (s->bNonBlocking)
                PacePageReady(s);
            status = SANE_STATUS_GOOD;
        }
    }
    DBG(DBG_ENTRY, "<=sane_set_io_mode(), status = %s\n", get_error_string(status));
    return status;
}

SANE_Status BackendGetSelectFd(SANE_Handle handle, SANE_Int *fd)
{
    HandleCall call;
    DBG(DBG_ENTRY, "=>sane_get_select_fd()\n");
    Kwellan_Scanner *s = HandleForCall(handle);
    SANE_Status status = SANE_STATUS_INVAL;
    if (s != nullptr && fd != nullptr && s->scanning) {
        status = SANE_STATUS_UNSUPPORTED;
        if (s->bNonBlocking && CanReadWithoutBlocking(s)) {
            *fd = s->pipe;
            status = SANE_STATUS_GOOD;
        }
    }
    DBG(DBG_ENTRY, "<=sane_get_select_fd(), status = %s\n", get_error_string(status));
    return status;
}
