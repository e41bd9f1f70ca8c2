// The registry's storage over SQLite (see registry_store.h).
#include "registry_store.h"

#include "kernel32/codepage.h"

#include <sqlite3.h>
#include <string.h>
#include <time.h>

namespace w32 {
namespace reg {

namespace {

// A call waits this long for another process's write to end before it fails.
constexpr int kBusyTimeoutMs = 30000;

// The security kept with keys (added after the first stores: older stores get it when opened).
#define KEY_SECURITY_TABLE "CREATE TABLE IF NOT EXISTS key_security(key INTEGER PRIMARY KEY, sd TEXT NOT NULL)"

// fold holds the name as FoldName gives it, and the unique index on (parent, fold) keeps two
// subkeys from differing by case alone. AUTOINCREMENT stops SQLite from giving a deleted key's id
// to a new one, so a stale id misses in GetKey instead of reaching another key. seq orders a key's
// values for enumeration.
const char kSchema[] =
    "CREATE TABLE IF NOT EXISTS meta(name TEXT PRIMARY KEY, value TEXT);"
    "CREATE TABLE IF NOT EXISTS key(id INTEGER PRIMARY KEY AUTOINCREMENT, parent INTEGER NOT NULL,"
    " name TEXT NOT NULL, fold TEXT NOT NULL, class TEXT NOT NULL DEFAULT '', written INTEGER NOT NULL DEFAULT 0,"
    " volatile INTEGER NOT NULL DEFAULT 0);"
    "CREATE UNIQUE INDEX IF NOT EXISTS key_child ON key(parent, fold);"
    "CREATE TABLE IF NOT EXISTS value(key INTEGER NOT NULL, fold TEXT NOT NULL, name TEXT NOT NULL,"
    " seq INTEGER NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, fold)) WITHOUT ROWID;"
    "CREATE INDEX IF NOT EXISTS value_order ON value(key, seq);"
    "CREATE TABLE IF NOT EXISTS hive(root INTEGER NOT NULL, fold TEXT NOT NULL, name TEXT NOT NULL,"
    " file TEXT NOT NULL, PRIMARY KEY(root, fold));"
    "INSERT OR IGNORE INTO meta(name, value) VALUES('format', '1');"
    KEY_SECURITY_TABLE ";";

// The low byte is SQLite's primary code; an extended code carries detail above it, so
// SQLITE_IOERR_READ, 266, reduces to SQLITE_IOERR, 10. Codes without a case, among them a busy
// timeout and a broken constraint, become ERROR_REGISTRY_IO_FAILED.
DWORD ErrorFromSqlite(int rc) {
  switch (rc & 0xFF) {
    case SQLITE_OK: case SQLITE_ROW: case SQLITE_DONE: return ERROR_SUCCESS;
    case SQLITE_CORRUPT: return ERROR_REGISTRY_CORRUPT;
    case SQLITE_NOTADB: return ERROR_NOT_REGISTRY_FILE;
    case SQLITE_NOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    default: return ERROR_REGISTRY_IO_FAILED;
  }
}

// Statement helpers: bind text and blobs with their exact lengths.
void BindText(sqlite3_stmt *st, int i, const std::string &str) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes at once, which callers need because they pass
  // temporaries such as the result of Fold. Parameters count from 1, the columns in ColumnBytes
  // from 0.
  sqlite3_bind_text(st, i, str.data(), int(str.size()), SQLITE_TRANSIENT);
}

std::string ColumnBytes(sqlite3_stmt *st, int i) {
  const void *p = sqlite3_column_blob(st, i);
  int n = sqlite3_column_bytes(st, i);
  return p ? std::string(static_cast<const char *>(p), size_t(n)) : std::string();
}

// Runs a statement to its end; returns the Windows error code.
DWORD StepDone(sqlite3_stmt *st) {
  int rc = sqlite3_step(st);
  sqlite3_reset(st);
  return rc == SQLITE_DONE ? ERROR_SUCCESS : ErrorFromSqlite(rc);
}

}  // namespace

// Gives the form in which names are compared and stored in the fold columns. Without a table for
// the code page just a to z change, so "Run" and "RUN" meet while bytes from 0x80 up stay as they
// are. Because folds are saved, a store must be opened with the code page it was written with, or
// names outside ASCII may no longer be found.
std::string FoldName(const std::string &str, UINT nCodePage) {
  std::string strFold = str;
  if (const CodePageTable *pTable = FindCodePage(nCodePage)) {
    MapCase(*pTable, &strFold[0], strFold.size(), true);
  } else {
    for (char &c : strFold)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  }
  return strFold;
}

// The Unix time 0 gives 116444736000000000. The clock can be set back, so a later write may carry
// an earlier time.
int64_t FileTimeNow() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  // FILETIME counts 100-nanosecond steps since 1601-01-01.
  return (int64_t(ts.tv_sec) + 11644473600LL) * 10000000LL + ts.tv_nsec / 100;
}

