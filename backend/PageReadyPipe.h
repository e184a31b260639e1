// The descriptor sane_get_select_fd hands out: readable once the page in
// flight has been delivered (or has failed), so that a front-end in
// non-blocking mode (a network daemon, which meanwhile answers its client)
// selects on it instead of sitting in sane_read. The page callback raises
// it; the start of every page clears it. Its level is paced
// (ReadinessPacer.h) once the front-end asks for non-blocking reads.
#pragma once

#include "mardosk_qtxseries.h"

// Opens the pipe and its pacer on the first page of the handle: true when
// both are there.
bool OpenPageReadyPipe(Kwellan_Scanner* s);

// Empties the pipe before a page starts; the page is not paced until
// PacePageReady.
void ClearPageReady(Kwellan_Scanner* s);

// Marks the delivery; called on the driver's threads.
void SignalPageReady(Kwellan_Scanner* s);

// Async-signal-safe: a cancel was requested, the descriptor becomes
// readable so that a front-end selecting on it reads the cancel. It writes
// to the pipe without the pacer's lock; the next page's start empties it.
void WakePageReadyForCancel(Kwellan_Scanner* s);

// The front-end reads the page without blocking: its level is paced.
void PacePageReady(Kwellan_Scanner* s);

// A sane_read that leaves the page going on, and one that ends it (EOF, a
// failure, a cancel) or a sane_cancel: see ReadinessPacer::NoteRead and
// ReadinessPacer::Settle.
void NotePageRead(Kwellan_Scanner* s);
void SettlePageReady(Kwellan_Scanner* s);

// Stops the pacer and closes both ends.
void ClosePageReadyPipe(Kwellan_Scanner* s);
