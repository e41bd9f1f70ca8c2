// Menus: pop-up menus and menu bars, their items, menu resources, and TrackPopupMenu, which the
// UI script answers ("menu" lines) or a person dismisses at once.
//
// Transcript: menu pid=<pid> owner="<caption>" items="<text>|<text>|-|..." answer="<text>"|none
// by=script:<line>|default.  Separators show as "-", disabled items with a leading "~".
#include "menu.h"
#include "uidriver.h"
#include "userobj.h"
#include "wndsys.h"

#include "kernel32/codepage.h"
#include "kernel32/errors.h"

#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace w32::ws {

namespace {

// One entry of a menu. MF_POPUP in uType marks an entry that opens hSub, and FindItem never
// matches such an entry by its id. Pointers to entries lead into the vector of their Menu, so they
// hold only until that vector is inserted into or erased from.
struct MenuItem {
  UINT uType = MFT_STRING;  // MFT_* (and MF_POPUP for a submenu)
  UINT uState = 0;          // MFS_*
  UINT_PTR id = 0;
  HMENU hSub = nullptr;
  std::u16string text;
  ULONG_PTR data = 0;
  HBITMAP hBitmap = nullptr;
};

// One menu, bar or pop-up. Submenus are not nested here: an item holds only the handle, and the
// submenu is a Menu of its own in the table.
struct Menu {
  std::vector<MenuItem> items;
  bool bPopup = true;
  // Set by GetSystemMenu, so that LiveMenus leaves out menus the program did not create itself.
  bool bSystem = false;
};

// The owner of every Menu, keyed by handle. The lock is recursive because functions that hold it
// call others that take it again, as GetMenuState does with GetMenuItemCount and ParseMenu with
// NewMenu.
struct MenuTable {
  std::recursive_mutex lock;
  std::map<HMENU, std::unique_ptr<Menu>> menus;
  uint64_t nNext = 1;
};

// The table is allocated once and never deleted, so it stays usable while static objects are being
// destroyed at exit.
MenuTable &Table() {
  static MenuTable *s_p = new MenuTable;
  return *s_p;
}

using MenuLock = std::lock_guard<std::recursive_mutex>;

// Makes an empty menu and enters it under a fresh handle. The handle is a key and not a pointer,
// so a stale one simply finds nothing.
HMENU NewMenu(bool bPopup) {
  MenuTable &t = Table();
  MenuLock lock(t.lock);
  // The counter is masked to 26 bits and shifted by two, so handles keep the 0x3 prefix and have
  // their two low bits clear: the first is 0x30000004, the next 0x30000008.
  HMENU h = (HMENU)(uintptr_t)(0x30000000u | ((t.nNext++ & 0x3FFFFFF) << 2));
  auto m = std::make_unique<Menu>();
  m->bPopup = bPopup;
  t.menus[h] = std::move(m);
  return h;
}

// Takes no lock itself; the caller must hold the table's lock for as long as it uses the result.
// Adding other menus does not move a Menu, since the map holds it by unique_ptr.
Menu *FindMenu(HMENU h) {
  MenuTable &t = Table();
  auto it = t.menus.find(h);
  return it == t.menus.end() ? nullptr : it->second.get();
}

// The item a position or command names; with a command, the submenus are searched too.
MenuItem *FindItem(HMENU h, UINT uItem, bool bByPosition, HMENU *phOwner = nullptr, int *pnIndex = nullptr) {
  Menu *m = FindMenu(h);
  if (!m) return nullptr;
  // A position counts only within h itself. A negative int cast to UINT by a caller becomes a huge
  // number and fails this range test.
  if (bByPosition) {
    if (uItem >= m->items.size()) return nullptr;
    if (phOwner) *phOwner = h;
    if (pnIndex) *pnIndex = int(uItem);
    return &m->items[uItem];
  }
  for (size_t i = 0; i < m->items.size(); ++i) {
    MenuItem &item = m->items[i];
    // An entry that opens a submenu is passed over even if its id is equal, but its submenu is
    // then searched before the next entry. The first match in that depth-first order wins.
    if (!(item.uType & MF_POPUP) && item.id == uItem) {
      if (phOwner) *phOwner = h;
      if (pnIndex) *pnIndex = int(i);
      return &item;
    }
    if (item.hSub)
      if (MenuItem *p = FindItem(item.hSub, uItem, false, phOwner, pnIndex)) return p;
  }
  return nullptr;
}

// Builds an item from the flags style of InsertMenuA, where the meaning of uId and lpNewItem
// depends on uFlags. The caller must hold the table's lock, because a submenu is looked up here.
MenuItem ItemFromFlags(UINT uFlags, UINT_PTR uId, LPCSTR lpNewItem) {
  MenuItem item;
  // The masks keep only item properties, so bits that steer the call, such as MF_BYPOSITION, do
  // not end up in the stored type or state.
  item.uType = uFlags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW | MF_MENUBARBREAK | MF_MENUBREAK | MF_RIGHTJUSTIFY);
  item.uState = uFlags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
  // With MF_POPUP, uId carries the submenu's handle and the item's own id stays 0.
  if (uFlags & MF_POPUP) {
    item.uType |= MF_POPUP;
    item.hSub = (HMENU)uId;
    if (Menu *sub = FindMenu(item.hSub)) sub->bPopup = true;
  } else {
    item.id = uId;
  }
  // lpNewItem is a bitmap handle, a caller's value or a string, tested in that order. Only the
  // last case is read as memory, and a separator's is ignored.
  if (uFlags & MF_BITMAP) item.hBitmap = (HBITMAP)lpNewItem;
  else if (uFlags & MF_OWNERDRAW) item.data = ULONG_PTR(lpNewItem);
  else if (!(uFlags & MF_SEPARATOR) && lpNewItem) item.text = CodePageToWide(lpNewItem, -1, CP_ACP);
  return item;
}

