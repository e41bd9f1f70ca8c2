// The items of list boxes and combo boxes (shared by both controls).
#ifndef W32_SRC_LISTBOX_H
#define W32_SRC_LISTBOX_H

#include <windows.h>

#include <string>
#include <vector>

namespace w32::ws {

struct ListItem {
  std::u16string text;
  ULONG_PTR data = 0;
  bool bSelected = false;
  UINT nHeight = 0;  // owner-drawn variable items
};

struct ItemList {
  std::vector<ListItem> items;
  bool bSorted = false;
  bool bHasStrings = true;

  int Count() const { return int(items.size()); }
  bool Valid(int i) const { return i >= 0 && i < Count(); }
  // Where an item goes: its place in a sorted list, else at the end (or at nIndex).
  int InsertAt(int nIndex, const ListItem &item);
  // The first item from nStart on (wrapping round) whose text starts with (bExact: is) a text,
  // without regard to case; -1 for none.
  int Find(int nStart, const std::u16string &text, bool bExact) const;
};

// The item of an A message's lParam: a text, or the item data itself when the list has no
// strings (owner-drawn without LBS_HASSTRINGS).
ListItem ItemFromMessage(const ItemList &list, LPARAM lParam);
// An item's text into an A message's buffer (LB_GETTEXT, CB_GETLBTEXT); its length, or -1.
LRESULT ItemText(const ItemList &list, int nIndex, LPARAM lParam);
LRESULT ItemTextLength(const ItemList &list, int nIndex);

}  // namespace w32::ws

#endif