Store::~Store() {
  // sqlite3_close refuses while statements are left, so they are finalized first. Closing rolls
  // back a transaction still open, which undoes a new store dropped before its commit.
  for (auto &it : m_statements) sqlite3_finalize(it.second);
  if (m_db) sqlite3_close(m_db);
}

// Opens a database, looks whether it is a store and creates the tables in an empty one. *pOut is
// set on success alone. When *pbNew comes back true, the write transaction is still open: the
// caller must end it with Commit or Rollback, and other writers wait until then. With a null pbNew
// a new store is committed here with just its root key.
DWORD Store::Open(const std::string &strPath, bool bMain, bool bCreate, UINT nCodePage,
                  std::unique_ptr<Store> *pOut, bool *pbNew) {
  if (pbNew) *pbNew = false;
  sqlite3 *db = nullptr;
  // NOMUTEX leaves out SQLite's lock on the connection, so one Store must not be used by two
  // threads at the same time.
  int nFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (bCreate ? SQLITE_OPEN_CREATE : 0);
  int rc = sqlite3_open_v2(strPath.c_str(), &db, nFlags, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_close(db);
    return rc == SQLITE_CANTOPEN ? ERROR_FILE_NOT_FOUND : ErrorFromSqlite(rc);
  }
  std::unique_ptr<Store> store(new Store);
  store->m_db = db;
  store->m_nCodePage = nCodePage;
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  sqlite3_extended_result_codes(db, 0);
  // Reading the journal mode reads the file's header: a file that is no database fails here.
  std::string strMode;
  {
    sqlite3_stmt *st = store->Prepare("PRAGMA journal_mode");
    if (!st) return ErrorFromSqlite(sqlite3_errcode(db));
    rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) strMode = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
    sqlite3_reset(st);
    if (rc != SQLITE_ROW) return ErrorFromSqlite(rc);
  }
  // WAL lets readers go on while one process writes. The file remembers the mode, so the switch is
  // needed once; it cannot be made inside a transaction and so stands before Begin. Other stores
  // keep the mode they have.
  if (bMain && strMode != "wal") {
    if (DWORD dw = store->Exec("PRAGMA journal_mode=WAL")) return dw;
  }
  if (bMain) store->Exec("PRAGMA synchronous=NORMAL");
  // Taking the write lock before looking at the tables settles a race: of two processes opening
  // the same empty file, the second waits and then finds the first one's tables.
  if (DWORD dw = store->Begin(true)) return dw;
  // A store has its tables; an empty file gets them now; any other database is refused.
  int nOurs = 0, nTables = 0;
  {
    sqlite3_stmt *st = store->Prepare("SELECT name FROM sqlite_master WHERE type='table'");
    if (!st) {
      store->Rollback();
      return ErrorFromSqlite(sqlite3_errcode(db));
    }
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
      const char *psz = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
      ++nTables;
      if (psz && strcmp(psz, "key") == 0) ++nOurs;
    }
    sqlite3_reset(st);
    if (rc != SQLITE_DONE) {
      store->Rollback();
      return ErrorFromSqlite(rc);
    }
  }
  if (!nOurs && nTables) {
    store->Rollback();
    return ERROR_NOT_REGISTRY_FILE;
  }
  if (!nOurs) {
    if (DWORD dw = store->Exec(kSchema)) {
      store->Rollback();
      return dw;
    }
    // The root has the id 1 and the parent 0, which is no key's id; DeleteTree uses the 0 to see
    // that there is no parent to touch.
    sqlite3_stmt *st = store->Prepare("INSERT INTO key(id, parent, name, fold, written) VALUES(1, 0, '', '', ?)");
    sqlite3_bind_int64(st, 1, FileTimeNow());
    if (DWORD dw = StepDone(st)) {
      store->Rollback();
      return dw;
    }
    if (pbNew) *pbNew = true;
  }
  if (nOurs) {
    if (DWORD dw = store->Exec(KEY_SECURITY_TABLE)) {
      store->Rollback();
      return dw;
    }
  }
  if (pbNew && *pbNew) {
    // The caller fills a new store inside this transaction and commits it.
    *pOut = std::move(store);
    return ERROR_SUCCESS;
  }
  if (DWORD dw = store->Commit()) return dw;
  *pOut = std::move(store);
  return ERROR_SUCCESS;
}