// Frees a menu and all submenus below it; the caller holds the lock. An unknown handle is ignored,
// so a submenu that was already destroyed on its own does no harm.
void Destroy(HMENU h) {
  MenuTable &t = Table();
  auto it = t.menus.find(h);
  if (it == t.menus.end()) return;
  // The menu leaves the table before its submenus are visited. The local pointer keeps the items
  // alive for the loop, and a submenu that leads back to this handle finds nothing, which ends the
  // recursion.
  std::unique_ptr<Menu> m = std::move(it->second);
  t.menus.erase(it);
  for (MenuItem &item : m->items)
    if (item.hSub) Destroy(item.hSub);
}

// An item's text as a person reads it: without the underline marks and the shortcut after a tab.
std::string Plain(const std::u16string &s) { return ui::WithoutMnemonics(s.substr(0, s.find(u'\t'))); }

// The result of FindAnswer. bFound is needed apart from id, since an item may have the id 0.
struct Choice {
  bool bFound = false;
  UINT_PTR id = 0;
  std::string strText;
};

// An item of a menu (and its submenus) that a script's answer names: its text, "#n" (the n-th
// item), or its command number.
Choice FindAnswer(HMENU h, const std::string &strAnswer) {
  Choice c;
  Menu *m = FindMenu(h);
  if (!m) return c;
  // The number after "#" counts from 0, separators included: in Open, separator, Exit, the answer
  // "#2" names Exit.
  bool bIndex = strAnswer.size() > 1 && strAnswer[0] == '#';
  char *pEnd = nullptr;
  long nIndex = bIndex ? strtol(strAnswer.c_str() + 1, &pEnd, 10) : -1;
  long nId = strtol(strAnswer.c_str(), &pEnd, 10);
  // An answer is a command number only if strtol used it up entirely: "12" is one, while "12
  // items" can only match as text.
  bool bId = !strAnswer.empty() && pEnd && *pEnd == 0 && !bIndex;
  for (size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem &item = m->items[i];
    bool bChoosable = !(item.uType & MF_SEPARATOR) && !(item.uState & (MF_GRAYED | MF_DISABLED));
    // An entry with a submenu cannot be chosen itself. Its submenu is searched in its place, with
    // "#n" counted afresh there, so a hit inside it comes before later items of this menu.
    if (item.hSub) {
      Choice sub = FindAnswer(item.hSub, strAnswer);
      if (sub.bFound) return sub;
      continue;
    }
    bool bMatch = (bIndex && long(i) == nIndex) || (bId && UINT_PTR(nId) == item.id) || Plain(item.text) == strAnswer;
    // A match that is disabled or a separator does not end the search; a later item with the same
    // text can still be chosen.
    if (bMatch && bChoosable) {
      c.bFound = true;
      c.id = item.id;
      c.strText = Plain(item.text);
      return c;
    }
  }
  return c;
}

