// The component tree of the install-type and component page and of the installation
// information: groups of components with their captions, in the order they are shown.
#ifndef TOVAKSETUP_WIZARD_COMPONENTTREE_H
#define TOVAKSETUP_WIZARD_COMPONENTTREE_H

#include <windows.h>

// One row: a group (children > 0: its children are the rows nFirst .. nFirst + children - 1)
// or a component (children 0: nFirst is its index in ComponentTable).  A caption id of 0 stands
// for the product's name.
struct ComponentTreeRow {
  UINT nCaption;
  UINT nDescription;
  int nFirst;
  int nChildren;
};

#define COMPONENT_TREE_ROWS 39
#define COMPONENT_TREE_ROOTS 3
extern const ComponentTreeRow ComponentTree[COMPONENT_TREE_ROWS];

// Calls visit(row) for every row in tree order (each root, then its descendants depth first).
template <typename Visit> void ForEachTreeRow(Visit visit, int nRow = -1) {
  int nFirst = nRow < 0 ? 0 : ComponentTree[nRow].nFirst;
  int nCount = nRow < 0 ? COMPONENT_TREE_ROOTS : ComponentTree[nRow].nChildren;
  for (int i = nFirst; i < nFirst + nCount; ++i) {
    visit(i);
    ForEachTreeRow(visit, i);
  }
}

#endif
