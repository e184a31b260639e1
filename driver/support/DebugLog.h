// The driver's levelled debug log and raw dumps.
//
// Configured once per process from /tmp/DrvLog/Debug.conf (keys DebugLevel,
// SavePath, BufferedLog). Level 0, the default, writes nothing; messages use
// levels 1 (entry, exit, errors) and 2 (details); raw stage dumps appear
// above level 2. Lines go to KWDrv.txt in the SavePath folder, prefixed
// with the process and thread id, the processor time and an indentation per
// registered worker thread, and end in CR LF; each line is cut to 255
// bytes. Unless BufferedLog is 0 they pass through a 512 KiB ring that a
// writer thread drains.
//
// The folder, Debug.conf and the SavePath folder are honoured only when
// trusted (support/TrustedPath.h); otherwise nothing is written.
#pragma once

#include "kwdriver.h"

#include <cstdint>

class CDbgPrint;

extern "C" {
KW_API extern uint32_t gdwDebugLevel;    // configured level; 0 writes nothing
KW_API extern char szSavePath[256];      // folder of the log and dumps, ends in "/"
KW_API extern char szLogFile[256];       // szSavePath + "KWDrv.txt"
KW_API extern bool blDebugInitialized;
KW_API extern CDbgPrint *pDbg;           // the one logger, or none
}

// Reads the configuration and starts the logger, once per process until
// TerminateDbg. The argument is ignored.
void InitializeDbg(void *unused = nullptr);
// Stops the logger (writing out what the ring still holds).
void TerminateDbg(void);

// Logs one line at level. Returns 0 at once, before formatting anything,
// when the configured level is below level; else the line's length.
int DbgPrintf(uint32_t level, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Logs length bytes as hex, 16 a line ("%04x : " then "%02x " per byte).
void DbgDump(uint32_t level, const void *data, uint32_t length);
void DumpSystemEnvironmentToLog(void);

// Gives a worker thread its own indentation column (8 columns, column 0
// belongs to the thread that created the logger).
bool DbgNewThread(unsigned long threadId);
bool DbgDelThread(unsigned long threadId);

// Raw dumps in the SavePath folder. name is a plain file name; build it
// with the serial number passed through SanitizeFileNamePart and bounded
// formatting. A name with a '/' or a leading '.' is refused.
bool AppendDebugRawFile(const char *name, const void *data, uint32_t length);
bool DeleteDebugRawFile(const char *name);
