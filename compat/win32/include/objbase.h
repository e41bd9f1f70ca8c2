/* Component object model: library initialisation. */
#ifndef _OBJBASE_H_
#define _OBJBASE_H_

#include <windows.h>
#include "combaseapi.h"

typedef enum tagCOINIT {
  COINIT_APARTMENTTHREADED = 0x2,
  COINIT_MULTITHREADED = 0x0,
  COINIT_DISABLE_OLE1DDE = 0x4,
  COINIT_SPEED_OVER_MEMORY = 0x8
} COINIT;

/* S_OK for the first initialisation of a thread, S_FALSE when it is initialised already;
   RPC_E_CHANGED_MODE when the thread was initialised with another concurrency model. */
W32API_FN HRESULT WINAPI CoInitialize(LPVOID pvReserved);
W32API_FN HRESULT WINAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
W32API_FN void WINAPI CoUninitialize(void);

#endif
