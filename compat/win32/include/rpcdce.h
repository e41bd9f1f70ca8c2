/* Universally unique identifiers of the RPC run time.  UuidCreate makes random (version 4)
   identifiers; the text form is lower case without braces. */
#ifndef __RPCDCE_H__
#define __RPCDCE_H__

#include <windows.h>
#include "guiddef.h"

typedef LONG RPC_STATUS;
typedef unsigned char *RPC_CSTR;
#ifndef UUID_DEFINED
#define UUID_DEFINED
typedef GUID UUID;
#endif

#define RPC_ENTRY
#define RPC_S_OK 0
#define RPC_S_OUT_OF_MEMORY 14
#define RPC_S_INVALID_STRING_UUID 1705
#define RPC_S_UUID_NO_ADDRESS 1739
#define RPC_S_UUID_LOCAL_ONLY 1824

W32API_FN RPC_STATUS RPC_ENTRY UuidCreate(UUID *Uuid);
W32API_FN RPC_STATUS RPC_ENTRY UuidCreateNil(UUID *NilUuid);
/* The text is released with RpcStringFreeA. */
W32API_FN RPC_STATUS RPC_ENTRY UuidToStringA(const UUID *Uuid, RPC_CSTR *StringUuid);
/* A null text gives the nil identifier. */
W32API_FN RPC_STATUS RPC_ENTRY UuidFromStringA(RPC_CSTR StringUuid, UUID *Uuid);
W32API_FN RPC_STATUS RPC_ENTRY RpcStringFreeA(RPC_CSTR *String);
W32API_FN int RPC_ENTRY UuidIsNil(UUID *Uuid, RPC_STATUS *Status);
W32API_FN int RPC_ENTRY UuidEqual(UUID *Uuid1, UUID *Uuid2, RPC_STATUS *Status);
#define UuidToString UuidToStringA
#define UuidFromString UuidFromStringA
#define RpcStringFree RpcStringFreeA

#endif
