// The ODBC driver manager's environment and connection handles (odbc32.dll).  An environment
// is freed only when its connections are; a handle that is not one of ours, or of the wrong
// kind, gives SQL_INVALID_HANDLE, as the driver manager checks them.
#include <sql.h>

#include <mutex>
#include <set>

namespace {

struct Environment {
  int nConnections = 0;
};
struct Connection {
  Environment *pEnvironment;
};

std::mutex g_lock;
std::set<Environment *> g_environments;
std::set<Connection *> g_connections;

}  // namespace

W32API_FN SQLRETURN WINAPI SQLAllocEnv(SQLHENV *phenv) {
  if (!phenv) return SQL_ERROR;
  std::lock_guard<std::mutex> lock(g_lock);
  Environment *p = new Environment;
  g_environments.insert(p);
  *phenv = p;
  return SQL_SUCCESS;
}

W32API_FN SQLRETURN WINAPI SQLFreeEnv(SQLHENV henv) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = g_environments.find(static_cast<Environment *>(henv));
  if (it == g_environments.end()) return SQL_INVALID_HANDLE;
  if ((*it)->nConnections) return SQL_ERROR;  // function sequence error: connections are open
  delete *it;
  g_environments.erase(it);
  return SQL_SUCCESS;
}

W32API_FN SQLRETURN WINAPI SQLAllocConnect(SQLHENV henv, SQLHDBC *phdbc) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = g_environments.find(static_cast<Environment *>(henv));
  if (it == g_environments.end()) return SQL_INVALID_HANDLE;
  if (!phdbc) return SQL_ERROR;
  Connection *p = new Connection{*it};
  ++(*it)->nConnections;
  g_connections.insert(p);
  *phdbc = p;
  return SQL_SUCCESS;
}

W32API_FN SQLRETURN WINAPI SQLFreeConnect(SQLHDBC hdbc) {
  std::lock_guard<std::mutex> lock(g_lock);
  auto it = g_connections.find(static_cast<Connection *>(hdbc));
  if (it == g_connections.end()) return SQL_INVALID_HANDLE;
  --(*it)->pEnvironment->nConnections;
  delete *it;
  g_connections.erase(it);
  return SQL_SUCCESS;
}