// Builds the items field of the transcript, which TrackPopupMenuEx also searches for a script's
// "match" option. Submenus are marked with " >" but not opened, giving for example
// "Open|-|~Paste|Recent >".
std::string ItemsLine(HMENU h) {
  std::string str;
  Menu *m = FindMenu(h);
  if (!m) return str;
  for (const MenuItem &item : m->items) {
    if (!str.empty()) str += '|';
    if (item.uType & MF_SEPARATOR) {
      str += '-';
      continue;
    }
    if (item.uState & (MF_GRAYED | MF_DISABLED)) str += '~';
    str += Plain(item.text);
    if (item.hSub) str += " >";
  }
  return str;
}

// A menu template (MENU or MENUEX resource); p moves past what it reads.
bool ParseMenu(HMENU h, const BYTE *&p, const BYTE *pEnd, bool bEx) {
  for (;;) {
    if (pEnd - p < 4) return false;
    UINT uType = 0, uState = 0, uFlags = 0;
    UINT_PTR id = 0;
    WORD wResInfo = 0;
    // The extended form has 32-bit type, state and id and a 16-bit flag word, 14 bytes in all,
    // before the text. The plain form has one flag word, followed by an id word only when the item
    // is not a pop-up.
    if (bEx) {
      DWORD dwType, dwState, dwId;
      memcpy(&dwType, p, 4);
      memcpy(&dwState, p + 4, 4);
      memcpy(&dwId, p + 8, 4);
      memcpy(&wResInfo, p + 12, 2);
      p += 14;
      uType = dwType;
      uState = dwState;
      id = dwId;
    } else {
      WORD w;
      memcpy(&w, p, 2);
      p += 2;
      uFlags = w;
      if (!(uFlags & MF_POPUP)) {
        WORD wId;
        memcpy(&wId, p, 2);
        p += 2;
        id = wId;
      }
    }
    std::u16string text;
    for (;;) {
      if (pEnd - p < 2) return false;
      char16_t c;
      memcpy(&c, p, 2);
      p += 2;
      if (!c) break;
      text += c;
    }
    bool bPopup = bEx ? (wResInfo & 1) : (uFlags & MF_POPUP);
    // Taken before the recursion below: the end mark belongs to this level, and the submenu's
    // items carry their own.
    bool bLast = bEx ? (wResInfo & 0x80) : (uFlags & MF_END);
    if (bEx) {
      // Skips to the next multiple of 4 after the text: an address ending in 6 gives (4 - 2) & 3 =
      // 2 bytes, and one already aligned gives 4 & 3 = 0.
      p += (4 - (reinterpret_cast<uintptr_t>(p) & 3)) & 3;
      if (bPopup) p += 4;  // dwHelpId
    }
    MenuItem item;
    item.text = text;
    if (bEx) {
      item.uType = uType;
      item.uState = uState;
    } else {
      item.uType = uFlags & (MF_SEPARATOR | MF_MENUBARBREAK | MF_MENUBREAK | MF_RIGHTJUSTIFY | MF_OWNERDRAW);
      item.uState = uFlags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE);
      // The plain form writes a separator as an item with no flags, id or text, so it has to be
      // recognised by that.
      if (!bPopup && id == 0 && text.empty()) item.uType |= MF_SEPARATOR;
    }
    item.id = id;
    if (bPopup) {
      item.uType |= MF_POPUP;
      item.hSub = NewMenu(true);
      // The submenu's items follow their parent directly. As p is passed by reference, this level
      // goes on right after the submenu's last item.
      if (!ParseMenu(item.hSub, p, pEnd, bEx)) return false;
    }
    FindMenu(h)->items.push_back(item);
    if (bLast) return true;
  }
}

}  // namespace

// Counts the menus still in the table, submenus included, without those made by GetSystemMenu.
DWORD LiveMenus() {
  MenuTable &t = Table();
  MenuLock lock(t.lock);
  DWORD n = 0;
  for (auto &m : t.menus)
    if (!m.second->bSystem) ++n;
  return n;
}

bool MenuExists(HMENU h) {
  MenuTable &t = Table();
  MenuLock lock(t.lock);
  return FindMenu(h) != nullptr;
}

// Returns copies, so the caller can use the texts without the lock. They are the raw texts, with
// underline marks and shortcuts still in them.
std::vector<std::u16string> MenuBarTexts(HMENU h) {
  MenuTable &t = Table();
  MenuLock lock(t.lock);
  std::vector<std::u16string> out;
  if (Menu *m = FindMenu(h))
    for (const MenuItem &item : m->items) out.push_back(item.text);
  return out;
}

}  // namespace w32::ws

