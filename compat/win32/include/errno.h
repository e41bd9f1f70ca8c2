/* The host's errno.h with the Windows C runtime's number for ENOTEMPTY (41; the host's is 39),
   the one name of the C runtime's error table whose number differs, so that the numbers the
   layer's C runtime functions set compare equal to the names.  The layer's own sources see the
   host's numbers (they are built with W32_HOST_ERRNO). */
#ifndef _W32_ERRNO_H
#define _W32_ERRNO_H
#include_next <errno.h>
#ifndef W32_HOST_ERRNO
#undef ENOTEMPTY
#define ENOTEMPTY 41
#endif
#endif
