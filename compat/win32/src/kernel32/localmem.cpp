// Local and global memory: LocalAlloc, GlobalAlloc and their companions.
//
// Both are one heap, as on Win32.  Every block is registered, so Free refuses an address that
// is not a block of the heap (an interior pointer, a block freed already) instead of corrupting
// the heap, and Size and Lock know their blocks.  A handle is the block's address, moveable or
// not; Lock counts for moveable blocks.
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <mutex>
#include <unordered_map>

namespace {

struct Block {
  SIZE_T nSize;
  bool bMoveable;
  UINT nLocks;
};

std::mutex g_heapLock;
std::unordered_map<void *, Block> g_blocks;

// The block of a handle; null with ERROR_INVALID_HANDLE for anything else.  Call with the lock
// held.
Block *Find(HANDLE h) {
  auto it = g_blocks.find(h);
  if (it != g_blocks.end()) return &it->second;
  SetLastError(ERROR_INVALID_HANDLE);
  return nullptr;
}

HANDLE Allocate(UINT uFlags, SIZE_T nBytes) {
  void *p = malloc(nBytes ? nBytes : 1);
  if (!p) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (uFlags & LMEM_ZEROINIT) memset(p, 0, nBytes);
  std::lock_guard<std::mutex> lock(g_heapLock);
  g_blocks[p] = Block{nBytes, (uFlags & LMEM_MOVEABLE) != 0, 0};
  return p;
}

HANDLE Free(HANDLE h) {
  if (!h) return nullptr;
  {
    std::lock_guard<std::mutex> lock(g_heapLock);
    if (!Find(h)) return h;
    g_blocks.erase(h);
  }
  free(h);
  return nullptr;
}

HANDLE Reallocate(HANDLE h, SIZE_T nBytes, UINT uFlags) {
  std::lock_guard<std::mutex> lock(g_heapLock);
  Block *pBlock = Find(h);
  if (!pBlock) return nullptr;
  if (uFlags & LMEM_MODIFY) {
    pBlock->bMoveable = (uFlags & LMEM_MOVEABLE) != 0;
    return h;
  }
  Block b = *pBlock;
  // A fixed block keeps its place unless LMEM_MOVEABLE allows the move.
  if (!b.bMoveable && !(uFlags & LMEM_MOVEABLE) && nBytes > b.nSize) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  g_blocks.erase(h);
  void *p = realloc(h, nBytes ? nBytes : 1);
  if (!p) {
    g_blocks[h] = b;  // the block stays as it was
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if ((uFlags & LMEM_ZEROINIT) && nBytes > b.nSize) memset(static_cast<char *>(p) + b.nSize, 0, nBytes - b.nSize);
  b.nSize = nBytes;
  g_blocks[p] = b;
  return p;
}

LPVOID Lock(HANDLE h) {
  std::lock_guard<std::mutex> lock(g_heapLock);
  Block *pBlock = Find(h);
  if (!pBlock) return nullptr;
  if (pBlock->bMoveable) ++pBlock->nLocks;
  return h;
}

BOOL Unlock(HANDLE h) {
  std::lock_guard<std::mutex> lock(g_heapLock);
  Block *pBlock = Find(h);
  if (!pBlock) return FALSE;
  if (!pBlock->bMoveable || pBlock->nLocks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--pBlock->nLocks == 0) {
    SetLastError(NO_ERROR);
    return FALSE;
  }
  return TRUE;
}

SIZE_T Size(HANDLE h) {
  std::lock_guard<std::mutex> lock(g_heapLock);
  Block *pBlock = Find(h);
  return pBlock ? pBlock->nSize : 0;
}

HANDLE HandleOf(LPCVOID p) {
  std::lock_guard<std::mutex> lock(g_heapLock);
  return Find(const_cast<void *>(p)) ? const_cast<void *>(p) : nullptr;
}

}  // namespace

W32API_FN HLOCAL WINAPI LocalAlloc(UINT uFlags, SIZE_T uBytes) { return Allocate(uFlags, uBytes); }
W32API_FN HLOCAL WINAPI LocalFree(HLOCAL hMem) { return Free(hMem); }
W32API_FN HLOCAL WINAPI LocalReAlloc(HLOCAL hMem, SIZE_T uBytes, UINT uFlags) { return Reallocate(hMem, uBytes, uFlags); }
W32API_FN LPVOID WINAPI LocalLock(HLOCAL hMem) { return Lock(hMem); }
W32API_FN BOOL WINAPI LocalUnlock(HLOCAL hMem) { return Unlock(hMem); }
W32API_FN SIZE_T WINAPI LocalSize(HLOCAL hMem) { return Size(hMem); }
W32API_FN HLOCAL WINAPI LocalHandle(LPCVOID pMem) { return HandleOf(pMem); }
W32API_FN HANDLE WINAPI GlobalAlloc(UINT uFlags, SIZE_T dwBytes) { return Allocate(uFlags, dwBytes); }
W32API_FN HANDLE WINAPI GlobalFree(HANDLE hMem) { return Free(hMem); }
W32API_FN HANDLE WINAPI GlobalReAlloc(HANDLE hMem, SIZE_T dwBytes, UINT uFlags) { return Reallocate(hMem, dwBytes, uFlags); }
W32API_FN LPVOID WINAPI GlobalLock(HANDLE hMem) { return Lock(hMem); }
W32API_FN BOOL WINAPI GlobalUnlock(HANDLE hMem) { return Unlock(hMem); }
W32API_FN SIZE_T WINAPI GlobalSize(HANDLE hMem) { return Size(hMem); }
W32API_FN HANDLE WINAPI GlobalHandle(LPCVOID pMem) { return HandleOf(pMem); }

// The process heap is the same heap: one pseudo handle names it.
namespace {

HANDLE ProcessHeapHandle() { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x00140000)); }

bool IsProcessHeap(HANDLE hHeap) {
  if (hHeap == ProcessHeapHandle()) return true;
  SetLastError(ERROR_INVALID_HANDLE);
  return false;
}

}  // namespace

W32API_FN HANDLE WINAPI GetProcessHeap(void) { return ProcessHeapHandle(); }

W32API_FN LPVOID WINAPI HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes) {
  if (!IsProcessHeap(hHeap)) return nullptr;
  return Allocate((dwFlags & HEAP_ZERO_MEMORY) ? LMEM_ZEROINIT : 0, dwBytes);
}

W32API_FN LPVOID WINAPI HeapReAlloc(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem, SIZE_T dwBytes) {
  if (!IsProcessHeap(hHeap)) return nullptr;
  UINT uFlags = (dwFlags & HEAP_REALLOC_IN_PLACE_ONLY) ? 0 : LMEM_MOVEABLE;
  if (dwFlags & HEAP_ZERO_MEMORY) uFlags |= LMEM_ZEROINIT;
  return Reallocate(lpMem, dwBytes, uFlags);
}

W32API_FN BOOL WINAPI HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem) {
  if (!IsProcessHeap(hHeap)) return FALSE;
  return Free(lpMem) == nullptr ? TRUE : FALSE;
}

W32API_FN SIZE_T WINAPI HeapSize(HANDLE hHeap, DWORD dwFlags, LPCVOID lpMem) {
  if (!IsProcessHeap(hHeap)) return SIZE_T(-1);
  std::lock_guard<std::mutex> lock(g_heapLock);
  Block *pBlock = Find(const_cast<void *>(lpMem));
  return pBlock ? pBlock->nSize : SIZE_T(-1);
}
