/* The C runtime's low-level file functions, on Windows paths, with the Windows C runtime's
   errno numbers (ENOTEMPTY is 41). */
#ifndef _W32_IO_H
#define _W32_IO_H

#include "w32_base.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <share.h>

/* pmode (_S_IREAD, _S_IWRITE) follows when oflag has _O_CREAT; a file created without _S_IWRITE
   is read-only.  _open shares like _sopen with _SH_DENYNO. */
W32API_FN int _open(const char *path, int oflag, ...);
W32API_FN int _sopen(const char *path, int oflag, int shflag, ...);
W32API_FN int _read(int fd, void *buffer, unsigned int count);
W32API_FN int _write(int fd, const void *buffer, unsigned int count);
W32API_FN int32_t _lseek(int fd, int32_t offset, int origin);
W32API_FN int64_t _lseeki64(int fd, int64_t offset, int origin);
W32API_FN int _close(int fd);
W32API_FN int _unlink(const char *path);
W32API_FN int _access(const char *path, int mode);
W32API_FN int _chsize(int fd, int32_t size);
W32API_FN int32_t _filelength(int fd);

#endif
