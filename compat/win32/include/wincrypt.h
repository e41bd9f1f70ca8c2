/* Cryptography: data blobs and data protection. */
#ifndef __WINCRYPT_H__
#define __WINCRYPT_H__

#include <windows.h>

/* A length and a pointer under several type names; cbData counts bytes, so the data may contain
   zeros. */
typedef struct _CRYPTOAPI_BLOB {
  DWORD cbData;
  BYTE *pbData;
} CRYPT_INTEGER_BLOB, *PCRYPT_INTEGER_BLOB, CRYPT_DATA_BLOB, *PCRYPT_DATA_BLOB, DATA_BLOB, *PDATA_BLOB;

#define CALG_AES_256 0x00006610
#define CALG_SHA_512 0x0000800e

#include "dpapi.h"

#endif