// Compiles a statement once and keeps it until the Store is destroyed, so callers reset it and
// must not finalize it. The same pszSql gives the same statement: one run must be reset before the
// next begins, or the two would share one cursor. Null means failure, and nothing is cached then.
sqlite3_stmt *Store::Prepare(const char *pszSql) {
  auto it = m_statements.find(pszSql);
  if (it != m_statements.end()) return it->second;
  sqlite3_stmt *st = nullptr;
  if (sqlite3_prepare_v2(m_db, pszSql, -1, &st, nullptr) != SQLITE_OK) return nullptr;
  m_statements[pszSql] = st;
  return st;
}

DWORD Store::Exec(const char *pszSql) {
  return ErrorFromSqlite(sqlite3_exec(m_db, pszSql, nullptr, nullptr, nullptr));
}

// IMMEDIATE takes the write lock at once, waiting up to the busy timeout. A plain BEGIN takes
// locks when a statement first needs them, so a write late in such a transaction can still fail as
// busy.
DWORD Store::Begin(bool bWrite) { return Exec(bWrite ? "BEGIN IMMEDIATE" : "BEGIN"); }

DWORD Store::Commit() {
  DWORD dw = Exec("COMMIT");
  if (dw) Rollback();
  return dw;
}

void Store::Rollback() {
  // Autocommit is on when no transaction is open, which is also the case after SQLite has itself
  // rolled back on an error. The test lets error paths call Rollback without knowing which state
  // they are in.
  if (!sqlite3_get_autocommit(m_db)) Exec("ROLLBACK");
}