using namespace w32;
using namespace w32::ws;

W32API_FN HMENU WINAPI CreateMenu(void) { return NewMenu(false); }
W32API_FN HMENU WINAPI CreatePopupMenu(void) { return NewMenu(true); }

W32API_FN BOOL WINAPI DestroyMenu(HMENU hMenu) {
  MenuTable &t = Table();
  MenuLock lock(t.lock);
  if (!FindMenu(hMenu)) {
    // A handle that is not in the table, such as one destroyed before, is counted as a bad free as
    // well as reported as an error.
    CountBadUserFree();
    return WinFail(ERROR_INVALID_MENU_HANDLE);
  }
  Destroy(hMenu);
  return TRUE;
}

W32API_FN BOOL WINAPI IsMenu(HMENU hMenu) { return MenuExists(hMenu); }

W32API_FN BOOL WINAPI InsertMenuA(HMENU hMenu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  MenuTable &t = Table();
  MenuLock lock(t.lock);
  Menu *m = FindMenu(hMenu);
  if (!m) return WinFail(ERROR_INVALID_MENU_HANDLE);
  MenuItem item = ItemFromFlags(uFlags, uIDNewItem, lpNewItem);
  if (uFlags & MF_BYPOSITION) {
    // A position past the end is cut to the item count, which is how AppendMenuA, passing
    // UINT(-1), adds at the end.
    size_t n = uPosition > m->items.size() ? m->items.size() : uPosition;
    m->items.insert(m->items.begin() + long(n), item);
    return TRUE;
  }
  HMENU hOwner;
  int nIndex;
  // By command, the new item goes before the named one, in whichever submenu that was found. If no
  // item has the command, the new one is added at the end of hMenu.
  if (!FindItem(hMenu, uPosition, false, &hOwner, &nIndex)) {
    m->items.push_back(item);
    return TRUE;
  }
  Menu *owner = FindMenu(hOwner);
  owner->items.insert(owner->items.begin() + nIndex, item);
  return TRUE;
}

W32API_FN BOOL WINAPI AppendMenuA(HMENU hMenu, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  // MF_BYPOSITION must be set here, or UINT(-1) would be looked up as a command number.
  return InsertMenuA(hMenu, UINT(-1), uFlags | MF_BYPOSITION, uIDNewItem, lpNewItem);
}

W32API_FN BOOL WINAPI ModifyMenuA(HMENU hMnu, UINT uPosition, UINT uFlags, UINT_PTR uIDNewItem, LPCSTR lpNewItem) {
  MenuTable &t = Table();
  MenuLock lock(t.lock);
  MenuItem *p = FindItem(hMnu, uPosition, (uFlags & MF_BYPOSITION) != 0);
  if (!p) return WinFail(ERROR_MENU_ITEM_NOT_FOUND);
  *p = ItemFromFlags(uFlags, uIDNewItem, lpNewItem);
  return TRUE;
}

namespace {

// Shared by RemoveMenu, which leaves the submenu alive for its handle's holder, and DeleteMenu,
// which destroys it too. hOwner and nIndex are set only when FindItem succeeds, so they must not
// be read before the test of p.
BOOL Remove(HMENU hMenu, UINT uPosition, UINT uFlags, bool bDestroy) {
  MenuTable &t = Table();
  MenuLock lock(t.lock);
  HMENU hOwner;
  int nIndex;
  MenuItem *p = FindItem(hMenu, uPosition, (uFlags & MF_BYPOSITION) != 0, &hOwner, &nIndex);
  if (!p) return WinFail(ERROR_MENU_ITEM_NOT_FOUND);
  // Copied out first, because erasing the item leaves p invalid.
  HMENU hSub = p->hSub;
  Menu *owner = FindMenu(hOwner);
  owner->items.erase(owner->items.begin() + nIndex);
  if (bDestroy && hSub) Destroy(hSub);
  return TRUE;
}

}  // namespace

W32API_FN BOOL WINAPI RemoveMenu(HMENU hMenu, UINT uPosition, UINT uFlags) { return Remove(hMenu, uPosition, uFlags, false); }
W32API_FN BOOL WINAPI DeleteMenu(HMENU hMenu, UINT uPosition, UINT uFlags) { return Remove(hMenu, uPosition, uFlags, true); }

