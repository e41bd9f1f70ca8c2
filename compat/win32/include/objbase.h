/* Component object model: library initialisation, objects by class and task memory. */
#ifndef _OBJBASE_H_
#define _OBJBASE_H_

#include <windows.h>
#include "combaseapi.h"
#include "objidl.h"

typedef enum tagCOINIT {
  COINIT_APARTMENTTHREADED = 0x2,
  COINIT_MULTITHREADED = 0x0,
  COINIT_DISABLE_OLE1DDE = 0x4,
  COINIT_SPEED_OVER_MEMORY = 0x8
} COINIT;

typedef enum tagCLSCTX {
  CLSCTX_INPROC_SERVER = 0x1,
  CLSCTX_INPROC_HANDLER = 0x2,
  CLSCTX_LOCAL_SERVER = 0x4,
  CLSCTX_REMOTE_SERVER = 0x10
} CLSCTX;
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

#define MEMCTX_TASK 1

/* S_OK for the first initialisation of a thread, S_FALSE when it is initialised already;
   RPC_E_CHANGED_MODE when the thread was initialised with another concurrency model. */
W32API_FN HRESULT WINAPI CoInitialize(LPVOID pvReserved);
W32API_FN HRESULT WINAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
W32API_FN void WINAPI CoUninitialize(void);

/* An object of a class: the shell's own classes (the shell link), else the in-process server
   that HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32 names, through its DllGetClassObject.
   CO_E_NOTINITIALIZED on a thread without COM, REGDB_E_CLASSNOTREG for an unknown class. */
W32API_FN HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                                          LPVOID *ppv);
W32API_FN HRESULT WINAPI CoGetMalloc(DWORD dwMemContext, LPMALLOC *ppMalloc);
W32API_FN LPVOID WINAPI CoTaskMemAlloc(SIZE_T cb);
W32API_FN LPVOID WINAPI CoTaskMemRealloc(LPVOID pv, SIZE_T cb);
W32API_FN void WINAPI CoTaskMemFree(LPVOID pv);

#ifdef __cplusplus
inline bool IsEqualGUID(REFGUID a, REFGUID b) {
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
         *(const uint64_t *)a.Data4 == *(const uint64_t *)b.Data4;
}
#define IsEqualIID(a, b) IsEqualGUID(a, b)
#define IsEqualCLSID(a, b) IsEqualGUID(a, b)
#endif

#endif
