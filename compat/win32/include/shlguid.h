/* Class identifiers of the shell. */
#ifndef _SHLGUID_H_
#define _SHLGUID_H_

#include "unknwn.h"

#ifdef __cplusplus
W32_IID(CLSID_ShellLink); /* {00021401-0000-0000-C000-000000000046} */
#endif

#endif
