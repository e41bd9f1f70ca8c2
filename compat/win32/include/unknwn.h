/* Component object model: the interface every object has, and class factories. */
#ifndef __unknwn_h__
#define __unknwn_h__

#include <windows.h>
#include "guiddef.h"

#ifndef STDMETHODCALLTYPE
#define STDMETHODCALLTYPE WINAPI
#define STDAPICALLTYPE WINAPI
/* The parameter list follows outside the macro: STDMETHOD(LockServer)(BOOL fLock) PURE becomes a
   pure virtual LockServer that returns HRESULT. */
#define STDMETHOD(method) virtual HRESULT STDMETHODCALLTYPE method
#define STDMETHOD_(type, method) virtual type STDMETHODCALLTYPE method
#define STDMETHODIMP HRESULT STDMETHODCALLTYPE
#define STDMETHODIMP_(type) type STDMETHODCALLTYPE
#define PURE = 0
#define STDAPI W32_EXTERN_C HRESULT STDAPICALLTYPE
#define STDAPI_(type) W32_EXTERN_C type STDAPICALLTYPE
#endif
#ifndef interface
#define interface struct
#endif

#ifdef __cplusplus
/* Identifiers of interfaces and classes are data of the layer. */
#define W32_IID(name) W32_EXTERN_C W32_EXPORT const IID name

/* In C++, extern "C" without braces only declares the constant, so its value needs one definition
   elsewhere. */
W32_IID(IID_IUnknown);       /* {00000000-0000-0000-C000-000000000046} */
W32_IID(IID_IClassFactory);  /* {00000001-0000-0000-C000-000000000046} */

/* These three methods open the vtable of every derived interface, so their order is fixed. There
   is no virtual destructor: a holder gives up its reference with Release and must not delete
   through this type. */
struct IUnknown {
  STDMETHOD(QueryInterface)(REFIID riid, void **ppvObject) PURE;
  STDMETHOD_(ULONG, AddRef)() PURE;
  STDMETHOD_(ULONG, Release)() PURE;
};
typedef IUnknown *LPUNKNOWN;

struct IClassFactory : public IUnknown {
  STDMETHOD(CreateInstance)(IUnknown *pUnkOuter, REFIID riid, void **ppvObject) PURE;
  STDMETHOD(LockServer)(BOOL fLock) PURE;
};
typedef IClassFactory *LPCLASSFACTORY;
#endif

#endif