namespace {

// The column numbers follow KEY_COLUMNS; the two must be changed together. FillHive and FillValue
// depend in the same way on the order in their SELECTs.
void FillKey(sqlite3_stmt *st, KeyRow *pKey) {
  pKey->id = sqlite3_column_int64(st, 0);
  pKey->parent = sqlite3_column_int64(st, 1);
  pKey->name = ColumnBytes(st, 2);
  pKey->cls = ColumnBytes(st, 3);
  pKey->written = sqlite3_column_int64(st, 4);
  pKey->bVolatile = sqlite3_column_int(st, 5) != 0;
}

void FillHive(sqlite3_stmt *st, HiveRow *pHive) {
  pHive->root = sqlite3_column_int64(st, 0);
  pHive->name = ColumnBytes(st, 1);
  pHive->file = ColumnBytes(st, 2);
}

void FillValue(sqlite3_stmt *st, ValueRow *pValue) {
  pValue->name = ColumnBytes(st, 0);
  pValue->type = DWORD(sqlite3_column_int64(st, 1));
  pValue->data = ColumnBytes(st, 2);
}

// Reads the one row of a statement; ERROR_FILE_NOT_FOUND when there is none.
template <typename Row, typename Fill>
DWORD ReadRow(sqlite3_stmt *st, Row *pRow, Fill fill) {
  int rc = sqlite3_step(st);
  // A null pRow turns the call into a test for existence. Filling comes before the reset, which
  // invalidates the columns.
  if (rc == SQLITE_ROW && pRow) fill(st, pRow);
  sqlite3_reset(st);
  if (rc == SQLITE_ROW) return ERROR_SUCCESS;
  return rc == SQLITE_DONE ? ERROR_FILE_NOT_FOUND : ErrorFromSqlite(rc);
}

// Reads every row of a statement.
template <typename Row, typename Fill>
DWORD ReadRows(sqlite3_stmt *st, std::vector<Row> *pRows, Fill fill) {
  pRows->clear();
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    pRows->emplace_back();
    fill(st, &pRows->back());
  }
  sqlite3_reset(st);
  return rc == SQLITE_DONE ? ERROR_SUCCESS : ErrorFromSqlite(rc);
}

}  // namespace

DWORD Store::ReadKey(sqlite3_stmt *st, KeyRow *pKey) {
  return ReadRow(st, pKey, FillKey);
}


#define KEY_COLUMNS "id, parent, name, class, written, volatile"

DWORD Store::GetKey(int64_t id, KeyRow *pKey) {
  sqlite3_stmt *st = Prepare("SELECT " KEY_COLUMNS " FROM key WHERE id = ?");
  if (!st) return ERROR_REGISTRY_IO_FAILED;
  sqlite3_bind_int64(st, 1, id);
  DWORD dw = ReadKey(st, pKey);
  return dw == ERROR_FILE_NOT_FOUND ? ERROR_KEY_DELETED : dw;
}

DWORD Store::FindChild(int64_t parent, const std::string &strName, KeyRow *pKey) {
  sqlite3_stmt *st = Prepare("SELECT " KEY_COLUMNS " FROM key WHERE parent = ? AND fold = ?");
  if (!st) return ERROR_REGISTRY_IO_FAILED;
  sqlite3_bind_int64(st, 1, parent);
  BindText(st, 2, Fold(strName));
  return ReadKey(st, pKey);
}

// Does not look for an existing key: a second one with the same folded name breaks the unique
// index and returns ERROR_REGISTRY_IO_FAILED, so callers try FindChild first. The insert and the
// parent's Touch are separate statements, which take effect together only inside a caller's
// transaction.
DWORD Store::CreateChild(int64_t parent, const std::string &strName, const std::string &strClass, bool bVolatile,
                         KeyRow *pKey) {
  sqlite3_stmt *st =
      Prepare("INSERT INTO key(parent, name, fold, class, written, volatile) VALUES(?, ?, ?, ?, ?, ?)");
  if (!st) return ERROR_REGISTRY_IO_FAILED;
  int64_t now = FileTimeNow();
  sqlite3_bind_int64(st, 1, parent);
  BindText(st, 2, strName);
  BindText(st, 3, Fold(strName));
  BindText(st, 4, strClass);
  sqlite3_bind_int64(st, 5, now);
  sqlite3_bind_int(st, 6, bVolatile ? 1 : 0);
  if (DWORD dw = StepDone(st)) return dw;
  if (pKey) {
    pKey->id = sqlite3_last_insert_rowid(m_db);
    pKey->parent = parent;
    pKey->name = strName;
    pKey->cls = strClass;
    pKey->written = now;
    pKey->bVolatile = bVolatile;
  }
  return Touch(parent);
}

