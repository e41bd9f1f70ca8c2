/* Component object model: memory allocators and persistent objects. */
#ifndef __objidl_h__
#define __objidl_h__

#include "unknwn.h"
#include "combaseapi.h"

#ifdef __cplusplus
W32_IID(IID_IMalloc);       /* {00000002-0000-0000-C000-000000000046} */
W32_IID(IID_IPersist);      /* {0000010C-0000-0000-C000-000000000046} */
W32_IID(IID_IPersistFile);  /* {0000010B-0000-0000-C000-000000000046} */

struct IMalloc : public IUnknown {
  STDMETHOD_(void *, Alloc)(SIZE_T cb) PURE;
  STDMETHOD_(void *, Realloc)(void *pv, SIZE_T cb) PURE;
  STDMETHOD_(void, Free)(void *pv) PURE;
  STDMETHOD_(SIZE_T, GetSize)(void *pv) PURE;
  STDMETHOD_(int, DidAlloc)(void *pv) PURE;
  STDMETHOD_(void, HeapMinimize)() PURE;
};
typedef IMalloc *LPMALLOC;

struct IPersist : public IUnknown {
  STDMETHOD(GetClassID)(CLSID *pClassID) PURE;
};

struct IPersistFile : public IPersist {
  STDMETHOD(IsDirty)() PURE;
  STDMETHOD(Load)(LPCOLESTR pszFileName, DWORD dwMode) PURE;
  STDMETHOD(Save)(LPCOLESTR pszFileName, BOOL fRemember) PURE;
  STDMETHOD(SaveCompleted)(LPCOLESTR pszFileName) PURE;
  STDMETHOD(GetCurFile)(LPOLESTR *ppszFileName) PURE;
};
typedef IPersistFile *LPPERSISTFILE;
#endif

/* Storage modes of IPersistFile::Load. */
#define STGM_READ 0x00000000L
#define STGM_WRITE 0x00000001L
#define STGM_READWRITE 0x00000002L
#define STGM_SHARE_DENY_NONE 0x00000040L
#define STGM_SHARE_DENY_WRITE 0x00000020L
#define STGM_SHARE_EXCLUSIVE 0x00000010L

#endif
