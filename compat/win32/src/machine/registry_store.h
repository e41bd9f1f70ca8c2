// The registry's storage: one SQLite database of keys and values per store.
//
// A machine's main store ("registry.db" in the machine folder) holds the keys MACHINE
// (HKEY_LOCAL_MACHINE) and USER (HKEY_USERS) below its root, and the table of hives loaded
// under them.  A hive file is a store of its own whose root is the loaded key.  Key and value
// names keep the case they were created with and are compared in their folded form; values
// keep their type and their bytes exactly as written.  Nothing is kept in memory between
// calls: every call is one short transaction, so the changes of other processes are seen at once.
#ifndef W32_SRC_REGISTRY_STORE_H
#define W32_SRC_REGISTRY_STORE_H

#include <w32layer.h>
#include <stdint.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace w32 {
namespace reg {

// The id of a store's root key.
constexpr int64_t kRootId = 1;

struct KeyRow {
  int64_t id = 0;
  int64_t parent = 0;
  std::string name;       // as created
  std::string cls;        // class text given at creation
  int64_t written = 0;    // last write time, FILETIME units
  bool bVolatile = false;
};

struct ValueRow {
  std::string name;
  DWORD type = 0;
  std::string data;       // raw bytes
};

// A hive loaded below MACHINE or USER of a main store.
struct HiveRow {
  int64_t root = 0;       // key id of MACHINE or USER in the main store
  std::string name;       // key name it is loaded as
  std::string file;       // host path of the hive file
};

// The folded form of a key or value name in an ANSI code page, in which names are compared and
// keys are ordered: the letters in upper case, as Windows orders them.
std::string FoldName(const std::string &str, UINT nCodePage);

// The current time in FILETIME units.
int64_t FileTimeNow();

class Store {
public:
  ~Store();
  Store(const Store &) = delete;
  Store &operator=(const Store &) = delete;

  // Opens a store file.  bMain: the machine's main store (write-ahead log, shared by every
  // process of the machine); otherwise a hive file (one file at rest).  bCreate makes a new
  // file.  *pbNew tells whether the store was empty and has just been given its tables.
  // Returns ERROR_SUCCESS, ERROR_NOT_REGISTRY_FILE for a file that is not a store, or an I/O error.
  // Names are folded in the machine's ANSI code page nCodePage.  When *pbNew comes back true, the
  // write transaction that made the tables is still open: the caller fills the store and commits.
  static DWORD Open(const std::string &strPath, bool bMain, bool bCreate, UINT nCodePage,
                    std::unique_ptr<Store> *pOut, bool *pbNew = nullptr);

  // Transactions: every call of the registry is one.  A write transaction takes the store's
  // write lock at once (waiting while another process holds it).
  DWORD Begin(bool bWrite);
  DWORD Commit();
  void Rollback();

  DWORD GetKey(int64_t id, KeyRow *pKey);  // ERROR_KEY_DELETED when it is gone
  DWORD FindChild(int64_t parent, const std::string &strName, KeyRow *pKey);  // ERROR_FILE_NOT_FOUND
  DWORD CreateChild(int64_t parent, const std::string &strName, const std::string &strClass, bool bVolatile,
                    KeyRow *pKey);
  DWORD Children(int64_t parent, std::vector<KeyRow> *pKeys);  // in the order of enumeration
  DWORD ChildAt(int64_t parent, DWORD dwIndex, KeyRow *pKey);  // ERROR_NO_MORE_ITEMS past the last
  DWORD CountChildren(int64_t parent, DWORD *pdwCount);
  DWORD DeleteTree(int64_t id);  // the key, its values and everything below it
  DWORD Touch(int64_t id);       // the key was written now

  DWORD Values(int64_t key, std::vector<ValueRow> *pValues);  // in the order of enumeration
  DWORD ValueAt(int64_t key, DWORD dwIndex, ValueRow *pValue);  // ERROR_NO_MORE_ITEMS past the last
  DWORD FindValue(int64_t key, const std::string &strName, ValueRow *pValue);  // ERROR_FILE_NOT_FOUND
  DWORD SetValue(int64_t key, const std::string &strName, DWORD dwType, const std::string &strData);
  DWORD DeleteValue(int64_t key, const std::string &strName);  // ERROR_FILE_NOT_FOUND

  // The security a key keeps ("" when none; an empty text removes it).
  DWORD GetSecurity(int64_t key, std::string *pSecurity);
  DWORD SetSecurity(int64_t key, const std::string &strSecurity);

  // Facts a store keeps about itself ("user": the key of the profile's user below USER).
  DWORD GetMeta(const std::string &strName, std::string *pValue);  // ERROR_FILE_NOT_FOUND
  DWORD SetMeta(const std::string &strName, const std::string &strValue);

  // Volatile keys go when the machine restarts.
  DWORD DeleteVolatileKeys();

  // The hive table of a main store.
  DWORD Hives(std::vector<HiveRow> *pHives);
  DWORD FindHive(int64_t root, const std::string &strName, HiveRow *pHive);  // ERROR_FILE_NOT_FOUND
  DWORD AddHive(const HiveRow &hive);
  DWORD RemoveHive(int64_t root, const std::string &strName);

private:
  Store() = default;
  sqlite3_stmt *Prepare(const char *pszSql);
  DWORD Exec(const char *pszSql);
  DWORD ReadKey(sqlite3_stmt *st, KeyRow *pKey);
  std::string Fold(const std::string &str) const { return FoldName(str, m_nCodePage); }

  sqlite3 *m_db = nullptr;
  UINT m_nCodePage = 1252;
  std::map<const char *, sqlite3_stmt *> m_statements;
};

// Fills a new main store, inside the transaction that made it, with what a fresh Windows of the
// profile holds below HKEY_LOCAL_MACHINE and HKEY_USERS\.DEFAULT (registry_seed.cpp).
DWORD FillNewRegistry(Store &store, const std::string &strFolder, const W32Profile &profile);
// Makes a user's own keys below USER, as Windows does when the user first logs on: shell folders,
// Internet settings, environment, and (on Windows NT, for a SID) the entry in ProfileList; also
// makes the user's profile folders.  Runs in a write transaction of the main store.
DWORD FillUserRegistry(Store &store, const std::string &strFolder, const W32Profile &profile,
                       const std::string &strUserKey, const std::string &strUserName);

}  // namespace reg
}  // namespace w32

#endif