DWORD Store::Children(int64_t parent, std::vector<KeyRow> *pKeys) {
  sqlite3_stmt *st = Prepare("SELECT " KEY_COLUMNS " FROM key WHERE parent = ? ORDER BY fold");
  if (!st) return ERROR_REGISTRY_IO_FAILED;
  sqlite3_bind_int64(st, 1, parent);
  return ReadRows(st, pKeys, FillKey);
}

// Uses the same order as Children, so index 0 is the first by folded name. The position is counted
// afresh on each call; a key added or deleted in between can shift the indexes after it.
DWORD Store::ChildAt(int64_t parent, DWORD dwIndex, KeyRow *pKey) {
  sqlite3_stmt *st = Prepare("SELECT " KEY_COLUMNS " FROM key WHERE parent = ? ORDER BY fold LIMIT 1 OFFSET ?");
  if (!st) return ERROR_REGISTRY_IO_FAILED;
  sqlite3_bind_int64(st, 1, parent);
  sqlite3_bind_int64(st, 2, dwIndex);
  DWORD dw = ReadKey(st, pKey);
  return dw == ERROR_FILE_NOT_FOUND ? ERROR_NO_MORE_ITEMS : dw;
}

DWORD Store::CountChildren(int64_t parent, DWORD *pdwCount) {
  sqlite3_stmt *st = Prepare("SELECT COUNT(*) FROM key WHERE parent = ?");
  if (!st) return ERROR_REGISTRY_IO_FAILED;
  sqlite3_bind_int64(st, 1, parent);
  int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) *pdwCount = DWORD(sqlite3_column_int64(st, 0));
  sqlite3_reset(st);
  return rc == SQLITE_ROW ? ERROR_SUCCESS : ErrorFromSqlite(rc);
}

// Collects ?1 and everything below it: for key 5 with child 8, whose child is 9, the tree is 5, 8
// and 9.
#define TREE_OF_KEY "WITH RECURSIVE tree(id) AS (SELECT ?1 UNION ALL SELECT key.id FROM key JOIN tree ON key.parent = tree.id) "

// The key rows go last, because each statement works out the tree anew from the key table; with
// them gone first, the values and security of the descendants could not be found. GetKey at the
// start supplies the parent and reports an id already deleted.
DWORD Store::DeleteTree(int64_t id) {
  KeyRow key;
  if (DWORD dw = GetKey(id, &key)) return dw;
  sqlite3_stmt *st = Prepare(TREE_OF_KEY "DELETE FROM value WHERE key IN (SELECT id FROM tree)");
  if (!st) return ERROR_REGISTRY_IO_FAILED;
  sqlite3_bind_int64(st, 1, id);
  if (DWORD dw = StepDone(st)) return dw;
  st = Prepare(TREE_OF_KEY "DELETE FROM key_security WHERE key IN (SELECT id FROM tree)");
  if (!st) return ERROR_REGISTRY_IO_FAILED;
  sqlite3_bind_int64(st, 1, id);
  if (DWORD dw = StepDone(st)) return dw;
  st = Prepare(TREE_OF_KEY "DELETE FROM key WHERE id IN (SELECT id FROM tree)");
  if (!st) return ERROR_REGISTRY_IO_FAILED;
  sqlite3_bind_int64(st, 1, id);
  if (DWORD dw = StepDone(st)) return dw;
  return key.parent ? Touch(key.parent) : ERROR_SUCCESS;
}

DWORD Store::Touch(int64_t id) {
  sqlite3_stmt *st = Prepare("UPDATE key SET written = ? WHERE id = ?");
  if (!st) return ERROR_REGISTRY_IO_FAILED;
  sqlite3_bind_int64(st, 1, FileTimeNow());
  sqlite3_bind_int64(st, 2, id);
  return StepDone(st);
}

DWORD Store::Values(int64_t key, std::vector<ValueRow> *pValues) {
  sqlite3_stmt *st = Prepare("SELECT name, type, data FROM value WHERE key = ? ORDER BY seq");
  if (!st) return ERROR_REGISTRY_IO_FAILED;
  sqlite3_bind_int64(st, 1, key);
  return ReadRows(st, pValues, FillValue);
}

