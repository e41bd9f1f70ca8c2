/* Globally unique identifiers. */
#ifndef GUID_DEFINED
#define GUID_DEFINED

#include "w32_base.h"

/* The fields take 4 + 2 + 2 + 8 bytes, 16 without padding. */
typedef struct _GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
} GUID;

typedef GUID IID, CLSID;
typedef GUID *LPGUID;
typedef const GUID *LPCGUID;
typedef IID *LPIID;
typedef CLSID *LPCLSID;
#ifdef __cplusplus
/* C++ callers pass the identifier itself, C callers its address. */
#define REFGUID const GUID &
#define REFIID const IID &
#define REFCLSID const IID &
#else
#define REFGUID const GUID *
#define REFIID const IID *
#define REFCLSID const IID *
#endif

#endif
