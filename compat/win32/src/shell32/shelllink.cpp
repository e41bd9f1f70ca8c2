// The shell link object (CLSID_ShellLink) with IShellLinkA and IPersistFile, and its ".lnk"
// files in the Shell Link binary format that Windows documents:
//
//   header (76 bytes: size, class identifier, flags, the target's attributes, times and size,
//   icon index, show command, hot key) | LinkInfo (the volume of the target: drive type, serial
//   number, label; and the local base path) | strings, counted, in UTF-16 (description, relative
//   path, working folder, arguments, icon location) | the closing extra-data block.
//
// The target is named by its LinkInfo alone (no item list), as a link made from a path on a
// fixed drive may be; readers resolve it from the local base path.  Loading also takes links
// with an item list, and ANSI strings.
#include "shell.h"

#include <objbase.h>
#include <shlguid.h>
#include <shlobj.h>

#include <string.h>

#include <atomic>

namespace w32 {

namespace {

// Keeps a shortcut's properties in memory and moves them to and from .lnk files. The setters
// change fields and mark the object dirty; Save has Serialize refresh the target's facts and build
// the whole image before the file is opened, while Load reads the file whole and lets Parse take
// it apart through the bounds-checked Reader. Writer and reader rely on the same order of sections
// and strings, and on header flags that say which are present. The target is held as a path, and
// item lists are converted to or from it on demand.
constexpr DWORD kHeaderSize = 0x4C;
constexpr DWORD kHasIdList = 0x1, kHasLinkInfo = 0x2, kHasName = 0x4, kHasRelativePath = 0x8,
                kHasWorkingDir = 0x10, kHasArguments = 0x20, kHasIconLocation = 0x40, kIsUnicode = 0x80;
constexpr DWORD kVolumeIdAndLocalBasePath = 0x1;
// Seven 32-bit fields, 28 bytes; the volume data follows directly.
constexpr DWORD kLinkInfoHeaderSize = 0x1C;

// ---- Bytes ----

void Put16(std::vector<BYTE> *p, WORD w) {
  p->push_back(BYTE(w));
  p->push_back(BYTE(w >> 8));
}
// Low byte first, whatever the host's byte order.
void Put32(std::vector<BYTE> *p, DWORD dw) {
  for (int i = 0; i < 4; ++i) p->push_back(BYTE(dw >> (8 * i)));
}
void PutFileTime(std::vector<BYTE> *p, const FILETIME &ft) {
  Put32(p, ft.dwLowDateTime);
  Put32(p, ft.dwHighDateTime);
}
// Terminated text, as the LinkInfo block uses; the strings after that block are counted instead.
void PutText(std::vector<BYTE> *p, const std::string &str) {
  p->insert(p->end(), str.begin(), str.end());
  p->push_back(0);
}

// Reads little-endian fields with bounds checks; any read past the end makes the reader bad.
class Reader {
public:
  // Borrows the bytes, which must outlive the reader.
  Reader(const BYTE *p, size_t n) : m_p(p), m_n(n) {}
  // A read past the end yields 0 and is remembered, so Parse can read many fields in a row and ask
  // Ok() once at the end.
  WORD U16(size_t at) const { return at + 2 <= m_n ? WORD(m_p[at] | m_p[at + 1] << 8) : Bad(); }
  DWORD U32(size_t at) const {
    return at + 4 <= m_n ? DWORD(m_p[at]) | DWORD(m_p[at + 1]) << 8 | DWORD(m_p[at + 2]) << 16 | DWORD(m_p[at + 3]) << 24
                         : Bad();
  }
  // A NUL-terminated ANSI text at an offset inside [0, nLimit).
  std::string Text(size_t at, size_t nLimit) const {
    if (nLimit > m_n) nLimit = m_n;
    std::string str;
    for (size_t i = at; i < nLimit && m_p[i]; ++i) str += char(m_p[i]);
    // A start at or past the limit is an error, but a text that reaches the limit without a
    // terminator is accepted and ends there.
    if (at >= nLimit) Bad();
    return str;
  }
  const BYTE *At(size_t at, size_t n) const { return at + n <= m_n ? m_p + at : (Bad(), nullptr); }
  bool Ok() const { return m_bOk; }

private:
  // Returns 0 so that it can stand in the conditional expressions above; once cleared, m_bOk stays
  // false.
  DWORD Bad() const {
    m_bOk = false;
    return 0;
  }
  const BYTE *m_p;
  size_t m_n;
  mutable bool m_bOk = true;
};

std::u16string Wide(const std::string &str) {
  if (str.empty()) return std::u16string();
  // The first call measures, the second fills. The length is passed explicitly, so no terminator
  // is counted.
  int n = MultiByteToWideChar(CP_ACP, 0, str.data(), int(str.size()), nullptr, 0);
  std::u16string w(size_t(n), u'\0');
  MultiByteToWideChar(CP_ACP, 0, str.data(), int(str.size()), (LPWSTR)&w[0], n);
  return w;
}

// Characters that the ANSI code page lacks are replaced, so the text may not convert back to the
// same one.
std::string Narrow(const char16_t *p, size_t n) {
  if (n == 0) return std::string();
  int cb = WideCharToMultiByte(CP_ACP, 0, (LPCWSTR)p, int(n), nullptr, 0, nullptr, nullptr);
  std::string str(size_t(cb), '\0');
  WideCharToMultiByte(CP_ACP, 0, (LPCWSTR)p, int(n), &str[0], cb, nullptr, nullptr);
  return str;
}

// Copies a text into a caller's buffer of cch bytes, cut to fit and terminated.
void CopyOut(const std::string &str, LPSTR psz, int cch) {
  if (!psz || cch <= 0) return;
  // One byte is kept for the terminator: "abcdef" into 4 bytes gives "abc".
  size_t n = str.size() < size_t(cch) ? str.size() : size_t(cch) - 1;
  memcpy(psz, str.data(), n);
  psz[n] = 0;
}

// ---- The object ----

class ShellLink final : public IShellLinkA, public IPersistFile {
public:
  // IUnknown (both interfaces share it)
  STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override {
    if (!ppv) return E_POINTER;
    // IUnknown is answered through IShellLinkA whichever interface is asked, because COM compares
    // IUnknown pointers to tell whether two interfaces belong to one object.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IShellLinkA)) {
      *ppv = static_cast<IShellLinkA *>(this);
    } else if (IsEqualIID(riid, IID_IPersistFile) || IsEqualIID(riid, IID_IPersist)) {
      *ppv = static_cast<IPersistFile *>(this);
    } else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_nRefs; }
  STDMETHODIMP_(ULONG) Release() override {
    // The count is kept in a local since the member is gone after the delete.
    ULONG n = --m_nRefs;
    if (n == 0) delete this;
    return n;
  }