// Replaces both the grayed and the disabled bit and returns their old values. Passing neither
// enables the item, and -1 means there is no such item.
W32API_FN BOOL WINAPI EnableMenuItem(HMENU hMenu, UINT uIDEnableItem, UINT uEnable) {
  MenuTable &t = Table();
  MenuLock lock(t.lock);
  MenuItem *p = FindItem(hMenu, uIDEnableItem, (uEnable & MF_BYPOSITION) != 0);
  if (!p) return -1;
  UINT uOld = p->uState & (MF_GRAYED | MF_DISABLED);
  p->uState = (p->uState & ~(MF_GRAYED | MF_DISABLED)) | (uEnable & (MF_GRAYED | MF_DISABLED));
  return BOOL(uOld);
}

// Changes only the check mark and returns its old state, MF_CHECKED or 0; DWORD(-1) means there is
// no such item.
W32API_FN DWORD WINAPI CheckMenuItem(HMENU hMenu, UINT uIDCheckItem, UINT uCheck) {
  MenuTable &t = Table();
  MenuLock lock(t.lock);
  MenuItem *p = FindItem(hMenu, uIDCheckItem, (uCheck & MF_BYPOSITION) != 0);
  if (!p) return DWORD(-1);
  DWORD dwOld = p->uState & MF_CHECKED;
  p->uState = (p->uState & ~MF_CHECKED) | (uCheck & MF_CHECKED);
  return dwOld;
}

// Goes through the range with both ends included, checking one item and clearing the others: with
// 10, 12 and 11, items 10 and 12 lose their mark and 11 gets it. Numbers without an item are
// passed over.
W32API_FN BOOL WINAPI CheckMenuRadioItem(HMENU hmenu, UINT first, UINT last, UINT check, UINT flags) {
  for (UINT i = first; i <= last; ++i) CheckMenuItem(hmenu, i, (flags & MF_BYPOSITION) | (i == check ? MF_CHECKED : 0));
  return TRUE;
}

W32API_FN BOOL WINAPI SetMenuDefaultItem(HMENU hMenu, UINT uItem, UINT fByPos) {
  MenuTable &t = Table();
  MenuLock lock(t.lock);
  Menu *m = FindMenu(hMenu);
  if (!m) return FALSE;
  for (MenuItem &item : m->items) item.uState &= ~MF_DEFAULT;
  // UINT(-1) asks for no default item, so clearing the old mark was all there was to do.
  if (uItem == UINT(-1)) return TRUE;
  MenuItem *p = FindItem(hMenu, uItem, fByPos != 0);
  if (!p) return FALSE;
  p->uState |= MF_DEFAULT;
  return TRUE;
}

W32API_FN int WINAPI GetMenuItemCount(HMENU hMenu) {
  MenuTable &t = Table();
  MenuLock lock(t.lock);
  Menu *m = FindMenu(hMenu);
  return m ? int(m->items.size()) : -1;
}

W32API_FN UINT WINAPI GetMenuItemID(HMENU hMenu, int nPos) {
  MenuTable &t = Table();
  MenuLock lock(t.lock);
  MenuItem *p = FindItem(hMenu, UINT(nPos), true);
  // An entry that opens a submenu has no command to report, so it gives the same UINT(-1) as a
  // position out of range.
  return p && !p->hSub ? UINT(p->id) : UINT(-1);
}

W32API_FN UINT WINAPI GetMenuState(HMENU hMenu, UINT uId, UINT uFlags) {
  MenuTable &t = Table();
  MenuLock lock(t.lock);
  MenuItem *p = FindItem(hMenu, uId, (uFlags & MF_BYPOSITION) != 0);
  if (!p) return UINT(-1);
  UINT u = p->uState | (p->uType & ~MF_POPUP);
  // For a submenu the item count goes into the bits from 8 up: three items and no other flags give
  // 0x10 | 0x300 = 0x310.
  if (p->hSub) u |= MF_POPUP | (UINT(GetMenuItemCount(p->hSub)) << 8);
  return u;
}

