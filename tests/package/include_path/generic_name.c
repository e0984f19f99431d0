/* Must not compile against the installed package: its headers are reached only as
 * <epd2in13/NAME.h>, so a generic name like this one stays free for the user's own files. */
#include <fonts.h>

int main(void)
{
    return 0;
}
