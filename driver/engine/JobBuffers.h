// JobBuffers.h - the second half of a job start: memory budget, read sizes,
// job buffers, pipe graph, read-out reset and the worker threads.
//
//   BuildJobBuffers    budget, sizes, buffers, pipes, read-out reset
//   CreateJobThreads   image-process, de-IR, de-duplex, then I/O thread
//
// Both run on the application's thread inside the job start, after the
// request-derived job fields and the stage chains are set. Whatever they
// allocate stays in the item until the job end frees it, also when they
// fail.
#pragma once

struct CScannerManagerScannerItem;

// False with lStatus -2005 for a job whose sizes cannot be built (an
// interleaved job without block size, a read unit that does not fit 32
// bits, a pipe-graph selector outside the table). Throws std::bad_alloc for
// a failed allocation and for a page above the size limit.
bool BuildJobBuffers(CScannerManagerScannerItem *pItem);

// False with lStatus -2023 when a thread cannot be created; the threads
// created before it keep running until the job end joins them.
bool CreateJobThreads(CScannerManagerScannerItem *pItem);