W32API_FN int WINAPI GetMenuStringA(HMENU hMenu, UINT uIDItem, LPSTR lpString, int cchMax, UINT flags) {
  MenuTable &t = Table();
  MenuLock lock(t.lock);
  MenuItem *p = FindItem(hMenu, uIDItem, (flags & MF_BYPOSITION) != 0);
  if (!p) return 0;
  std::string ansi = WideToAnsi(p->text.data(), ptrdiff_t(p->text.size()));
  // Without a buffer the result is the length needed, not counting the terminating zero.
  if (!lpString || cchMax <= 0) return int(ansi.size());
  // One byte is kept for the zero: "Open" with cchMax 4 is stored as "Ope" and 3 is returned.
  int n = int(ansi.size()) < cchMax - 1 ? int(ansi.size()) : cchMax - 1;
  memcpy(lpString, ansi.data(), size_t(n));
  lpString[n] = 0;
  return n;
}

W32API_FN BOOL WINAPI GetMenuItemInfoA(HMENU hmenu, UINT item, BOOL fByPosition, LPMENUITEMINFOA lpmii) {
  MenuTable &t = Table();
  MenuLock lock(t.lock);
  MenuItem *p = FindItem(hmenu, item, fByPosition != 0);
  if (!p || !lpmii) return WinFail(ERROR_MENU_ITEM_NOT_FOUND);
  // MF_POPUP is kept in uType for this code's own use; callers learn of a submenu through hSubMenu
  // instead.
  if (lpmii->fMask & (MIIM_FTYPE | MIIM_TYPE)) lpmii->fType = p->uType & ~MF_POPUP;
  if (lpmii->fMask & MIIM_STATE) lpmii->fState = p->uState;
  if (lpmii->fMask & MIIM_ID) lpmii->wID = UINT(p->id);
  if (lpmii->fMask & MIIM_SUBMENU) lpmii->hSubMenu = p->hSub;
  if (lpmii->fMask & MIIM_DATA) lpmii->dwItemData = p->data;
  if (lpmii->fMask & (MIIM_STRING | MIIM_TYPE)) {
    std::string ansi = WideToAnsi(p->text.data(), ptrdiff_t(p->text.size()));
    if (lpmii->dwTypeData && lpmii->cch > 0) {
      size_t n = ansi.size() < lpmii->cch - 1 ? ansi.size() : lpmii->cch - 1;
      memcpy(lpmii->dwTypeData, ansi.data(), n);
      lpmii->dwTypeData[n] = 0;
    }
    // cch is set to the full length even if the copy was cut short or there was no buffer, so a
    // caller can ask first and then allocate cch + 1 bytes.
    lpmii->cch = UINT(ansi.size());
  }
  return TRUE;
}

W32API_FN BOOL WINAPI SetMenuItemInfoA(HMENU hmenu, UINT item, BOOL fByPositon, LPCMENUITEMINFOA lpmii) {
  MenuTable &t = Table();
  MenuLock lock(t.lock);
  MenuItem *p = FindItem(hmenu, item, fByPositon != 0);
  if (!p || !lpmii) return WinFail(ERROR_MENU_ITEM_NOT_FOUND);
  // The caller's type does not decide whether the item opens a submenu, so MF_POPUP is carried
  // over; only MIIM_SUBMENU below changes it.
  if (lpmii->fMask & (MIIM_FTYPE | MIIM_TYPE)) p->uType = (p->uType & MF_POPUP) | lpmii->fType;
  if (lpmii->fMask & MIIM_STATE) p->uState = lpmii->fState;
  if (lpmii->fMask & MIIM_ID) p->id = lpmii->wID;
  if (lpmii->fMask & MIIM_SUBMENU) {
    p->hSub = lpmii->hSubMenu;
    // The flag and hSub must change together: FindItem goes by the flag to skip an entry's id, but
    // by hSub to search below it.
    p->uType = lpmii->hSubMenu ? p->uType | MF_POPUP : p->uType & ~MF_POPUP;
  }
  if (lpmii->fMask & MIIM_DATA) p->data = lpmii->dwItemData;
  // The type tested is the one just stored, so a call that turns the item into a separator or
  // bitmap does not have its dwTypeData read as a string.
  if ((lpmii->fMask & (MIIM_STRING | MIIM_TYPE)) && lpmii->dwTypeData && !(p->uType & (MF_SEPARATOR | MF_BITMAP)))
    p->text = CodePageToWide(lpmii->dwTypeData, -1, CP_ACP);
  return TRUE;
}

