// The clipboard, shared by the processes of the machine.
//
// "ui/clipboard.bin" in the machine folder holds the formats and their data; "ui/clipformats.txt"
// the registered format names (0xC000 on), so that every process gives a name the same number.
// A process opens the clipboard by locking "ui/clipboard.lock"; what it puts there is written
// when it closes it.  CF_TEXT, CF_OEMTEXT and CF_UNICODETEXT each give the others.
#include "wndsys.h"

#include "kernel32/codepage.h"
#include "kernel32/errors.h"
#include "machine/paths.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace w32::ws {

namespace {

struct ClipboardState {
  std::mutex lock;
  int fdLock = -1;          // held while this process has the clipboard open
  HWND hOpener = nullptr;
  bool bEmptied = false;    // EmptyClipboard: what is written at close replaces everything
  bool bChanged = false;
  std::map<UINT, std::vector<BYTE>> data;   // the formats, read at open and changed since
  std::vector<HANDLE> given;                // blocks GetClipboardData handed out
  HWND hOwner = nullptr;
};

ClipboardState &State() {
  static ClipboardState *s_p = new ClipboardState;
  return *s_p;
}

std::string UiFolder() {
  std::string str = MachineRoot() + "/ui";
  mkdir(str.c_str(), 0755);
  return str;
}

void PutU32(std::string &out, uint32_t v) { out.append(reinterpret_cast<const char *>(&v), 4); }

std::map<UINT, std::vector<BYTE>> ReadData() {
  std::map<UINT, std::vector<BYTE>> out;
  FILE *f = fopen((UiFolder() + "/clipboard.bin").c_str(), "rb");
  if (!f) return out;
  for (;;) {
    uint32_t id, cb;
    if (fread(&id, 4, 1, f) != 1 || fread(&cb, 4, 1, f) != 1 || cb > (1u << 30)) break;
    std::vector<BYTE> v(cb);
    if (cb && fread(v.data(), 1, cb, f) != cb) break;
    out[id] = std::move(v);
  }
  fclose(f);
  return out;
}

void WriteData(const std::map<UINT, std::vector<BYTE>> &data) {
  std::string strOut;
  for (const auto &e : data) {
    PutU32(strOut, e.first);
    PutU32(strOut, uint32_t(e.second.size()));
    strOut.append(reinterpret_cast<const char *>(e.second.data()), e.second.size());
  }
  std::string strPath = UiFolder() + "/clipboard.bin", strTemp = strPath + ".tmp";
  FILE *f = fopen(strTemp.c_str(), "wb");
  if (!f) return;
  fwrite(strOut.data(), 1, strOut.size(), f);
  fclose(f);
  rename(strTemp.c_str(), strPath.c_str());
}

// The registered names, machine-wide: "0xC000 Rich Text Format" lines.
std::vector<std::string> ReadNames(int fd) {
  std::vector<std::string> names;
  std::string str;
  char buf[4096];
  lseek(fd, 0, SEEK_SET);
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) str.append(buf, size_t(n));
  size_t nStart = 0;
  while (nStart < str.size()) {
    size_t nEnd = str.find('\n', nStart);
    if (nEnd == std::string::npos) nEnd = str.size();
    std::string line = str.substr(nStart, nEnd - nStart);
    size_t nSpace = line.find(' ');
    if (nSpace != std::string::npos) names.push_back(line.substr(nSpace + 1));
    nStart = nEnd + 1;
  }
  return names;
}

