// A stand-in of the product's self-registering libraries (COM servers and shell extensions).
//
// Its class is named after the file it was installed as: the class identifier is made from the
// lower-case file name, the program identifier is "TovakStandIn.<name>".  DllRegisterServer
// writes, as a COM server does,
//   HKCR\CLSID\{id}                    = "tovak! stand-in <name>"
//   HKCR\CLSID\{id}\InprocServer32     = the library's path, ThreadingModel = "Apartment"
//   HKCR\CLSID\{id}\ProgID             = the program identifier
//   HKCR\<program identifier>\CLSID    = {id}
// and DllUnregisterServer removes them again.  A registration that cannot write its keys fails
// with SELFREG_E_CLASS.  DllGetClassObject hands out objects of the class (IUnknown, IPersist).
#include <windows.h>
#include <objbase.h>
#include <olectl.h>

#include <stdio.h>
#include <string.h>

#include <string>

#if defined(_WIN32)
#define STANDIN_EXPORT extern "C" __declspec(dllexport)
#else
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

HINSTANCE g_hInstance = nullptr;
LONG g_nObjects = 0;  // objects alive (the single-threaded apartment calls in one thread)

std::string ModulePath() {
  char sz[MAX_PATH] = "";
  GetModuleFileNameA(g_hInstance, sz, sizeof sz);
  return sz;
}

// The file name without its folder and extension, in lower case.
std::string BaseName() {
  std::string strPath = ModulePath();
  size_t nSlash = strPath.find_last_of("\\/");
  std::string strName = nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1);
  size_t nDot = strName.rfind('.');
  if (nDot != std::string::npos) strName.resize(nDot);
  for (char &c : strName)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return strName;
}

// A class identifier made from the name (FNV-1a over the name, twice), in the variant of
// identifiers made from names.
GUID ClassOf(const std::string &strName) {
  unsigned long long h1 = 1469598103934665603ull, h2 = 1099511628211ull * 31;
  for (unsigned char c : strName) {
    h1 = (h1 ^ c) * 1099511628211ull;
    h2 = (h2 ^ c) * 1099511628211ull + 0x9E3779B97F4A7C15ull;
  }
  GUID g;
  g.Data1 = (DWORD)(h1 >> 32);
  g.Data2 = (WORD)(h1 >> 16);
  g.Data3 = (WORD)((h1 & 0x0FFF) | 0x5000);
  for (int i = 0; i < 8; ++i) g.Data4[i] = (BYTE)(h2 >> (8 * i));
  g.Data4[0] = (BYTE)((g.Data4[0] & 0x3F) | 0x80);
  return g;
}

std::string GuidText(const GUID &g) {
  char sz[40];
  _snprintf(sz, sizeof sz, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", (unsigned int)g.Data1, g.Data2,
            g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  sz[sizeof sz - 1] = 0;
  return sz;
}

std::string ProgId() { return "TovakStandIn." + BaseName(); }

bool SetKeyText(const std::string &strKey, const char *pszValue, const std::string &strText) {
  HKEY hKey;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, strKey.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &hKey, nullptr) !=
      ERROR_SUCCESS)
    return false;
  LONG lResult = RegSetValueExA(hKey, pszValue, 0, REG_SZ, (const BYTE *)strText.c_str(), (DWORD)strText.size() + 1);
  RegCloseKey(hKey);
  return lResult == ERROR_SUCCESS;
}

class StandInObject : public IPersist {
public:
  StandInObject() { ++g_nObjects; }
  virtual ~StandInObject() { --g_nObjects; }
  STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPersist)) {
      *ppv = static_cast<IPersist *>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return (ULONG)++m_nRefs; }
  STDMETHODIMP_(ULONG) Release() override {
    LONG n = --m_nRefs;
    if (n == 0) delete this;
    return (ULONG)n;
  }
  STDMETHODIMP GetClassID(CLSID *pClassID) override {
    if (!pClassID) return E_POINTER;
    *pClassID = ClassOf(BaseName());
    return S_OK;
  }

private:
  LONG m_nRefs = 1;
};

class Factory : public IClassFactory {
public:
  virtual ~Factory() = default;
  STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override {
    if (!ppv) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
      *ppv = static_cast<IClassFactory *>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }  // one factory for the library's life
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP CreateInstance(IUnknown *pOuter, REFIID riid, void **ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (pOuter) return CLASS_E_NOAGGREGATION;
    StandInObject *p = new StandInObject;
    HRESULT hr = p->QueryInterface(riid, ppv);
    p->Release();
    return hr;
  }
  STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

Factory g_factory;

}  // namespace

STANDIN_EXPORT BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) {
  if (dwReason == DLL_PROCESS_ATTACH) g_hInstance = hInstance;
  return TRUE;
}

STANDIN_EXPORT HRESULT WINAPI DllRegisterServer(void) {
  std::string strClass = "CLSID\\" + GuidText(ClassOf(BaseName()));
  bool bOk = SetKeyText(strClass, nullptr, "tovak! stand-in " + BaseName()) &&
             SetKeyText(strClass + "\\InprocServer32", nullptr, ModulePath()) &&
             SetKeyText(strClass + "\\InprocServer32", "ThreadingModel", "Apartment") &&
             SetKeyText(strClass + "\\ProgID", nullptr, ProgId()) &&
             SetKeyText(ProgId() + "\\CLSID", nullptr, GuidText(ClassOf(BaseName())));
  return bOk ? S_OK : SELFREG_E_CLASS;
}

STANDIN_EXPORT HRESULT WINAPI DllUnregisterServer(void) {
  std::string strClass = "CLSID\\" + GuidText(ClassOf(BaseName()));
  const std::string keys[] = {strClass + "\\InprocServer32", strClass + "\\ProgID", strClass, ProgId() + "\\CLSID",
                              ProgId()};
  for (const std::string &strKey : keys) {
    LONG lResult = RegDeleteKeyA(HKEY_CLASSES_ROOT, strKey.c_str());
    if (lResult != ERROR_SUCCESS && lResult != ERROR_FILE_NOT_FOUND) return SELFREG_E_CLASS;
  }
  return S_OK;
}

STANDIN_EXPORT HRESULT WINAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID *ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!IsEqualCLSID(rclsid, ClassOf(BaseName()))) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(riid, ppv);
}

STANDIN_EXPORT HRESULT WINAPI DllCanUnloadNow(void) { return g_nObjects == 0 ? S_OK : S_FALSE; }
