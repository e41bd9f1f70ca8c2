/* The Windows C runtime's folder functions, on Windows paths. */
#ifndef _W32_DIRECT_H
#define _W32_DIRECT_H

#include "w32_base.h"

W32API_FN int _mkdir(const char *path);
W32API_FN int _rmdir(const char *path);
/* The current directory as a Windows path; a null buffer is allocated (at least maxlen bytes). */
W32API_FN char *_getcwd(char *buffer, int maxlen);
W32API_FN int _chdir(const char *path);

#endif
