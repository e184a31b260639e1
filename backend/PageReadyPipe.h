// The descriptor sane_get_select_fd hands out: readable once the page in
// flight has been delivered, so that a front-end in non-blocking mode (a
// network daemon, which meanwhile answers its client) selects on it
// instead of sitting in sane_read. The page callback writes one byte; the
// start of every page drains it.
#pragma once

#include "mardosk_qtxseries.h"

// Opens the pipe on the first page of the handle: true when it is open.
bool OpenPageReadyPipe(Kwellan_Scanner* s);

// Empties the pipe before a page starts.
void ClearPageReady(Kwellan_Scanner* s);

// Marks the delivery; async-signal-safe, called on the driver's thread.
void SignalPageReady(Kwellan_Scanner* s);

// Closes both ends.
void ClosePageReadyPipe(Kwellan_Scanner* s);