  // IShellLinkA
  STDMETHODIMP GetPath(LPSTR pszFile, int cch, WIN32_FIND_DATAA *pfd, DWORD fFlags) override {
    std::string strPath = m_strPath;
    if ((fFlags & SLGP_SHORTPATH) && !strPath.empty()) {
      char sz[MAX_PATH];
      DWORD n = GetShortPathNameA(strPath.c_str(), sz, sizeof sz);
      // The short form is used only when the call succeeds and fits; otherwise the stored path is
      // returned.
      if (n && n < sizeof sz) strPath = sz;
    }
    CopyOut(strPath, pszFile, cch);
    if (pfd) {
      memset(pfd, 0, sizeof *pfd);
      // These facts come from the last load or save, not from the disk at this moment.
      pfd->dwFileAttributes = m_dwAttributes;
      pfd->ftCreationTime = m_ftCreation;
      pfd->ftLastAccessTime = m_ftAccess;
      pfd->ftLastWriteTime = m_ftWrite;
      pfd->nFileSizeLow = m_dwFileSize;
      size_t nSlash = strPath.find_last_of('\\');
      CopyOut(nSlash == std::string::npos ? strPath : strPath.substr(nSlash + 1), pfd->cFileName,
              int(sizeof pfd->cFileName));
    }
    // S_FALSE tells the caller that no target is set; the buffer then holds an empty string.
    return strPath.empty() ? S_FALSE : S_OK;
  }
  STDMETHODIMP GetIDList(PIDLIST_ABSOLUTE *ppidl) override {
    // The list is built anew from the path, and the caller owns it.
    if (!ppidl) return E_POINTER;
    *ppidl = m_strPath.empty() ? nullptr : AllocateIdList(IdListOfPath(m_strPath));
    return *ppidl ? S_OK : S_FALSE;
  }
  STDMETHODIMP SetIDList(PCIDLIST_ABSOLUTE pidl) override {
    std::string strPath;
    // Just the path is kept, so a list without a file-system path, such as "My Computer", is
    // refused.
    if (!PathOfIdList(pidl, &strPath)) return E_INVALIDARG;
    return SetPath(strPath.c_str());
  }
  STDMETHODIMP GetDescription(LPSTR pszName, int cch) override { return Get(m_strDescription, pszName, cch); }
  STDMETHODIMP SetDescription(LPCSTR pszName) override { return Set(&m_strDescription, pszName); }
  STDMETHODIMP GetWorkingDirectory(LPSTR pszDir, int cch) override { return Get(m_strWorkingDir, pszDir, cch); }
  STDMETHODIMP SetWorkingDirectory(LPCSTR pszDir) override { return Set(&m_strWorkingDir, pszDir); }
  STDMETHODIMP GetArguments(LPSTR pszArgs, int cch) override { return Get(m_strArguments, pszArgs, cch); }
  STDMETHODIMP SetArguments(LPCSTR pszArgs) override { return Set(&m_strArguments, pszArgs); }
  STDMETHODIMP GetHotkey(WORD *pwHotkey) override {
    if (!pwHotkey) return E_POINTER;
    *pwHotkey = m_wHotkey;
    return S_OK;
  }
  STDMETHODIMP SetHotkey(WORD wHotkey) override {
    m_wHotkey = wHotkey;
    m_bDirty = true;
    return S_OK;
  }
  STDMETHODIMP GetShowCmd(int *piShowCmd) override {
    if (!piShowCmd) return E_POINTER;
    *piShowCmd = m_nShowCmd;
    return S_OK;
  }
  STDMETHODIMP SetShowCmd(int iShowCmd) override {
    m_nShowCmd = iShowCmd;
    m_bDirty = true;
    return S_OK;
  }
  STDMETHODIMP GetIconLocation(LPSTR pszIconPath, int cch, int *piIcon) override {
    if (piIcon) *piIcon = m_nIconIndex;
    return Get(m_strIconLocation, pszIconPath, cch);
  }
  STDMETHODIMP SetIconLocation(LPCSTR pszIconPath, int iIcon) override {
    m_nIconIndex = iIcon;
    return Set(&m_strIconLocation, pszIconPath);
  }
  STDMETHODIMP SetRelativePath(LPCSTR pszPathRel, DWORD) override { return Set(&m_strRelativePath, pszPathRel); }
  // Checks only whether the target exists; it neither searches for a moved one nor shows a window.
  // S_FALSE means it was not found, E_FAIL that no target is set.
  STDMETHODIMP Resolve(HWND, DWORD) override {
    if (m_strPath.empty()) return E_FAIL;
    return GetFileAttributesA(m_strPath.c_str()) == INVALID_FILE_ATTRIBUTES ? S_FALSE : S_OK;
  }
  STDMETHODIMP SetPath(LPCSTR pszFile) override {
    if (!pszFile) return E_INVALIDARG;
    char szFull[MAX_PATH];
    // Makes a relative name absolute, because Serialize writes a LinkInfo only for a path that
    // starts with a drive and a backslash. An empty name, or one whose full path does not fit, is
    // stored as given.
    DWORD n = *pszFile ? GetFullPathNameA(pszFile, sizeof szFull, szFull, nullptr) : 0;
    m_strPath = n && n < sizeof szFull ? szFull : pszFile;
    m_bDirty = true;
    return S_OK;
  }

