// Installation identifiers: GUID texts.
#include "textutil.h"

#include <string.h>
#include <rpc.h>
#include "md5.h"

namespace {

// A version-4 identifier from what this moment and process have of their own.
void MakeLocalUuid(UUID *pUuid) {
  struct {
    FILETIME ftNow;
    DWORD dwTicks;
    DWORD dwProcess;
    DWORD dwThread;
    const void *pStack;
    UUID uuidSystem;
  } seed;
  memset(&seed, 0, sizeof(seed));
  GetSystemTimeAsFileTime(&seed.ftNow);
  seed.dwTicks = GetTickCount();
  seed.dwProcess = GetCurrentProcessId();
  seed.dwThread = GetCurrentThreadId();
  seed.pStack = &seed;
  seed.uuidSystem = *pUuid;
  BYTE digest[16];
  Md5Buffer(digest, &seed, sizeof(seed));
  digest[6] = (BYTE)((digest[6] & 0x0F) | 0x40);
  digest[8] = (BYTE)((digest[8] & 0x3F) | 0x80);
  pUuid->Data1 = ((DWORD)digest[0] << 24) | ((DWORD)digest[1] << 16) | ((DWORD)digest[2] << 8) | digest[3];
  pUuid->Data2 = (WORD)((digest[4] << 8) | digest[5]);
  pUuid->Data3 = (WORD)((digest[6] << 8) | digest[7]);
  memcpy(pUuid->Data4, digest + 8, 8);
}

}  // namespace

DWORD CreateGuidString(char *pszOut) {
  static const char kZeroGuid[] = "00000000-0000-0000-0000-000000000000";
  memcpy(pszOut, kZeroGuid, sizeof(kZeroGuid));
  UUID uuid;
  memset(&uuid, 0, sizeof(uuid));
  RPC_STATUS status = UuidCreate(&uuid);
  if (status == RPC_S_UUID_NO_ADDRESS) {
    // Without a network address the system makes no identifier.  The all-zero text would give
    // every such machine the same installation id, so one is made here; the status still says
    // what happened.
    MakeLocalUuid(&uuid);
  } else if (status != RPC_S_OK && status != RPC_S_UUID_LOCAL_ONLY) {
    return (DWORD)status;
  }
  RPC_CSTR pszText = nullptr;
  RPC_STATUS convert = UuidToStringA(&uuid, &pszText);
  if (convert != RPC_S_OK) return (DWORD)convert;
  CopyTextCut(pszOut, GUID_STRING_SIZE, reinterpret_cast<const char *>(pszText));
  RpcStringFreeA(&pszText);
  return status == RPC_S_UUID_NO_ADDRESS ? (DWORD)status : 0;
}