W32API_FN BOOL WINAPI InsertMenuItemA(HMENU hmenu, UINT item, BOOL fByPosition, LPCMENUITEMINFOA lpmii) {
  if (!lpmii) return FALSE;
  // Translates the structure into InsertMenuA's flags, taking type, state and submenu only where
  // fMask names them. A submenu's handle travels in the id argument, as MF_POPUP requires.
  UINT uFlags = (fByPosition ? MF_BYPOSITION : 0) | ((lpmii->fMask & (MIIM_FTYPE | MIIM_TYPE)) ? lpmii->fType : 0) |
                ((lpmii->fMask & MIIM_STATE) ? lpmii->fState : 0) | ((lpmii->fMask & MIIM_SUBMENU) && lpmii->hSubMenu ? MF_POPUP : 0);
  UINT_PTR id = (lpmii->fMask & MIIM_SUBMENU) && lpmii->hSubMenu ? (UINT_PTR)lpmii->hSubMenu : lpmii->wID;
  if (!InsertMenuA(hmenu, item, uFlags, id, (lpmii->fMask & (MIIM_STRING | MIIM_TYPE)) ? lpmii->dwTypeData : nullptr))
    return FALSE;
  if (lpmii->fMask & MIIM_DATA) {
    MenuTable &t = Table();
    MenuLock lock(t.lock);
    Menu *m = FindMenu(hmenu);
    if (m && fByPosition && item < m->items.size()) m->items[item].data = lpmii->dwItemData;
  }
  return TRUE;
}

W32API_FN HMENU WINAPI GetSubMenu(HMENU hMenu, int nPos) {
  MenuTable &t = Table();
  MenuLock lock(t.lock);
  MenuItem *p = FindItem(hMenu, UINT(nPos), true);
  return p ? p->hSub : nullptr;
}

// Only a top-level window keeps its menu handle in the id field, so other windows give null here.
W32API_FN HMENU WINAPI GetMenu(HWND hWnd) {
  Guard g;
  Window *w = Find(hWnd);
  return w && IsTopLevel(w) ? (HMENU)w->id : nullptr;
}

