// The component object model as far as the system uses it: COM initialisation per thread,
// objects by class (the shell's own classes, or in-process servers that HKEY_CLASSES_ROOT
// names), the task allocator and the identifiers of the standard interfaces.
#include <ole2.h>
#include <shlguid.h>
#include <shobjidl.h>

#include "shell32/shell.h"

#include <stdlib.h>
#include <string.h>

#include <mutex>
#include <string>

namespace {

constexpr GUID MakeOleGuid(uint32_t nData1) {
  return GUID{nData1, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
}

}  // namespace

const IID IID_IUnknown = MakeOleGuid(0x00000000);
const IID IID_IClassFactory = MakeOleGuid(0x00000001);
const IID IID_IMalloc = MakeOleGuid(0x00000002);
const IID IID_IPersist = MakeOleGuid(0x0000010C);
const IID IID_IPersistFile = MakeOleGuid(0x0000010B);
const IID IID_IShellLinkA = MakeOleGuid(0x000214EE);
const CLSID CLSID_ShellLink = MakeOleGuid(0x00021401);

namespace w32 {

namespace {

// COM of the calling thread: how often it was initialised, and in which model.
thread_local int t_nComInits = 0;
thread_local DWORD t_dwComModel = 0;

// The task allocator: the C heap, with the size kept before each block.
class TaskAllocator : public IMalloc {
public:
  STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IMalloc)) {
      *ppv = this;
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 1; }   // one allocator for the process
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP_(void *) Alloc(SIZE_T cb) override { return CoTaskMemAlloc(cb); }
  STDMETHODIMP_(void *) Realloc(void *pv, SIZE_T cb) override { return CoTaskMemRealloc(pv, cb); }
  STDMETHODIMP_(void) Free(void *pv) override { CoTaskMemFree(pv); }
  STDMETHODIMP_(SIZE_T) GetSize(void *pv) override { return pv ? ((SIZE_T *)pv)[-2] : SIZE_T(-1); }
  STDMETHODIMP_(int) DidAlloc(void *pv) override { return pv ? -1 : 0; }
  STDMETHODIMP_(void) HeapMinimize() override {}
};

TaskAllocator &TheAllocator() {
  static TaskAllocator *p = new TaskAllocator;
  return *p;
}

// The text of a key's default value under HKEY_CLASSES_ROOT; empty when it has none.
std::string ClassesText(const std::string &strKey) {
  char sz[MAX_PATH * 2];
  LONG cb = sizeof sz;
  if (RegQueryValueA(HKEY_CLASSES_ROOT, strKey.c_str(), sz, &cb) != ERROR_SUCCESS) return std::string();
  return std::string(sz, strnlen(sz, sizeof sz));
}

std::string GuidText(REFGUID g) {
  char sz[40];
  snprintf(sz, sizeof sz, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2, g.Data3,
           g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return sz;
}

typedef HRESULT(WINAPI *DllGetClassObjectProc)(REFCLSID, REFIID, LPVOID *);

// An object of a registered in-process server: the library stays loaded for the process.
HRESULT CreateFromServer(REFCLSID rclsid, REFIID riid, void **ppv) {
  std::string strLibrary = ClassesText("CLSID\\" + GuidText(rclsid) + "\\InprocServer32");
  if (strLibrary.empty()) return REGDB_E_CLASSNOTREG;
  char szExpanded[MAX_PATH * 2];
  if (ExpandEnvironmentStringsA(strLibrary.c_str(), szExpanded, sizeof szExpanded)) strLibrary = szExpanded;
  HMODULE hLibrary = LoadLibraryExA(strLibrary.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!hLibrary) return HRESULT_FROM_WIN32(GetLastError());
  auto pfnGet = (DllGetClassObjectProc)GetProcAddress(hLibrary, "DllGetClassObject");
  if (!pfnGet) return CO_E_ERRORINDLL;
  IClassFactory *pFactory = nullptr;
  HRESULT hr = pfnGet(rclsid, IID_IClassFactory, (void **)&pFactory);
  if (FAILED(hr)) return hr;
  hr = pFactory->CreateInstance(nullptr, riid, ppv);
  pFactory->Release();
  return hr;
}

}  // namespace

}  // namespace w32

using namespace w32;

W32API_FN HRESULT WINAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit) {
  if (pvReserved) return E_INVALIDARG;
  DWORD dwModel = dwCoInit & COINIT_APARTMENTTHREADED;
  if (t_nComInits > 0) {
    if (dwModel != t_dwComModel) return RPC_E_CHANGED_MODE;
    ++t_nComInits;
    return S_FALSE;
  }
  t_dwComModel = dwModel;
  t_nComInits = 1;
  return S_OK;
}

W32API_FN HRESULT WINAPI CoInitialize(LPVOID pvReserved) { return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED); }

W32API_FN void WINAPI CoUninitialize(void) {
  if (t_nComInits > 0) --t_nComInits;
}

W32API_FN HRESULT WINAPI OleInitialize(LPVOID pvReserved) {
  if (pvReserved) return E_INVALIDARG;
  return CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

W32API_FN void WINAPI OleUninitialize(void) { CoUninitialize(); }

W32API_FN HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                                          LPVOID *ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (t_nComInits == 0) return CO_E_NOTINITIALIZED;
  if (pUnkOuter) return CLASS_E_NOAGGREGATION;
  if (!(dwClsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  if (IsEqualCLSID(rclsid, CLSID_ShellLink)) return CreateShellLink(riid, ppv);
  return CreateFromServer(rclsid, riid, ppv);
}

W32API_FN HRESULT WINAPI CoGetMalloc(DWORD dwMemContext, LPMALLOC *ppMalloc) {
  if (!ppMalloc) return E_POINTER;
  *ppMalloc = nullptr;
  if (dwMemContext != MEMCTX_TASK) return E_INVALIDARG;
  *ppMalloc = &TheAllocator();
  return S_OK;
}

W32API_FN LPVOID WINAPI CoTaskMemAlloc(SIZE_T cb) {
  // Two words before the block: its size, and room that keeps the block aligned.
  SIZE_T *p = (SIZE_T *)malloc(cb + 2 * sizeof(SIZE_T));
  if (!p) return nullptr;
  p[0] = cb;
  return p + 2;
}

W32API_FN LPVOID WINAPI CoTaskMemRealloc(LPVOID pv, SIZE_T cb) {
  if (!pv) return CoTaskMemAlloc(cb);
  SIZE_T *p = (SIZE_T *)realloc((SIZE_T *)pv - 2, cb + 2 * sizeof(SIZE_T));
  if (!p) return nullptr;
  p[0] = cb;
  return p + 2;
}

W32API_FN void WINAPI CoTaskMemFree(LPVOID pv) {
  if (pv) free((SIZE_T *)pv - 2);
}
