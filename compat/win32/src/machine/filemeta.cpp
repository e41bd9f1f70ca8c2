// The stores beside the files: one per folder of a drive of the machine.
//
// A store is the file ".w32:meta" in the folder (no Windows path can name it, since ':' is not
// allowed in a name).  It is a text of one line per name that has something to keep:
//
//   w32meta 1
//   <name> TAB <short name or empty> TAB <attributes in hex, or "-"> [TAB <key>=<value>] ...
//
// Names are the host's spelling of the folder's entries; a name with nothing to keep has no
// line, and a folder without such names has no store.  Readers lock the store shared, writers
// exclusively (flock), so the processes of a machine see one another's changes at once.  The
// store travels with its folder when the folder is renamed.  Names that were made on the host
// without the layer get their short names when the folder is next listed or a short name is
// asked for, in the order of their names, so that the result does not depend on the order in
// which the host lists them.
#include "filemeta.h"
#include "listing.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <set>

namespace w32 {

const char kMetaFileName[] = ".w32:meta";

namespace {

const char kHeader[] = "w32meta 1";

using Records = std::map<std::string, FileMeta>;

std::string UpperAscii(const std::string &str) {
  std::string strOut = str;
  for (char &c : strOut)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return strOut;
}

void SplitHost(const std::string &strPath, std::string *pDir, std::string *pName) {
  std::string str = strPath;
  while (str.size() > 1 && str.back() == '/') str.pop_back();
  size_t n = str.rfind('/');
  if (n == std::string::npos) {
    *pDir = ".";
    *pName = str;
  } else {
    *pDir = n == 0 ? std::string("/") : str.substr(0, n);
    *pName = str.substr(n + 1);
  }
}

std::string StorePath(const std::string &strDir) {
  return strDir.back() == '/' ? strDir + kMetaFileName : strDir + "/" + kMetaFileName;
}

// Field values may hold anything but NUL: tabs, line ends and backslashes are escaped.
std::string Escape(const std::string &str) {
  std::string strOut;
  for (char c : str) {
    if (c == '\\') strOut += "\\\\";
    else if (c == '\t') strOut += "\\t";
    else if (c == '\n') strOut += "\\n";
    else if (c == '\r') strOut += "\\r";
    else strOut += c;
  }
  return strOut;
}

std::string Unescape(const std::string &str) {
  std::string strOut;
  for (size_t i = 0; i < str.size(); ++i) {
    if (str[i] != '\\' || i + 1 == str.size()) {
      strOut += str[i];
      continue;
    }
    char c = str[++i];
    strOut += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return strOut;
}

std::vector<std::string> SplitTabs(const std::string &strLine) {
  std::vector<std::string> parts;
  size_t nStart = 0;
  for (;;) {
    size_t n = strLine.find('\t', nStart);
    parts.push_back(strLine.substr(nStart, n == std::string::npos ? std::string::npos : n - nStart));
    if (n == std::string::npos) break;
    nStart = n + 1;
  }
  return parts;
}

void Parse(const std::string &strText, Records *pRecords) {
  size_t nPos = 0;
  bool bFirst = true;
  while (nPos < strText.size()) {
    size_t nEnd = strText.find('\n', nPos);
    if (nEnd == std::string::npos) nEnd = strText.size();
    std::string strLine = strText.substr(nPos, nEnd - nPos);
    nPos = nEnd + 1;
    if (bFirst) {
      bFirst = false;
      if (strLine == kHeader) continue;
    }
    std::vector<std::string> parts = SplitTabs(strLine);
    if (parts.size() < 3 || parts[0].empty()) continue;
    FileMeta meta;
    meta.strShort = parts[1];
    if (parts[2] != "-") {
      meta.bAttributes = true;
      meta.dwAttributes = DWORD(strtoul(parts[2].c_str(), nullptr, 16));
    }
    for (size_t i = 3; i < parts.size(); ++i) {
      size_t nEq = parts[i].find('=');
      if (nEq != std::string::npos && nEq > 0) meta.fields[parts[i].substr(0, nEq)] = Unescape(parts[i].substr(nEq + 1));
    }
    (*pRecords)[parts[0]] = meta;
  }
}

std::string Format(const Records &records) {
  std::string strText = std::string(kHeader) + "\n";
  for (const auto &r : records) {
    char szAttr[16];
    snprintf(szAttr, sizeof szAttr, "%X", r.second.dwAttributes);
    strText += r.first + "\t" + r.second.strShort + "\t" + (r.second.bAttributes ? szAttr : "-");
    for (const auto &f : r.second.fields) strText += "\t" + f.first + "=" + Escape(f.second);
    strText += "\n";
  }
  return strText;
}

// Reads a store whose size is known (its lock keeps writers out), without a read to find the end.
bool ReadAll(int fd, off_t nSize, std::string *pText) {
  pText->clear();
  char buf[8192];
  off_t nOffset = 0;
  while (nOffset < nSize) {
    ssize_t n = pread(fd, buf, sizeof buf, nOffset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    pText->append(buf, size_t(n));
    nOffset += n;
  }
  return true;
}

// Is a record worth a line?
bool Worth(const FileMeta &meta) { return !meta.strShort.empty() || meta.bAttributes || !meta.fields.empty(); }

// The store of one folder, open and locked for as long as the object lives.
class Store {
public:
  Store(const std::string &strDir, bool bWrite) : m_strPath(StorePath(strDir)), m_bWrite(bWrite) {
    off_t nSize = 0;
    for (int nTry = 0; nTry < 100; ++nTry) {
      m_fd = open(m_strPath.c_str(), (bWrite ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC, 0666);
      if (m_fd < 0) return;  // no store (reading), or none can be made: nothing is kept
      while (flock(m_fd, bWrite ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
      }
      // A writer may have removed the store while we waited for it: open the one that is there now.
      struct stat stOpen, stNow;
      if (fstat(m_fd, &stOpen) == 0 && stat(m_strPath.c_str(), &stNow) == 0 && stOpen.st_ino == stNow.st_ino &&
          stOpen.st_dev == stNow.st_dev) {
        nSize = stOpen.st_size;
        break;
      }
      close(m_fd);
      m_fd = -1;
    }
    if (m_fd >= 0 && ReadAll(m_fd, nSize, &m_strRead)) Parse(m_strRead, &records);
  }
  ~Store() {
    if (m_fd >= 0) close(m_fd);
  }
  Store(const Store &) = delete;
  Store &operator=(const Store &) = delete;

  bool Writable() const { return m_bWrite && m_fd >= 0; }

  // Writes the records back; a store left without records is removed.
  void Save() {
    if (!Writable()) return;
    for (auto it = records.begin(); it != records.end();) it = Worth(it->second) ? std::next(it) : records.erase(it);
    if (records.empty()) {
      unlink(m_strPath.c_str());
      return;
    }
    std::string strText = Format(records);
    // An unchanged store is not written again.  A changed one is written over the old text
    // and then cut to its length: cutting it to nothing first would give its blocks back to
    // the file system and take new ones for every file an installation writes.
    if (strText == m_strRead) return;
    size_t nDone = 0;
    while (nDone < strText.size()) {
      ssize_t n = pwrite(m_fd, strText.data() + nDone, strText.size() - nDone, off_t(nDone));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      nDone += size_t(n);
    }
    if (nDone < m_strRead.size() && ftruncate(m_fd, off_t(nDone)) != 0) return;
    m_strRead = strText.substr(0, nDone);
  }

  Records records;

private:
  std::string m_strPath;
  bool m_bWrite;
  int m_fd = -1;
  std::string m_strRead;  // the store's text as read (or last written)
};

bool StoreExists(const std::string &strDir) {
  struct stat st;
  return stat(StorePath(strDir).c_str(), &st) == 0;
}

// Names a Windows path can spell.
bool IsWindowsName(const std::string &strName) {
  if (strName.empty() || strName == "." || strName == "..") return false;
  for (unsigned char c : strName)
    if (c < 32 || strchr("<>:\"|?*\\", c)) return false;
  return true;
}

// The entries of a host folder, in the order of their upper-case names.
std::vector<std::string> HostNames(const std::string &strDir) {
  std::vector<std::string> names;
  for (const std::string &strEntry : *FolderEntries(strDir))
    if (IsWindowsName(strEntry)) names.push_back(strEntry);
  std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
    std::string ua = UpperAscii(a), ub = UpperAscii(b);
    return ua != ub ? ua < ub : a < b;
  });
  return names;
}

// Every name, long or short, that a new short name must differ from.
std::set<std::string> TakenNames(const std::vector<std::string> &names, const Records &records) {
  std::set<std::string> taken;
  for (const std::string &str : names) taken.insert(UpperAscii(str));
  for (const auto &r : records)
    if (!r.second.strShort.empty()) taken.insert(UpperAscii(r.second.strShort));
  return taken;
}

void GiveShortName(const std::string &strName, FileMeta *pMeta, std::set<std::string> *pTaken) {
  pMeta->strShort = MakeShortName(strName, [&](const std::string &s) { return pTaken->count(UpperAscii(s)) != 0; });
  pTaken->insert(UpperAscii(pMeta->strShort));
}

// Brings the records in line with the folder: records of names that are gone go, names that
// need a short name get one (except strExclude, which the caller handles).  True on a change.
bool Sync(const std::vector<std::string> &names, Records *pRecords, const std::string &strExclude) {
  bool bChanged = false;
  std::set<std::string> present(names.begin(), names.end());
  for (auto it = pRecords->begin(); it != pRecords->end();) {
    if (present.count(it->first) || it->first == strExclude) {
      ++it;
    } else {
      it = pRecords->erase(it);
      bChanged = true;
    }
  }
  std::set<std::string> taken = TakenNames(names, *pRecords);
  for (const std::string &strName : names) {
    if (strName == strExclude || IsShortName(strName)) continue;
    auto it = pRecords->find(strName);
    if (it != pRecords->end() && !it->second.strShort.empty()) continue;
    GiveShortName(strName, &(*pRecords)[strName], &taken);
    bChanged = true;
  }
  return bChanged;
}

// Puts a record for a name that has just appeared in a folder, with a short name when it needs one.
void PlaceNew(const std::string &strDir, const std::string &strName, Store *pStore, FileMeta meta) {
  meta.strShort.clear();
  pStore->records.erase(strName);
  if (!IsShortName(strName)) {
    std::vector<std::string> names = HostNames(strDir);
    Sync(names, &pStore->records, strName);
    std::set<std::string> taken = TakenNames(names, pStore->records);
    taken.erase(UpperAscii(strName));
    GiveShortName(strName, &meta, &taken);
  }
  pStore->records[strName] = meta;
}

// Changes the record of a name with fn and writes it back; a name without a record gets one
// (with its short name) when fn leaves something worth keeping.
void UpdateRecord(const std::string &strHostPath, const std::function<void(FileMeta *)> &fn) {
  std::string strDir, strName;
  SplitHost(strHostPath, &strDir, &strName);
  if (!KeepsMetadata(strDir)) return;
  Store store(strDir, true);
  auto it = store.records.find(strName);
  if (it != store.records.end()) {
    fn(&it->second);
  } else {
    FileMeta meta;
    fn(&meta);
    if (!Worth(meta)) return;
    PlaceNew(strDir, strName, &store, meta);
  }
  store.Save();
}

}  // namespace

bool KeepsMetadata(const std::string &strHostDir) {
  std::string strWin = HostToWindows(strHostDir);
  return strWin.size() >= 2 && strWin[1] == ':' && strWin[0] != 'Z';
}

bool GetMeta(const std::string &strHostPath, FileMeta *pMeta) {
  std::string strDir, strName;
  SplitHost(strHostPath, &strDir, &strName);
  if (!KeepsMetadata(strDir)) return false;
  Store store(strDir, false);
  auto it = store.records.find(strName);
  if (it == store.records.end()) return false;
  *pMeta = it->second;
  return true;
}

void NoteCreated(const std::string &strHostPath, DWORD dwAttributes, bool bAttributes) {
  std::string strDir, strName;
  SplitHost(strHostPath, &strDir, &strName);
  if (!KeepsMetadata(strDir)) return;
  if (IsShortName(strName) && !bAttributes && !StoreExists(strDir)) return;
  Store store(strDir, true);
  bool bHadRecord = store.records.count(strName) != 0;  // of an earlier file of that name
  FileMeta meta;
  meta.dwAttributes = dwAttributes;
  meta.bAttributes = bAttributes;
  PlaceNew(strDir, strName, &store, meta);
  if (bHadRecord || Worth(store.records[strName])) store.Save();
}

void NoteRemoved(const std::string &strHostPath) {
  std::string strDir, strName;
  SplitHost(strHostPath, &strDir, &strName);
  if (!KeepsMetadata(strDir) || !StoreExists(strDir)) return;
  Store store(strDir, true);
  if (store.records.erase(strName)) store.Save();
}

void NoteMoved(const std::string &strFrom, const std::string &strTo) {
  std::string strFromDir, strFromName, strToDir, strToName;
  SplitHost(strFrom, &strFromDir, &strFromName);
  SplitHost(strTo, &strToDir, &strToName);
  FileMeta meta;
  if (KeepsMetadata(strFromDir) && StoreExists(strFromDir)) {
    Store store(strFromDir, true);
    auto it = store.records.find(strFromName);
    if (it != store.records.end()) {
      meta = it->second;
      store.records.erase(it);
    }
    if (strFromDir == strToDir) {
      PlaceNew(strToDir, strToName, &store, meta);
      store.Save();
      return;
    }
    store.Save();
  }
  if (!KeepsMetadata(strToDir)) return;
  if (IsShortName(strToName) && !Worth(meta) && !StoreExists(strToDir)) return;
  Store store(strToDir, true);
  PlaceNew(strToDir, strToName, &store, meta);
  store.Save();
}

void NoteCopied(const std::string &strFrom, const std::string &strTo, bool bNew) {
  FileMeta from;
  GetMeta(strFrom, &from);
  if (bNew) {
    NoteCreated(strTo, from.dwAttributes, from.bAttributes);
    return;
  }
  std::string strDir, strName;
  SplitHost(strTo, &strDir, &strName);
  if (!from.bAttributes && !StoreExists(strDir)) return;
  UpdateRecord(strTo, [&](FileMeta *pMeta) {
    pMeta->bAttributes = from.bAttributes;
    pMeta->dwAttributes = from.dwAttributes;
  });
}

void StoreAttributes(const std::string &strHostPath, DWORD dwAttributes) {
  UpdateRecord(strHostPath, [&](FileMeta *pMeta) {
    pMeta->bAttributes = true;
    pMeta->dwAttributes = dwAttributes;
  });
}

std::string ShortNameOf(const std::string &strHostPath) {
  std::string strDir, strName;
  SplitHost(strHostPath, &strDir, &strName);
  if (!KeepsMetadata(strDir) || IsShortName(strName)) return std::string();
  {
    Store store(strDir, false);
    auto it = store.records.find(strName);
    if (it != store.records.end() && !it->second.strShort.empty()) return it->second.strShort;
  }
  Store store(strDir, true);
  if (Sync(HostNames(strDir), &store.records, std::string())) store.Save();
  auto it = store.records.find(strName);
  return it == store.records.end() ? std::string() : it->second.strShort;
}

bool LongNameOf(const std::string &strHostDir, const std::string &strShort, std::string *pLong) {
  if (strShort.find('~') == std::string::npos || !IsShortName(strShort) || !KeepsMetadata(strHostDir)) return false;
  auto find = [&](const Records &records) {
    for (const auto &r : records) {
      struct stat st;  // a record of a name the host removed does not count
      if (NamesEqual(r.second.strShort.c_str(), strShort.c_str()) &&
          lstat((strHostDir + "/" + r.first).c_str(), &st) == 0) {
        *pLong = r.first;
        return true;
      }
    }
    return false;
  };
  {
    Store store(strHostDir, false);
    if (find(store.records)) return true;
  }
  std::vector<std::string> names = HostNames(strHostDir);
  {
    // Only names without a short name yet can still answer.
    Store store(strHostDir, false);
    if (!Sync(names, &store.records, std::string())) return false;
  }
  Store store(strHostDir, true);
  if (Sync(names, &store.records, std::string())) store.Save();
  return find(store.records);
}

std::vector<FolderEntry> ListFolder(const std::string &strHostDir) {
  std::vector<std::string> names = HostNames(strHostDir);
  Records records;
  if (KeepsMetadata(strHostDir)) {
    bool bChanged;
    {
      Store store(strHostDir, false);
      records = store.records;
      bChanged = Sync(names, &records, std::string());
    }
    if (bChanged) {
      Store store(strHostDir, true);
      Sync(names, &store.records, std::string());
      store.Save();
      records = store.records;
    }
  }
  std::vector<FolderEntry> entries;
  for (const std::string &strName : names) {
    FolderEntry e;
    e.strName = strName;
    auto it = records.find(strName);
    if (it != records.end()) e.meta = it->second;
    entries.push_back(e);
  }
  return entries;
}

std::string GetMetaField(const std::string &strHostPath, const std::string &strKey) {
  FileMeta meta;
  if (!GetMeta(strHostPath, &meta)) return std::string();
  auto it = meta.fields.find(strKey);
  return it == meta.fields.end() ? std::string() : it->second;
}

void SetMetaField(const std::string &strHostPath, const std::string &strKey, const std::string &strValue) {
  UpdateRecord(strHostPath, [&](FileMeta *pMeta) {
    if (strValue.empty()) pMeta->fields.erase(strKey);
    else pMeta->fields[strKey] = strValue;
  });
}

void DropFolderStore(const std::string &strHostDir) { unlink(StorePath(strHostDir).c_str()); }

}  // namespace w32