W32API_FN BOOL WINAPI SetMenu(HWND hWnd, HMENU hMenu) {
  {
    Guard g;
    Window *w = Find(hWnd);
    if (!w || !IsTopLevel(w)) return FALSE;
    w->id = (UINT_PTR)hMenu;
  }
  // Called after the guard's scope has ended, since a frame change can send messages to the
  // window. Size, place and order stay; only the frame is worked out anew for the changed menu
  // bar.
  SetWindowPos(hWnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

W32API_FN BOOL WINAPI DrawMenuBar(HWND hWnd) { return RedrawWindow(hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE); }

W32API_FN HMENU WINAPI GetSystemMenu(HWND hWnd, BOOL bRevert) {
  {
    Guard g;
    Window *w = Find(hWnd);
    if (!w) return nullptr;
    // The first call builds the menu and later ones return the same handle, so changes the program
    // makes to it last until bRevert is set.
    if (w->hSysMenu && !bRevert) return w->hSysMenu;
  }
  HMENU h = CreatePopupMenu();
  {
    MenuTable &t = Table();
    MenuLock lock(t.lock);
    FindMenu(h)->bSystem = true;
  }
  AppendMenuA(h, MF_STRING, SC_RESTORE, "&Restore");
  AppendMenuA(h, MF_STRING, SC_MOVE, "&Move");
  AppendMenuA(h, MF_STRING, SC_SIZE, "&Size");
  AppendMenuA(h, MF_STRING, SC_MINIMIZE, "Mi&nimize");
  AppendMenuA(h, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
  AppendMenuA(h, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(h, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
  Guard g;
  // The window is looked up again because the guard was released while the menu was built, and the
  // window may have gone in the meantime.
  Window *w = Find(hWnd);
  if (!w) return nullptr;
  w->hSysMenu = h;
  return h;
}

W32API_FN HMENU WINAPI LoadMenuIndirectA(const void *lpMenuTemplate) {
  if (!lpMenuTemplate) return nullptr;
  const BYTE *p = static_cast<const BYTE *>(lpMenuTemplate);
  WORD wVersion, wOffset;
  memcpy(&wVersion, p, 2);
  memcpy(&wOffset, p + 2, 2);
  // Version 1 selects the extended item layout. The offset counts from the end of these two words,
  // so an offset of 4 puts the first item at byte 8.
  bool bEx = wVersion == 1;
  const BYTE *pItems = p + 4 + wOffset;
  HMENU h = CreateMenu();
  MenuTable &t = Table();
  MenuLock lock(t.lock);
  if (!ParseMenu(h, pItems, pItems + 0x10000, bEx)) {
    // Also frees the submenus already attached to the menu before the template failed to parse.
    Destroy(h);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return h;
}

W32API_FN HMENU WINAPI LoadMenuA(HINSTANCE hInstance, LPCSTR lpMenuName) {
  HRSRC hRes = FindResourceA(hInstance, lpMenuName, RT_MENU);
  if (!hRes) return nullptr;
  return LoadMenuIndirectA(LockResource(LoadResource(hInstance, hRes)));
}

W32API_FN BOOL WINAPI TrackPopupMenuEx(HMENU hMenu, UINT uFlags, int x, int y, HWND hwnd, LPTPMPARAMS lptpm) {
  if (!MenuExists(hMenu)) return WinFail(ERROR_INVALID_MENU_HANDLE);
  if (!IsWindow(hwnd)) return WinFail(ERROR_INVALID_WINDOW_HANDLE);
  // The notices are sent with no lock held. The window may fill or change the menu in answer to
  // WM_INITMENUPOPUP, which is why the items are read only afterwards.
  if (!(uFlags & TPM_NONOTIFY)) {
    Send(hwnd, WM_ENTERMENULOOP, TRUE, 0);
    Send(hwnd, WM_INITMENUPOPUP, (WPARAM)hMenu, 0);
  }
  std::string strItems, strOwner;
  {
    MenuTable &t = Table();
    MenuLock lock(t.lock);
    strItems = ItemsLine(hMenu);
  }
  {
    Guard g;
    if (Window *w = FindQuiet(hwnd)) strOwner = Utf8Text(Root(w));
  }
  // The person picks what the script says, else leaves the menu.
  Choice choice;
  // The test decides whether a script line fits this menu: exactly one answer word, a "match" text
  // found in the items or the owner's caption if given, and an answer that is "none" or names an
  // item that can be chosen.
  std::optional<ui::ScriptLine> line = ui::TakeScriptLine("menu", [&](const ui::ScriptLine &candidate) {
    if (candidate.words.size() != 1) return false;
    if (const std::string *pMatch = candidate.Option("match"))
      if (strItems.find(*pMatch) == std::string::npos && strOwner.find(*pMatch) == std::string::npos) return false;
    const std::string &strAnswer = candidate.words[0];
    if (strcasecmp(strAnswer.c_str(), "none") == 0) return true;
    MenuTable &t = Table();
    MenuLock lock(t.lock);
    return FindAnswer(hMenu, strAnswer).bFound;
  });
  if (line && strcasecmp(line->words[0].c_str(), "none") != 0) {
    MenuTable &t = Table();
    MenuLock lock(t.lock);
    choice = FindAnswer(hMenu, line->words[0]);
  }
  // The chosen text is put in quotes here while a dismissed menu gives a bare none, so an item
  // that is itself called "none" can be told apart.
  ui::WriteTranscript("menu", {{"owner", strOwner, true},
                               {"items", strItems, true},
                               {"answer", choice.bFound ? "\"" + ui::EscapeText(choice.strText) + "\"" : "none"},
                               {"by", ui::AnswerSource(line)}});
  if (!(uFlags & TPM_NONOTIFY)) {
    Send(hwnd, WM_UNINITMENUPOPUP, (WPARAM)hMenu, 0);
    Send(hwnd, WM_EXITMENULOOP, TRUE, 0);
  }
  // With TPM_RETURNCMD the command is the return value, 0 for no choice, and no WM_COMMAND
  // follows. Otherwise the command is posted, so it arrives after the closing notices sent above.
  if (uFlags & TPM_RETURNCMD) return choice.bFound ? BOOL(choice.id) : 0;
  if (choice.bFound && !(uFlags & TPM_NONOTIFY)) PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(WORD(choice.id), 0), 0);
  return TRUE;
}

W32API_FN BOOL WINAPI TrackPopupMenu(HMENU hMenu, UINT uFlags, int x, int y, int nReserved, HWND hWnd,
                                     const RECT *prcRect) {
  return TrackPopupMenuEx(hMenu, uFlags, x, y, hWnd, nullptr);
}

// TrackPopupMenuEx settles its answer within the call and runs no menu loop, so there is nothing
// to end.
W32API_FN BOOL WINAPI EndMenu(void) { return TRUE; }