DWORD Store::ValueAt(int64_t key, DWORD dwIndex, ValueRow *pValue) {
  sqlite3_stmt *st = Prepare("SELECT name, type, data FROM value WHERE key = ? ORDER BY seq LIMIT 1 OFFSET ?");
  if (!st) return ERROR_REGISTRY_IO_FAILED;
  sqlite3_bind_int64(st, 1, key);
  sqlite3_bind_int64(st, 2, dwIndex);
  DWORD dw = ReadRow(st, pValue, FillValue);
  return dw == ERROR_FILE_NOT_FOUND ? ERROR_NO_MORE_ITEMS : dw;
}

DWORD Store::FindValue(int64_t key, const std::string &strName, ValueRow *pValue) {
  sqlite3_stmt *st = Prepare("SELECT name, type, data FROM value WHERE key = ? AND fold = ?");
  if (!st) return ERROR_REGISTRY_IO_FAILED;
  sqlite3_bind_int64(st, 1, key);
  BindText(st, 2, Fold(strName));
  return ReadRow(st, pValue, FillValue);
}

// A new value takes the highest seq of its key plus one, or 1 in an empty key: after 1, 2 and 3,
// deleting 2 leaves a gap and the next value gets 4.
DWORD Store::SetValue(int64_t key, const std::string &strName, DWORD dwType, const std::string &strData) {
  // A value that exists keeps its name's spelling and its place in the order of enumeration.
  sqlite3_stmt *st = Prepare(
      "INSERT INTO value(key, fold, name, seq, type, data) VALUES(?1, ?2, ?3,"
      " (SELECT IFNULL(MAX(seq), 0) + 1 FROM value WHERE key = ?1), ?4, ?5)"
      " ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data");
  if (!st) return ERROR_REGISTRY_IO_FAILED;
  sqlite3_bind_int64(st, 1, key);
  BindText(st, 2, Fold(strName));
  BindText(st, 3, strName);
  sqlite3_bind_int64(st, 4, dwType);
  sqlite3_bind_blob(st, 5, strData.data(), int(strData.size()), SQLITE_TRANSIENT);
  if (DWORD dw = StepDone(st)) return dw;
  return Touch(key);
}

DWORD Store::DeleteValue(int64_t key, const std::string &strName) {
  sqlite3_stmt *st = Prepare("DELETE FROM value WHERE key = ? AND fold = ?");
  if (!st) return ERROR_REGISTRY_IO_FAILED;
  sqlite3_bind_int64(st, 1, key);
  BindText(st, 2, Fold(strName));
  if (DWORD dw = StepDone(st)) return dw;
  // Must be read before Touch, whose UPDATE would replace the count.
  if (sqlite3_changes(m_db) == 0) return ERROR_FILE_NOT_FOUND;
  return Touch(key);
}

DWORD Store::GetMeta(const std::string &strName, std::string *pValue) {
  sqlite3_stmt *st = Prepare("SELECT value FROM meta WHERE name = ?");
  if (!st) return ERROR_REGISTRY_IO_FAILED;
  BindText(st, 1, strName);
  return ReadRow(st, pValue, [](sqlite3_stmt *s, std::string *p) { *p = ColumnBytes(s, 0); });
}

// A key without a row here gives success with an empty string; whether the key itself exists is
// not checked.
DWORD Store::GetSecurity(int64_t key, std::string *pSecurity) {
  sqlite3_stmt *st = Prepare("SELECT sd FROM key_security WHERE key = ?");
  if (!st) return ERROR_REGISTRY_IO_FAILED;
  sqlite3_bind_int64(st, 1, key);
  DWORD dw = ReadRow(st, pSecurity, [](sqlite3_stmt *s, std::string *p) { *p = ColumnBytes(s, 0); });
  if (dw == ERROR_FILE_NOT_FOUND) {
    pSecurity->clear();
    return ERROR_SUCCESS;
  }
  return dw;
}

