/* The host's sys/stat.h plus the Windows C runtime's _stat on Windows paths. */
#ifndef _W32_SYS_STAT_H
#define _W32_SYS_STAT_H
#include_next <sys/stat.h>
#include <time.h>
#include "../w32_base.h"

#define _S_IFMT 0xF000
#define _S_IFDIR 0x4000
#define _S_IFCHR 0x2000
#define _S_IFREG 0x8000
#define _S_IREAD 0x0100
#define _S_IWRITE 0x0080
#define _S_IEXEC 0x0040

/* The Windows C runtime's file status.  The host's headers define st_atime and friends as
   st_atim.tv_sec, so the times are kept in members of that shape. */
struct _w32_stat_time { time_t tv_sec; };
struct _stat {
  uint32_t st_dev;
  uint16_t st_ino;
  uint16_t st_mode;
  int16_t st_nlink;
  int16_t st_uid;
  int16_t st_gid;
  uint32_t st_rdev;
  int32_t st_size;
  struct _w32_stat_time st_atim;
  struct _w32_stat_time st_mtim;
  struct _w32_stat_time st_ctim;
};

W32API_FN int _stat(const char *path, struct _stat *buffer);
W32API_FN int _fstat(int fd, struct _stat *buffer);

#endif