// Text in one of the three text formats made from another.
bool Synthesize(const std::map<UINT, std::vector<BYTE>> &data, UINT uFormat, std::vector<BYTE> &out) {
  auto text = [&](UINT f) -> const std::vector<BYTE> * {
    auto it = data.find(f);
    return it == data.end() ? nullptr : &it->second;
  };
  std::u16string wide;
  if (const auto *u = text(CF_UNICODETEXT)) {
    wide.assign(reinterpret_cast<const char16_t *>(u->data()), u->size() / 2);
  } else if (const auto *a = text(CF_TEXT)) {
    wide = CodePageToWide(reinterpret_cast<const char *>(a->data()), -1, CP_ACP);
  } else if (const auto *o = text(CF_OEMTEXT)) {
    wide = CodePageToWide(reinterpret_cast<const char *>(o->data()), -1, CP_OEMCP);
  } else {
    return false;
  }
  size_t n = wide.find(u'\0');
  if (n != std::u16string::npos) wide.resize(n);
  if (uFormat == CF_UNICODETEXT) {
    out.assign(reinterpret_cast<const BYTE *>(wide.c_str()), reinterpret_cast<const BYTE *>(wide.c_str() + wide.size() + 1));
    return true;
  }
  std::string s = WideToCodePage(wide.data(), ptrdiff_t(wide.size()), uFormat == CF_OEMTEXT ? CP_OEMCP : CP_ACP);
  out.assign(s.begin(), s.end());
  out.push_back(0);
  return true;
}

bool IsText(UINT u) { return u == CF_TEXT || u == CF_OEMTEXT || u == CF_UNICODETEXT; }

}  // namespace

}  // namespace w32::ws

using namespace w32;
using namespace w32::ws;

W32API_FN BOOL WINAPI OpenClipboard(HWND hWndNewOwner) {
  ClipboardState &s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  if (s.fdLock >= 0) return WinFail(ERROR_ACCESS_DENIED);
  int fd = open((UiFolder() + "/clipboard.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (fd >= 0) close(fd);
    return WinFail(ERROR_ACCESS_DENIED);
  }
  s.fdLock = fd;
  s.hOpener = hWndNewOwner;
  s.bEmptied = s.bChanged = false;
  s.data = ReadData();
  return TRUE;
}

W32API_FN BOOL WINAPI CloseClipboard(void) {
  ClipboardState &s = State();
  std::vector<HANDLE> given;
  {
    std::lock_guard<std::mutex> lock(s.lock);
    if (s.fdLock < 0) return WinFail(ERROR_CLIPBOARD_NOT_OPEN);
    if (s.bChanged || s.bEmptied) WriteData(s.data);
    close(s.fdLock);
    s.fdLock = -1;
    s.hOpener = nullptr;
    given.swap(s.given);
  }
  for (HANDLE h : given) GlobalFree(h);
  return TRUE;
}

W32API_FN BOOL WINAPI EmptyClipboard(void) {
  ClipboardState &s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  if (s.fdLock < 0) return WinFail(ERROR_CLIPBOARD_NOT_OPEN);
  s.data.clear();
  s.bEmptied = true;
  s.hOwner = s.hOpener;
  return TRUE;
}

W32API_FN HANDLE WINAPI SetClipboardData(UINT uFormat, HANDLE hMem) {
  ClipboardState &s = State();
  std::vector<BYTE> v;
  if (hMem) {
    const BYTE *p = static_cast<const BYTE *>(GlobalLock(hMem));
    if (!p) return nullptr;
    v.assign(p, p + GlobalSize(hMem));
    GlobalUnlock(hMem);
  }
  std::lock_guard<std::mutex> lock(s.lock);
  if (s.fdLock < 0) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  s.data[uFormat] = std::move(v);
  s.bChanged = true;
  // The block is the clipboard's now: it goes when the clipboard is closed.
  if (hMem) s.given.push_back(hMem);
  return hMem;
}

W32API_FN HANDLE WINAPI GetClipboardData(UINT uFormat) {
  ClipboardState &s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  if (s.fdLock < 0) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return nullptr;
  }
  std::vector<BYTE> v;
  auto it = s.data.find(uFormat);
  if (it != s.data.end()) v = it->second;
  else if (!IsText(uFormat) || !Synthesize(s.data, uFormat, v)) return nullptr;
  HANDLE h = GlobalAlloc(GMEM_MOVEABLE, v.size() ? v.size() : 1);
  if (!h) return nullptr;
  if (!v.empty()) memcpy(GlobalLock(h), v.data(), v.size());
  GlobalUnlock(h);
  s.given.push_back(h);
  return h;
}