// An empty string deletes the row, the state GetSecurity reports as empty. That statement has no
// ?2, so nothing is bound to it.
DWORD Store::SetSecurity(int64_t key, const std::string &strSecurity) {
  sqlite3_stmt *st = Prepare(strSecurity.empty() ? "DELETE FROM key_security WHERE key = ?1"
                                                 : "INSERT OR REPLACE INTO key_security(key, sd) VALUES(?1, ?2)");
  if (!st) return ERROR_REGISTRY_IO_FAILED;
  sqlite3_bind_int64(st, 1, key);
  if (!strSecurity.empty()) BindText(st, 2, strSecurity);
  return StepDone(st);
}

DWORD Store::SetMeta(const std::string &strName, const std::string &strValue) {
  sqlite3_stmt *st = Prepare("INSERT OR REPLACE INTO meta(name, value) VALUES(?, ?)");
  if (!st) return ERROR_REGISTRY_IO_FAILED;
  BindText(st, 1, strName);
  BindText(st, 2, strValue);
  return StepDone(st);
}

// The ids are gathered before the first deletion, since deleting from the table while the SELECT
// steps through it could change what it returns. Keys below a volatile one go too, volatile or
// not. With 10 and its child 12 both listed, deleting 10 removes 12, and the later
// ERROR_KEY_DELETED for 12 is passed over.
DWORD Store::DeleteVolatileKeys() {
  std::vector<int64_t> ids;
  sqlite3_stmt *st = Prepare("SELECT id FROM key WHERE volatile <> 0");
  if (!st) return ERROR_REGISTRY_IO_FAILED;
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(st, 0));
  sqlite3_reset(st);
  if (rc != SQLITE_DONE) return ErrorFromSqlite(rc);
  for (int64_t id : ids) {
    DWORD dw = DeleteTree(id);
    if (dw && dw != ERROR_KEY_DELETED) return dw;  // a key below another volatile key went with it
  }
  return ERROR_SUCCESS;
}

DWORD Store::Hives(std::vector<HiveRow> *pHives) {
  sqlite3_stmt *st = Prepare("SELECT root, name, file FROM hive ORDER BY root, fold");
  if (!st) return ERROR_REGISTRY_IO_FAILED;
  return ReadRows(st, pHives, FillHive);
}

DWORD Store::FindHive(int64_t root, const std::string &strName, HiveRow *pHive) {
  sqlite3_stmt *st = Prepare("SELECT root, name, file FROM hive WHERE root = ? AND fold = ?");
  if (!st) return ERROR_REGISTRY_IO_FAILED;
  sqlite3_bind_int64(st, 1, root);
  BindText(st, 2, Fold(strName));
  return ReadRow(st, pHive, FillHive);
}

// A second hive with the same root and folded name breaks the primary key and returns
// ERROR_REGISTRY_IO_FAILED.
DWORD Store::AddHive(const HiveRow &hive) {
  sqlite3_stmt *st = Prepare("INSERT INTO hive(root, fold, name, file) VALUES(?, ?, ?, ?)");
  if (!st) return ERROR_REGISTRY_IO_FAILED;
  sqlite3_bind_int64(st, 1, hive.root);
  BindText(st, 2, Fold(hive.name));
  BindText(st, 3, hive.name);
  BindText(st, 4, hive.file);
  return StepDone(st);
}

// Removes the record alone, not the file it names; a hive that is not listed also gives success,
// unlike a missing value in DeleteValue.
DWORD Store::RemoveHive(int64_t root, const std::string &strName) {
  sqlite3_stmt *st = Prepare("DELETE FROM hive WHERE root = ? AND fold = ?");
  if (!st) return ERROR_REGISTRY_IO_FAILED;
  sqlite3_bind_int64(st, 1, root);
  BindText(st, 2, Fold(strName));
  return StepDone(st);
}

}  // namespace reg
}  // namespace w32