  // IPersistFile
  STDMETHODIMP GetClassID(CLSID *pClassID) override {
    if (!pClassID) return E_POINTER;
    *pClassID = CLSID_ShellLink;
    return S_OK;
  }
  STDMETHODIMP IsDirty() override { return m_bDirty ? S_OK : S_FALSE; }
  STDMETHODIMP Load(LPCOLESTR pszFileName, DWORD) override {
    std::string strFile;
    if (!FileNameOf(pszFileName, &strFile)) return E_INVALIDARG;
    std::vector<BYTE> data;
    HRESULT hr = ReadWhole(strFile, &data);
    if (FAILED(hr)) return hr;
    // The current file and the dirty flag change only after the contents have been accepted.
    if (!Parse(data)) return E_FAIL;
    m_strCurFile = strFile;
    m_bDirty = false;
    return S_OK;
  }
  STDMETHODIMP Save(LPCOLESTR pszFileName, BOOL fRemember) override {
    // A null name means the file last loaded or remembered; if there is none, the call fails.
    std::string strFile = m_strCurFile;
    if (pszFileName && !FileNameOf(pszFileName, &strFile)) return E_INVALIDARG;
    if (strFile.empty()) return E_INVALIDARG;
    std::vector<BYTE> data = Serialize();
    HANDLE h = CreateFileA(strFile.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
    DWORD nWritten = 0;
    BOOL bOk = WriteFile(h, data.data(), DWORD(data.size()), &nWritten, nullptr) && nWritten == data.size();
    // Read before CloseHandle and DeleteFileA can replace the error code.
    DWORD dwError = bOk ? ERROR_SUCCESS : GetLastError();
    CloseHandle(h);
    if (!bOk) {
      // An incomplete link file is not left behind.
      DeleteFileA(strFile.c_str());
      return HRESULT_FROM_WIN32(dwError);
    }
    // Saving to a given name without fRemember writes a copy: the current file stays, and the
    // object stays dirty if it was.
    if (fRemember || !pszFileName) {
      m_strCurFile = strFile;
      m_bDirty = false;
    }
    return S_OK;
  }
  STDMETHODIMP SaveCompleted(LPCOLESTR) override { return S_OK; }
  STDMETHODIMP GetCurFile(LPOLESTR *ppszFileName) override {
    if (!ppszFileName) return E_POINTER;
    // An object without a file answers with the pattern "*.lnk" and S_FALSE. In both cases the
    // caller frees the string with CoTaskMemFree.
    std::u16string w = Wide(m_strCurFile.empty() ? std::string("*.lnk") : m_strCurFile);
    *ppszFileName = (LPOLESTR)CoTaskMemAlloc((w.size() + 1) * sizeof(char16_t));
    if (!*ppszFileName) return E_OUTOFMEMORY;
    memcpy(*ppszFileName, w.c_str(), (w.size() + 1) * sizeof(char16_t));
    return m_strCurFile.empty() ? S_FALSE : S_OK;
  }

private:
  HRESULT Get(const std::string &str, LPSTR psz, int cch) {
    // A null buffer is an error only when a size is claimed for it; with a size of 0 nothing is
    // copied and the call succeeds.
    if (!psz && cch > 0) return E_POINTER;
    CopyOut(str, psz, cch);
    return S_OK;
  }
  // Null clears the field, and an empty field is left out of the saved file.
  HRESULT Set(std::string *pField, LPCSTR psz) {
    *pField = psz ? psz : "";
    m_bDirty = true;
    return S_OK;
  }

  // False for a null name and for an empty one, which the callers report as E_INVALIDARG.
  static bool FileNameOf(LPCOLESTR psz, std::string *pOut) {
    if (!psz) return false;
    size_t n = 0;
    while (psz[n]) ++n;
    *pOut = Narrow(psz, n);
    return !pOut->empty();
  }

  static HRESULT ReadWhole(const std::string &strFile, std::vector<BYTE> *pData) {
    HANDLE h = CreateFileA(strFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(GetLastError());
    DWORD nSize = GetFileSize(h, nullptr);
    // GetFileSize reports failure as 0xFFFFFFFF, which this also cuts down; the vector is later
    // shrunk to the bytes really read.
    if (nSize > 16 * 1024 * 1024) nSize = 16 * 1024 * 1024;  // no link is that large
    pData->assign(nSize, 0);
    DWORD nRead = 0;
    BOOL bOk = ReadFile(h, pData->data(), nSize, &nRead, nullptr);
    DWORD dwError = GetLastError();
    CloseHandle(h);
    if (!bOk) return HRESULT_FROM_WIN32(dwError);
    pData->resize(nRead);
    return S_OK;
  }

  // The target's facts for the header; zero when it does not exist (yet).
  void NoteTarget() {
    WIN32_FILE_ATTRIBUTE_DATA fad;
    // The fields are touched only when the query succeeds. Otherwise they keep their earlier
    // values: zero in a new object, or what a loaded link recorded.
    if (!m_strPath.empty() && GetFileAttributesExA(m_strPath.c_str(), GetFileExInfoStandard, &fad)) {
      m_dwAttributes = fad.dwFileAttributes;
      m_ftCreation = fad.ftCreationTime;
      m_ftAccess = fad.ftLastAccessTime;
      m_ftWrite = fad.ftLastWriteTime;
      m_dwFileSize = fad.nFileSizeLow;
    }
  }

  // Expects a path that begins like "C:\"; Serialize calls it only after testing that. The sizes
  // and offsets are worked out first, then the parts are appended in the same order.
  std::vector<BYTE> LinkInfo() const {
    std::string strRoot = m_strPath.substr(0, 3);
    char szLabel[MAX_PATH] = "";
    DWORD dwSerial = 0;
    GetVolumeInformationA(strRoot.c_str(), szLabel, sizeof szLabel, &dwSerial, nullptr, nullptr, nullptr, 0);
    UINT nDriveType = GetDriveTypeA(strRoot.c_str());
    std::vector<BYTE> volume;
    Put32(&volume, 0);  // size, below
    Put32(&volume, nDriveType);
    Put32(&volume, dwSerial);
    // The offset of the label inside the volume data, just after four 32-bit fields.
    Put32(&volume, 0x10);
    PutText(&volume, szLabel);
    DWORD cbVolume = DWORD(volume.size());
    // Fills in the size left at zero above, now that the label's length is known.
    memcpy(volume.data(), &cbVolume, 4);

    // Offsets count from the start of the block. With an empty label the volume takes 17 bytes, so
    // the path starts at 28 + 17 = 45; "C:\a.txt" with its terminator takes 9, which puts the
    // suffix at 54 and makes the block 55 bytes.
    const DWORD nVolumeAt = kLinkInfoHeaderSize, nBaseAt = nVolumeAt + cbVolume;
    const DWORD nSuffixAt = nBaseAt + DWORD(m_strPath.size() + 1);
    const DWORD cbInfo = nSuffixAt + 1;
    std::vector<BYTE> info;
    Put32(&info, cbInfo);
    Put32(&info, kLinkInfoHeaderSize);
    Put32(&info, kVolumeIdAndLocalBasePath);
    Put32(&info, nVolumeAt);
    Put32(&info, nBaseAt);
    Put32(&info, 0);  // no network share
    Put32(&info, nSuffixAt);
    info.insert(info.end(), volume.begin(), volume.end());
    PutText(&info, m_strPath);
    // Readers join base path and suffix. The base is already the whole path, so the suffix is
    // empty but still present.
    PutText(&info, "");
    return info;
  }

  std::vector<BYTE> Serialize() {
    NoteTarget();
    const bool bLocal = m_strPath.size() >= 3 && m_strPath[1] == ':' && m_strPath[2] == '\\';
    const struct {
      DWORD dwFlag;
      const std::string *pText;
    } strings[] = {{kHasName, &m_strDescription},
                   {kHasRelativePath, &m_strRelativePath},
                   {kHasWorkingDir, &m_strWorkingDir},
                   {kHasArguments, &m_strArguments},
                   {kHasIconLocation, &m_strIconLocation}};
    DWORD dwFlags = kIsUnicode | (bLocal ? kHasLinkInfo : 0);
    // A flag is set exactly for the strings written further down; a mismatch would make a reader
    // take one string for another.
    for (const auto &s : strings)
      if (!s.pText->empty()) dwFlags |= s.dwFlag;

    std::vector<BYTE> out;
    Put32(&out, kHeaderSize);
    const BYTE *pClsid = (const BYTE *)&CLSID_ShellLink;
    out.insert(out.end(), pClsid, pClsid + 16);
    Put32(&out, dwFlags);
    Put32(&out, m_dwAttributes);
    PutFileTime(&out, m_ftCreation);
    PutFileTime(&out, m_ftAccess);
    PutFileTime(&out, m_ftWrite);
    Put32(&out, m_dwFileSize);
    Put32(&out, DWORD(m_nIconIndex));
    Put32(&out, DWORD(m_nShowCmd));
    Put16(&out, m_wHotkey);
    Put16(&out, 0);
    Put32(&out, 0);
    Put32(&out, 0);
    if (bLocal) {
      std::vector<BYTE> info = LinkInfo();
      out.insert(out.end(), info.begin(), info.end());
    }
    for (const auto &s : strings) {
      if (s.pText->empty()) continue;
      std::u16string w = Wide(*s.pText);
      // The count has 16 bits, so longer text is cut at 65535 units.
      if (w.size() > 0xFFFF) w.resize(0xFFFF);
      // Counts UTF-16 units, not bytes, and no terminator follows.
      Put16(&out, WORD(w.size()));
      for (char16_t c : w) Put16(&out, WORD(c));
    }
    Put32(&out, 0);  // no extra data blocks
    return out;
  }

  bool Parse(const std::vector<BYTE> &data) {
    Reader r(data.data(), data.size());
    // Size and class identifier mark the format; data too short for them is rejected before the
    // comparison.
    if (r.U32(0) != kHeaderSize || !r.At(4, 16) || memcmp(r.At(4, 16), &CLSID_ShellLink, 16) != 0) return false;
    DWORD dwFlags = r.U32(0x14);
    m_dwAttributes = r.U32(0x18);
    m_ftCreation = {r.U32(0x1C), r.U32(0x20)};
    m_ftAccess = {r.U32(0x24), r.U32(0x28)};
    m_ftWrite = {r.U32(0x2C), r.U32(0x30)};
    m_dwFileSize = r.U32(0x34);
    m_nIconIndex = int(r.U32(0x38));
    m_nShowCmd = int(r.U32(0x3C));
    m_wHotkey = r.U16(0x40);
    size_t at = kHeaderSize;
    std::string strFromIdList;
    if (dwFlags & kHasIdList) {
      // The list's own length comes first and does not include these two bytes, hence the 2 + cb
      // below.
      size_t cb = r.U16(at);
      const BYTE *pList = r.At(at + 2, cb);
      if (pList && cb >= 2) {
        // The list must end inside its block before it is walked.
        std::vector<BYTE> list(pList, pList + cb);
        list.push_back(0);
        list.push_back(0);
        PathOfIdList((PCIDLIST_ABSOLUTE)list.data(), &strFromIdList);
      }
      at += 2 + cb;
    }
    // The item list supplies the path unless the LinkInfo block holds a base path, which replaces
    // it.
    m_strPath = strFromIdList;
    if (dwFlags & kHasLinkInfo) {
      size_t cbInfo = r.U32(at);
      DWORD dwInfoFlags = r.U32(at + 8);
      if (dwInfoFlags & kVolumeIdAndLocalBasePath) {
        // The offsets at 16 and 24 are relative to the block, as LinkInfo() writes them, and the
        // block's end limits both texts.
        std::string strBase = r.Text(at + r.U32(at + 16), at + cbInfo);
        std::string strSuffix = r.Text(at + r.U32(at + 24), at + cbInfo);
        if (!strBase.empty()) m_strPath = strBase + strSuffix;
      }
      // Skipping by the stated size passes over the parts of the block that are not read here.
      at += cbInfo;
    }
    std::string *fields[] = {&m_strDescription, &m_strRelativePath, &m_strWorkingDir, &m_strArguments,
                             &m_strIconLocation};
    // In the order in which the strings stand in the file, matching fields[] index by index.
    const DWORD flags[] = {kHasName, kHasRelativePath, kHasWorkingDir, kHasArguments, kHasIconLocation};
    for (int i = 0; i < 5; ++i) {
      // Cleared even when absent from the file, so no text from an earlier link remains.
      fields[i]->clear();
      if (!(dwFlags & flags[i])) continue;
      size_t nChars = r.U16(at);
      at += 2;
      if (dwFlags & kIsUnicode) {
        const BYTE *p = r.At(at, nChars * 2);
        // The reader is already marked bad here, so the function ends up returning false.
        if (!p) break;
        std::u16string w(nChars, u'\0');
        memcpy(&w[0], p, nChars * 2);
        *fields[i] = Narrow(w.data(), nChars);
        // The count is in characters: 5 of them take 10 bytes here but 5 in the ANSI form.
        at += nChars * 2;
      } else {
        const BYTE *p = r.At(at, nChars);
        if (!p) break;
        fields[i]->assign((const char *)p, nChars);
        at += nChars;
      }
    }
    return r.Ok();
  }

  // Starts at 1, the reference held by whoever creates the object.
  std::atomic<ULONG> m_nRefs{1};
  std::string m_strPath, m_strDescription, m_strRelativePath, m_strWorkingDir, m_strArguments, m_strIconLocation;
  std::string m_strCurFile;
  int m_nIconIndex = 0;
  int m_nShowCmd = SW_SHOWNORMAL;
  WORD m_wHotkey = 0;
  DWORD m_dwAttributes = 0, m_dwFileSize = 0;
  FILETIME m_ftCreation{}, m_ftAccess{}, m_ftWrite{};
  bool m_bDirty = false;
};

}  // namespace

// QueryInterface raises the count to 2 and Release brings it back to 1, the caller's reference. If
// the interface is not supported, the same Release drops the count to 0 and deletes the object.
HRESULT CreateShellLink(REFIID riid, void **ppv) {
  ShellLink *p = new ShellLink;
  HRESULT hr = static_cast<IShellLinkA *>(p)->QueryInterface(riid, ppv);
  static_cast<IShellLinkA *>(p)->Release();
  return hr;
}

}  // namespace w32
