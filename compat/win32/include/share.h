/*
 * Sharing flags for _fsopen: what other openers of the file are refused.
 */
#ifndef _W32_SHARE_H
#define _W32_SHARE_H
#define _SH_DENYRW 0x10
#define _SH_DENYWR 0x20
#define _SH_DENYRD 0x30
#define _SH_DENYNO 0x40
#endif