W32API_FN BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
  ClipboardState &s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  std::map<UINT, std::vector<BYTE>> data = s.fdLock >= 0 ? s.data : ReadData();
  if (data.count(format)) return TRUE;
  return IsText(format) && (data.count(CF_TEXT) || data.count(CF_OEMTEXT) || data.count(CF_UNICODETEXT));
}

W32API_FN int WINAPI CountClipboardFormats(void) {
  ClipboardState &s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  std::map<UINT, std::vector<BYTE>> data = s.fdLock >= 0 ? s.data : ReadData();
  int n = int(data.size());
  bool bText = data.count(CF_TEXT) || data.count(CF_OEMTEXT) || data.count(CF_UNICODETEXT);
  if (bText)
    for (UINT u : {CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT}) n += data.count(u) ? 0 : 1;
  return n;
}

W32API_FN UINT WINAPI EnumClipboardFormats(UINT format) {
  ClipboardState &s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  if (s.fdLock < 0) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return 0;
  }
  std::vector<UINT> formats;
  for (const auto &e : s.data) formats.push_back(e.first);
  bool bText = s.data.count(CF_TEXT) || s.data.count(CF_OEMTEXT) || s.data.count(CF_UNICODETEXT);
  if (bText)
    for (UINT u : {CF_TEXT, CF_OEMTEXT, CF_UNICODETEXT})
      if (!s.data.count(u)) formats.push_back(u);
  SetLastError(ERROR_SUCCESS);
  if (format == 0) return formats.empty() ? 0 : formats.front();
  for (size_t i = 0; i + 1 < formats.size(); ++i)
    if (formats[i] == format) return formats[i + 1];
  return 0;
}

W32API_FN UINT WINAPI RegisterClipboardFormatA(LPCSTR lpszFormat) {
  if (!lpszFormat || !*lpszFormat) return WinFail(ERROR_INVALID_PARAMETER);
  int fd = open((UiFolder() + "/clipformats.txt").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return 0;
  flock(fd, LOCK_EX);
  std::vector<std::string> names = ReadNames(fd);
  UINT u = 0;
  for (size_t i = 0; i < names.size() && !u; ++i)
    if (strcasecmp(names[i].c_str(), lpszFormat) == 0) u = UINT(0xC000 + i);
  if (!u) {
    u = UINT(0xC000 + names.size());
    char sz[16];
    snprintf(sz, sizeof sz, "0x%04X ", u);
    std::string line = sz + std::string(lpszFormat) + "\n";
    lseek(fd, 0, SEEK_END);
    if (write(fd, line.data(), line.size()) != ssize_t(line.size())) u = 0;
  }
  close(fd);
  return u;
}

W32API_FN int WINAPI GetClipboardFormatNameA(UINT format, LPSTR lpszFormatName, int cchMaxCount) {
  if (!lpszFormatName || cchMaxCount <= 0 || format < 0xC000) return 0;
  int fd = open((UiFolder() + "/clipformats.txt").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  flock(fd, LOCK_SH);
  std::vector<std::string> names = ReadNames(fd);
  close(fd);
  size_t i = format - 0xC000;
  if (i >= names.size()) return 0;
  int n = int(names[i].size()) < cchMaxCount - 1 ? int(names[i].size()) : cchMaxCount - 1;
  memcpy(lpszFormatName, names[i].data(), size_t(n));
  lpszFormatName[n] = 0;
  return n;
}

W32API_FN HWND WINAPI GetClipboardOwner(void) {
  ClipboardState &s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  return s.hOwner;
}

W32API_FN HWND WINAPI GetOpenClipboardWindow(void) {
  ClipboardState &s = State();
  std::lock_guard<std::mutex> lock(s.lock);
  return s.fdLock >= 0 ? s.hOpener : nullptr;
}
