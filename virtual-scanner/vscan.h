/* The virtual scanner's own interface for in-process tests: load or
 * replace the profile, stage faults, read the transcript of exchanges,
 * reset. It is exported by the stand-in libusb-0.1.so.4 next to the
 * libusb 0.1 functions; README.md describes the profile text. */
#ifndef QTX_VSCAN_H
#define QTX_VSCAN_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Profile. Each returns 0, or -1 with the reason in vscan_last_error().
 * Loading replaces the scanners, their paper and the staged faults; the
 * transcript is kept. */
int vscan_load_profile(const char *path);
int vscan_load_profile_text(const char *text);

/* Back to the start-up state: the profile named by QTX_VSCAN_PROFILE (or
 * the defaults), fresh scanners, no faults added since, empty transcript. */
void vscan_reset(void);

/* Stages one fault: the keys of a [fault] section, separated by ';' or
 * newlines, e.g. "command = READ; type = 0x8B; status = 1". */
int vscan_inject_fault(const char *rule);
void vscan_clear_faults(void);

/* Why the calling thread's last failed vscan_ call failed. */
const char *vscan_last_error(void);

/* One exchange: a command with its data and status phases. */
enum vscan_sense_kind { VSCAN_SENSE_NONE = 0, VSCAN_SENSE_PENDING = 1, VSCAN_SENSE_SERVED = 2 };

typedef struct vscan_exchange {
    double time;                  /* seconds since the transcript began */
    int scanner;                  /* position of the scanner in the profile */
    char device[40];              /* bus and device file, "001:005" */
    unsigned char command[12];
    unsigned int data_out_length; /* data-out bytes received */
    unsigned int data_out_hash;   /* FNV-1a (32 bits) of all of them */
    unsigned int data_in_length;  /* data-in bytes the scanner queued */
    unsigned int data_in_read;    /* of which the host read */
    int status_sent;              /* the scanner queued a status */
    unsigned char status[3];      /* control id (2 bytes), status */
    int status_read;              /* the host read it */
    int sense_kind;               /* enum vscan_sense_kind */
    unsigned char sense[44];      /* the block made pending or served */
    char note[256];               /* what the scanner did (cut to fit) */
} vscan_exchange;

size_t vscan_exchange_count(void);
/* 0, or -1 when index is out of range. */
int vscan_exchange_get(size_t index, vscan_exchange *out);
/* Copies up to size of the data-out bytes kept for an exchange (the first
 * 64 KiB); returns how many bytes are kept. */
size_t vscan_exchange_data_out(size_t index, void *buffer, size_t size);

/* Errors the scanner found in the host's behaviour ("infinite wait",
 * overlapping exchanges, ...). */
size_t vscan_error_count(void);
/* Copies error index as "<device> <text>"; -1 when out of range. */
int vscan_error_get(size_t index, char *buffer, size_t size);
/* 1 when an error contains text, else 0. */
int vscan_has_error(const char *text);

void vscan_transcript_clear(void);
/* Also appends the transcript to path (mode 0600); NULL or "" stops. */
int vscan_transcript_file(const char *path);

/* Sheets still in the feeder of the scanner at position scanner; -1 when
 * there is no such scanner. */
int vscan_sheets_left(int scanner);

/* The picture the scanner at position scanner sees on a side of a sheet
 * (sheet from 1, 0 the flatbed page; side 0 front, 1 rear) at width x
 * height pixels, channels 1 (grey) or 3 (RGB): pixels receives height rows
 * of width * channels bytes. 0, or -1 with vscan_last_error(). */
int vscan_render_page(int scanner, int sheet, int side, int width, int height, int channels,
                      unsigned char *pixels);

#ifdef __cplusplus
}
#endif

#endif /* QTX_VSCAN_H */
