/* The end of a program's run: what it printed must have reached its standard output. A
 * program whose output was lost (a full disk, /dev/full, a file system gone read-only)
 * says so on standard error and exits 1, instead of reporting success. */
#ifndef EPD_STANDARD_OUTPUT_H
#define EPD_STANDARD_OUTPUT_H

#include <errno.h>
#include <stdio.h>
#include <string.h>

/* status, or 1 in place of 0 when standard output could not be written or flushed. */
static inline int finish_standard_output(const char *program, int status)
{
    errno = 0;
    const int flush_failed = fflush(stdout) != 0;
    const int saved = errno;
    if (!flush_failed && !ferror(stdout)) {
        return status;
    }
    if (flush_failed && saved != 0) {
        fprintf(stderr, "%s: cannot write standard output: %s\n", program, strerror(saved));
    } else {
        fprintf(stderr, "%s: cannot write standard output: a write failed\n", program);
    }
    return status == 0 ? 1 : status;
}

#endif
