// File mappings backed by the paging file, unnamed (this process) and named (every process of
// the machine), and their views.
//
// A named mapping is a named object (kobjects.h) whose file also holds the mapping's memory,
// from kContentOffset on; its state keeps the size and the security descriptor, which every
// open is checked against.  An unnamed mapping is an anonymous memory file.  Views are the
// host's shared mappings of that memory; each keeps its mapping alive until it is unmapped.
#include "errors.h"
#include "handles.h"
#include "kobjects.h"
#include "advapi32/security.h"
#include "advapi32/token.h"

#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <map>
#include <mutex>

namespace w32 {

namespace {

// View offsets are added to this, so it must stay a multiple of the page size or mmap refuses the
// call. MappingState alone takes 1040 bytes of the space in front, which a larger kMaxDescriptor
// would eat into.
constexpr off_t kContentOffset = 4096;  // after the object's header and state, page aligned
// A multiple of the page size, so the sum of kContentOffset and an accepted view offset stays page
// aligned: 4096 + 65536 = 69632, which is 17 pages of 4096.
constexpr uint64_t kGranularity = 65536;
constexpr size_t kMaxDescriptor = 1024;

// The fields are generic read, write, execute and all, in that order. CheckAccess uses the table
// to turn generic rights into section rights before comparing them.
const GENERIC_MAPPING kSectionMapping = {STANDARD_RIGHTS_READ | SECTION_QUERY | SECTION_MAP_READ,
                                         STANDARD_RIGHTS_WRITE | SECTION_MAP_WRITE,
                                         STANDARD_RIGHTS_EXECUTE | SECTION_MAP_EXECUTE, SECTION_ALL_ACCESS};

// Written to the object's file as raw bytes and read back by other processes, so field order and
// widths are a format shared by all that open the name.
struct MappingState {
  uint64_t nSize;
  uint32_t nDescriptor;  // bytes of the self-relative descriptor
  uint32_t nReserved;
  BYTE descriptor[kMaxDescriptor];
};

// Handles and views share one object through shared_ptr; the memory goes when the last of them
// lets go. Base() is 0 for an unnamed mapping and kContentOffset for a named one, and must be
// added to every offset given to mmap.
class MappingObject : public KernelObject {
public:
  MappingObject(int fd, off_t nBase, uint64_t nSize, std::shared_ptr<NamedStore> pStore)
      : m_fd(fd), m_nBase(nBase), m_nSize(nSize), m_pStore(std::move(pStore)) {}
  ~MappingObject() override {
    // The descriptor of a named mapping belongs to its NamedStore, so closing it here would close
    // it under the store. Only the memory file made by CreateUnnamed is owned directly.
    if (!m_pStore) close(m_fd);
  }
  int Fd() const { return m_fd; }
  off_t Base() const { return m_nBase; }
  uint64_t Size() const { return m_nSize; }
  sec::Descriptor descriptor;

private:
  int m_fd;
  off_t m_nBase;
  uint64_t m_nSize;
  std::shared_ptr<NamedStore> m_pStore;  // named: the object's file (m_fd is its descriptor)
};

// The named mappings this process has open, by file; the views of the process.
std::mutex &g_lock = *new std::mutex;
// Weak pointers, so the table does not keep a mapping alive by itself. An entry may have expired;
// OpenNamed then opens the file again and replaces it.
std::map<std::string, std::weak_ptr<MappingObject>> &g_named = *new std::map<std::string, std::weak_ptr<MappingObject>>;
struct View {
  size_t nLength;
  std::shared_ptr<MappingObject> pMapping;
};
// Keyed by the exact address mmap returned. Guarded by g_lock, like g_named.
std::map<const void *, View> &g_views = *new std::map<const void *, View>;

// The security of a new mapping: the caller's descriptor (its owner, else the creator), or the
// creator's default one.
sec::Descriptor NewDescriptor(const SECURITY_ATTRIBUTES *psa, const Token &creator, DWORD *pError) {
  sec::Descriptor sd;
  *pError = ERROR_SUCCESS;
  // No attributes, or attributes without a descriptor, is not an error: sd stays empty and the
  // defaults below fill it in.
  if (psa && psa->lpSecurityDescriptor && !sec::ParseDescriptor(psa->lpSecurityDescriptor, &sd)) {
    *pError = ERROR_INVALID_SECURITY_DESCR;
    return sd;
  }
  if (sd.owner.empty()) sd.owner = creator.user.sid;
  // Only a missing DACL gets the default entries. A descriptor that carries a DACL, even one
  // without entries, is kept as the caller gave it.
  if (!sd.HasDacl()) {
    sd.control |= SE_DACL_PRESENT;
    sd.dacl.push_back({ACCESS_ALLOWED_ACE_TYPE, 0, SECTION_ALL_ACCESS, creator.user.sid});
    sd.dacl.push_back({ACCESS_ALLOWED_ACE_TYPE, 0, SECTION_ALL_ACCESS, MakeSid(5, {18})});
    if (creator.bSystem || creator.user.bAdministrator)
      sd.dacl.push_back({ACCESS_ALLOWED_ACE_TYPE, 0, SECTION_ALL_ACCESS, MakeSid(5, {32, 544})});
  }
  return sd;
}

// The access an open asks for through CreateFileMappingA of an existing mapping.
DWORD AccessOfProtection(DWORD flProtect) {
  DWORD dw = STANDARD_RIGHTS_REQUIRED | SECTION_QUERY | SECTION_MAP_READ;
  // The low byte holds the page protection; the section flags above it do not affect the access
  // asked for.
  DWORD dwPage = flProtect & 0xFF;
  if (dwPage == PAGE_READWRITE || dwPage == PAGE_EXECUTE_READWRITE) dw |= SECTION_MAP_WRITE;
  // The page constants are single bits, so one mask tests all three. PAGE_EXECUTE_READWRITE passes
  // this test and the one above and so asks for both write and execute.
  if (dwPage & (PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE)) dw |= SECTION_MAP_EXECUTE;
  return dw;
}

// The rights of a handle opened with dwDesired (SYSTEM is held to the descriptor too, as on
// Windows); ERROR_ACCESS_DENIED when they are not all granted.
DWORD CheckAccess(const MappingObject &mapping, DWORD dwDesired, DWORD *pGranted) {
  // MAXIMUM_ALLOWED asks for whatever can be had, so it is not a right that can be missing. Asked
  // for alone it leaves dwWanted at 0, and the open succeeds with the rights granted.
  DWORD dwWanted = sec::MapGeneric(dwDesired & ~MAXIMUM_ALLOWED, kSectionMapping);
  *pGranted = sec::GrantedAccess(mapping.descriptor, *EffectiveToken(), dwDesired, kSectionMapping);
  return (*pGranted & dwWanted) == dwWanted ? ERROR_SUCCESS : DWORD(ERROR_ACCESS_DENIED);
}

DWORD CreateUnnamed(uint64_t nSize, const sec::Descriptor &sd, std::shared_ptr<MappingObject> *pOut) {
  int fd = memfd_create("w32mapping", MFD_CLOEXEC);
  if (fd < 0) return ERROR_NOT_ENOUGH_MEMORY;
  // The memory file starts empty; growing it gives nSize bytes that read as zero. Without this,
  // touching a view would fault beyond the end of the file.
  if (ftruncate(fd, off_t(nSize)) != 0) {
    close(fd);
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  *pOut = std::make_shared<MappingObject>(fd, 0, nSize, nullptr);
  (*pOut)->descriptor = sd;
  return ERROR_SUCCESS;
}

// Opens (bCreate: or makes) the named mapping; *pbExisted tells which.
DWORD OpenNamed(const char *pszName, bool bCreate, uint64_t nSize, const sec::Descriptor &sd,
                std::shared_ptr<MappingObject> *pOut, bool *pbExisted) {
  std::string strPath;
  DWORD dwError = NamedObjectPath(pszName, &strPath);
  if (dwError != ERROR_SUCCESS) return dwError;
  // Held from the lookup to the insertion, so two threads opening one name end up with the same
  // MappingObject.
  std::lock_guard<std::mutex> lock(g_lock);
  // The index operator adds an empty entry for a new path, which locks to null just like an
  // expired one. The failure of NamedStore::Open below removes it again.
  if (std::shared_ptr<MappingObject> p = g_named[strPath].lock()) {
    *pOut = p;
    *pbExisted = true;
    return ERROR_SUCCESS;
  }
  // This is the state a new object starts with. If the object turns out to exist, the stored state
  // replaces it, so the size and descriptor passed in then have no effect.
  MappingState st{};
  st.nSize = nSize;
  std::string strSd = sec::SelfRelativeBytes(sd, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION);
  if (strSd.size() > kMaxDescriptor) return ERROR_INVALID_SECURITY_DESCR;
  st.nDescriptor = uint32_t(strSd.size());
  memcpy(st.descriptor, strSd.data(), strSd.size());
  NamedStore::Opened opened;
  dwError = NamedStore::Open(strPath, kObjectMapping, bCreate, &st, sizeof st, false, &opened);
  if (dwError != ERROR_SUCCESS) {
    g_named.erase(strPath);
    return dwError;
  }
  NamedStore &store = *opened.pStore;
  int fd = store.FileDescriptor();
  if (opened.bExisted) {
    // The store's lock is taken around the read so that the state is read as a whole while other
    // processes use the same file.
    store.Lock();
    store.Read(&st, sizeof st);
    store.Unlock();
  } else if (ftruncate(fd, kContentOffset + off_t(nSize)) != 0) {
    return ERROR_NOT_ENOUGH_MEMORY;
  }
  auto p = std::make_shared<MappingObject>(fd, kContentOffset, st.nSize, opened.pStore);
  // The descriptor is parsed from the stored form for new and existing mappings alike, so creator
  // and later openers are checked against the same bytes. The length is tested first because the
  // state may come from the file.
  if (st.nDescriptor > kMaxDescriptor || !sec::ParseDescriptor(st.descriptor, &p->descriptor))
    return ERROR_INVALID_SECURITY_DESCR;
  g_named[strPath] = p;
  *pOut = p;
  *pbExisted = opened.bExisted;
  return ERROR_SUCCESS;
}

}  // namespace

}  // namespace w32

using namespace w32;

W32API_FN HANDLE WINAPI CreateFileMappingA(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes,
                                           DWORD flProtect, DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow,
                                           LPCSTR lpName) {
  auto fail = [](DWORD dwError) -> HANDLE {
    SetLastError(dwError);
    return nullptr;
  };
  if (hFile != INVALID_HANDLE_VALUE) return fail(ERROR_NOT_SUPPORTED);
  DWORD dwPage = flProtect & 0xFF;
  if (dwPage != PAGE_READONLY && dwPage != PAGE_READWRITE && dwPage != PAGE_WRITECOPY && dwPage != PAGE_EXECUTE_READ &&
      dwPage != PAGE_EXECUTE_READWRITE)
    return fail(ERROR_INVALID_PARAMETER);
  uint64_t nSize = (uint64_t(dwMaximumSizeHigh) << 32) | dwMaximumSizeLow;
  // With no file behind the mapping there is no length to fall back on, so a size of zero is
  // refused.
  if (nSize == 0) return fail(ERROR_INVALID_PARAMETER);
  DWORD dwError = ERROR_SUCCESS;
  sec::Descriptor sd = NewDescriptor(lpFileMappingAttributes, *EffectiveToken(), &dwError);
  if (dwError != ERROR_SUCCESS) return fail(dwError);
  bool bInherit = lpFileMappingAttributes && lpFileMappingAttributes->bInheritHandle;
  std::shared_ptr<MappingObject> p;
  bool bExisted = false;
  // An empty name counts as no name and gives a mapping private to this process.
  dwError = lpName && *lpName ? OpenNamed(lpName, true, nSize, sd, &p, &bExisted) : CreateUnnamed(nSize, sd, &p);
  if (dwError != ERROR_SUCCESS) return fail(dwError);
  DWORD dwAccess = SECTION_ALL_ACCESS;
  // Only a mapping that existed already is checked against its descriptor; whoever creates one
  // gets SECTION_ALL_ACCESS directly.
  if (bExisted && (dwError = CheckAccess(*p, AccessOfProtection(flProtect), &dwAccess)) != ERROR_SUCCESS)
    return fail(dwError);
  HANDLE h = InsertHandle(p, dwAccess, bInherit);
  // Set last, since a successful call must still tell the caller whether the name existed. With
  // ERROR_ALREADY_EXISTS the handle is valid, but the size is the existing mapping's, not the one
  // asked for.
  SetLastError(bExisted ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return h;
}

W32API_FN HANDLE WINAPI OpenFileMappingA(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCSTR lpName) {
  auto fail = [](DWORD dwError) -> HANDLE {
    SetLastError(dwError);
    return nullptr;
  };
  if (!lpName || !*lpName) return fail(ERROR_INVALID_PARAMETER);
  std::shared_ptr<MappingObject> p;
  bool bExisted = false;
  // The zero size and empty descriptor are only placeholders: without bCreate the real ones come
  // from the stored state.
  DWORD dwError = OpenNamed(lpName, false, 0, sec::Descriptor(), &p, &bExisted);
  if (dwError != ERROR_SUCCESS) return fail(dwError);
  DWORD dwAccess = 0;
  if ((dwError = CheckAccess(*p, dwDesiredAccess, &dwAccess)) != ERROR_SUCCESS) return fail(dwError);
  HANDLE h = InsertHandle(p, dwAccess, bInheritHandle != FALSE);
  SetLastError(ERROR_SUCCESS);
  return h;
}

W32API_FN LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                                      DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap) {
  auto fail = [](DWORD dwError) -> LPVOID {
    SetLastError(dwError);
    return nullptr;
  };
  DWORD dwHandleAccess = 0;
  std::shared_ptr<MappingObject> p = ReferenceHandleAs<MappingObject>(hFileMappingObject, &dwHandleAccess);
  if (!p) return fail(ERROR_INVALID_HANDLE);
  bool bWrite = (dwDesiredAccess & FILE_MAP_WRITE) != 0;
  // Compared as a whole value, because the bit of FILE_MAP_COPY is also part of
  // FILE_MAP_ALL_ACCESS, which must give a shared view.
  bool bCopy = dwDesiredAccess == FILE_MAP_COPY;
  DWORD dwNeeded = bWrite ? SECTION_MAP_WRITE : SECTION_MAP_READ;  // a writable view can be read too
  if ((dwHandleAccess & dwNeeded) != dwNeeded) return fail(ERROR_ACCESS_DENIED);
  uint64_t nOffset = (uint64_t(dwFileOffsetHigh) << 32) | dwFileOffsetLow;
  if (nOffset % kGranularity != 0) return fail(ERROR_MAPPED_ALIGNMENT);
  // The first test keeps the subtraction from wrapping. With a size of 200000 and an offset of
  // 65536, at most 134464 bytes can be mapped; a length of 0 then takes all of them.
  if (nOffset >= p->Size() || dwNumberOfBytesToMap > p->Size() - nOffset) return fail(ERROR_ACCESS_DENIED);
  size_t nLength = dwNumberOfBytesToMap ? dwNumberOfBytesToMap : size_t(p->Size() - nOffset);
  int nProt = PROT_READ | (bWrite || bCopy ? PROT_WRITE : 0);
  // MAP_PRIVATE gives a copy view pages of its own on the first write, so its changes never reach
  // the mapping. That is why write access to the handle is not needed for it.
  void *pView = mmap(nullptr, nLength, nProt, bCopy ? MAP_PRIVATE : MAP_SHARED, p->Fd(), p->Base() + off_t(nOffset));
  if (pView == MAP_FAILED) return fail(ERROR_NOT_ENOUGH_MEMORY);
  std::lock_guard<std::mutex> lock(g_lock);
  // The view holds a reference to the mapping, so the caller may close the handle and go on using
  // the memory.
  g_views[pView] = View{nLength, p};
  return pView;
}

W32API_FN BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress) {
  // Declared outside the locked block, so a mapping whose last reference is this view is destroyed
  // after g_lock is released.
  View view;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_views.find(lpBaseAddress);
    if (it == g_views.end()) return WinFail(ERROR_INVALID_ADDRESS);
    view = std::move(it->second);
    // The entry goes before munmap. Once unmapped, the address can be handed to another thread's
    // MapViewOfFile, and erasing afterwards would drop that new view.
    g_views.erase(it);
  }
  munmap(const_cast<void *>(lpBaseAddress), view.nLength);
  return TRUE;
}

// Shared views work on the mapping's memory directly, so there is nothing to write out. The call
// only checks that the address lies in a view, which may be anywhere inside it, while
// UnmapViewOfFile wants the start; the byte count is not used.
W32API_FN BOOL WINAPI FlushViewOfFile(LPCVOID lpBaseAddress, SIZE_T dwNumberOfBytesToFlush) {
  std::lock_guard<std::mutex> lock(g_lock);
  for (const auto &v : g_views) {
    const BYTE *pStart = static_cast<const BYTE *>(v.first);
    if (lpBaseAddress >= v.first && static_cast<const BYTE *>(lpBaseAddress) < pStart + v.second.nLength) return TRUE;
  }
  return WinFail(ERROR_INVALID_ADDRESS);
}
