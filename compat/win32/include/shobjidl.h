/* Shell objects: item identifier lists and the shell link. */
#ifndef __shobjidl_h__
#define __shobjidl_h__

#include <windows.h>
#include "objidl.h"

#pragma pack(push, 1)
/* Items lie back to back, each starting cb bytes after the one before. An item with 3 bytes of
   data has cb 5, and a list of just that item takes 7 bytes with its closing zero cb. The packing
   keeps this struct at 3 bytes; natural alignment would round it up to 4. */
typedef struct _SHITEMID {
  USHORT cb;      /* size of the item with this field; 0 ends the list */
  /* Declared with one byte but really cb - 2 bytes long, so sizeof says nothing about an item's
     true size. */
  BYTE abID[1];
} SHITEMID;
typedef struct _ITEMIDLIST {
  SHITEMID mkid;
} ITEMIDLIST;
#pragma pack(pop)
typedef ITEMIDLIST *LPITEMIDLIST, *PIDLIST_ABSOLUTE;
typedef const ITEMIDLIST *LPCITEMIDLIST, *PCIDLIST_ABSOLUTE;

/* IShellLinkA::GetPath flags and IShellLinkA::Resolve flags. */
#define SLGP_SHORTPATH 0x1
#define SLGP_UNCPRIORITY 0x2
#define SLGP_RAWPATH 0x4
#define SLR_NO_UI 0x1
#define SLR_UPDATE 0x4

#ifdef __cplusplus
W32_IID(IID_IShellLinkA); /* {000214EE-0000-0000-C000-000000000046} */

/* The order of the methods is the order of the vtable slots, after the three inherited from
   IUnknown. Moving or inserting one breaks separately built callers and implementations. */
struct IShellLinkA : public IUnknown {
  STDMETHOD(GetPath)(LPSTR pszFile, int cch, WIN32_FIND_DATAA *pfd, DWORD fFlags) PURE;
  STDMETHOD(GetIDList)(PIDLIST_ABSOLUTE *ppidl) PURE;
  STDMETHOD(SetIDList)(PCIDLIST_ABSOLUTE pidl) PURE;
  STDMETHOD(GetDescription)(LPSTR pszName, int cch) PURE;
  STDMETHOD(SetDescription)(LPCSTR pszName) PURE;
  STDMETHOD(GetWorkingDirectory)(LPSTR pszDir, int cch) PURE;
  STDMETHOD(SetWorkingDirectory)(LPCSTR pszDir) PURE;
  STDMETHOD(GetArguments)(LPSTR pszArgs, int cch) PURE;
  STDMETHOD(SetArguments)(LPCSTR pszArgs) PURE;
  STDMETHOD(GetHotkey)(WORD *pwHotkey) PURE;
  STDMETHOD(SetHotkey)(WORD wHotkey) PURE;
  STDMETHOD(GetShowCmd)(int *piShowCmd) PURE;
  STDMETHOD(SetShowCmd)(int iShowCmd) PURE;
  STDMETHOD(GetIconLocation)(LPSTR pszIconPath, int cch, int *piIcon) PURE;
  STDMETHOD(SetIconLocation)(LPCSTR pszIconPath, int iIcon) PURE;
  STDMETHOD(SetRelativePath)(LPCSTR pszPathRel, DWORD dwReserved) PURE;
  STDMETHOD(Resolve)(HWND hwnd, DWORD fFlags) PURE;
  STDMETHOD(SetPath)(LPCSTR pszFile) PURE;
};
typedef IShellLinkA *LPSHELLLINKA;
#define IShellLink IShellLinkA
/* The preprocessor replaces whole tokens only, so the IShellLink macro does not reach this name. */
#define IID_IShellLink IID_IShellLinkA
#endif

#endif
