/* Standard input, output and error held open before anything else is. A program started
 * with one of them closed (`prog >&-`, a careless parent) would otherwise give that number
 * to the next file it opens, a trace or a picture, and its own printed lines would land in
 * that file. Each closed one is opened on /dev/null instead: what the program prints there is
 * lost, as its starter asked, and its files stay its files. Usable from C and C++. */
#ifndef EPD_STANDARD_STREAMS_H
#define EPD_STANDARD_STREAMS_H

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

/* 0 when descriptors 0, 1 and 2 are all open (now); -1 when one was closed and /dev/null
 * cannot be opened in its place. Cheap enough to call at every start. */
static inline int epd_hold_standard_streams(void)
{
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        /* No O_CLOEXEC: a program the caller starts gets the same safe three. */
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened < 0) {
            return -1;
        }
        if (opened != fd) { /* another thread took the number first */
            close(opened);
            return -1;
        }
    }
    return 0;
}

#endif
