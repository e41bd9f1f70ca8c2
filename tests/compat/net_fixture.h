// The network test servers (tests/servers/start.sh) for tests that talk to real servers on
// 127.0.0.1: started once per test binary when the first network test needs them, stopped when
// the binary ends (and by their own watchdog should it die).
#ifndef TESTS_COMPAT_NET_FIXTURE_H
#define TESTS_COMPAT_NET_FIXTURE_H

#include <gtest/gtest.h>

#include "machine_fixture.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

class NetServers {
public:
  // The servers, started on first use.
  static NetServers &Get() {
    static NetServers *s_pServers = new NetServers;
    std::call_once(s_pServers->m_once, [] { s_pServers->Start(); });
    return *s_pServers;
  }

  // Stops the servers when they were started (the test binary ends).
  static void StopIfStarted(NetServers *p) {
    if (p && p->m_bStarted) {
      std::string strCommand = "'" + ScriptDir() + "/stop.sh' '" + p->m_strState + "'";
      if (system(strCommand.c_str()) != 0) fprintf(stderr, "net_fixture: %s failed\n", strCommand.c_str());
      std::error_code ec;
      std::filesystem::remove_all(p->m_strState, ec);
      p->m_bStarted = false;
    }
  }

  bool Started() const { return m_bStarted; }
  const std::string &Error() const { return m_strError; }
  // Is the server (nginx, tinyproxy, danted) left out because its program is not installed?
  bool IsMissing(const std::string &strName) const {
    std::istringstream words(Value("MISSING"));
    std::string strWord;
    while (words >> strWord)
      if (strWord == strName) return true;
    return false;
  }
  std::string Value(const std::string &strName) const {
    auto it = m_values.find(strName);
    return it == m_values.end() ? std::string() : it->second;
  }
  int Port(const std::string &strName) const { return atoi(Value(strName).c_str()); }
  std::string DocRoot() const { return Value("DOCROOT"); }

  // The raw requests the fault server has logged, oldest first ("http" or "socks" ones).
  std::vector<std::string> Requests(const std::string &strKind = "http") const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto &entry : std::filesystem::directory_iterator(Value("REQUEST_LOG"), ec)) {
      std::string strName = entry.path().filename().string();
      if (strName[0] != '.' && entry.path().extension() == "." + strKind) names.push_back(entry.path().string());
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> requests;
    for (const std::string &strPath : names) {
      std::ifstream in(strPath, std::ios::binary);
      std::ostringstream ss;
      ss << in.rdbuf();
      requests.push_back(ss.str());
    }
    return requests;
  }

  // The state folder (logs, the SOCKS stub's reply file "socks4-reply").
  const std::string &State() const { return m_strState; }

private:
  static std::string ScriptDir() {
    if (const char *psz = getenv("TOVAK_SOURCE_DIR")) return std::string(psz) + "/tests/servers";
    return (std::filesystem::path(__FILE__).parent_path().parent_path() / "servers").string();
  }

  // Starts the servers; a second and third try cover a free port that another process took
  // between start.sh finding it and a server binding it.
  void Start() {
    for (int nTry = 0; nTry < 3 && !m_bStarted; nTry++) {
      if (nTry > 0) {
        std::error_code ec;
        std::filesystem::remove_all(m_strState, ec);
      }
      TryStart();
    }
    if (!m_bStarted) return;
    static Environment *s_pEnvironment = new Environment(this);
    ::testing::AddGlobalTestEnvironment(s_pEnvironment);
  }

  void TryStart() {
    m_values.clear();
    char szTemplate[] = "/tmp/w32net-XXXXXX";
    if (!mkdtemp(szTemplate)) {
      m_strError = "cannot make a state folder";
      return;
    }
    m_strState = szTemplate;
    std::string strCommand = "TEST_SERVERS_OWNER=" + std::to_string(getpid()) +
                             " TEST_SERVERS_LIFETIME=1200 '" + ScriptDir() + "/start.sh' '" + m_strState +
                             "' >'" + m_strState + "/start.log' 2>&1";
    int nResult = system(strCommand.c_str());
    std::ifstream in(m_strState + "/ports.env");
    std::string strLine;
    while (std::getline(in, strLine)) {
      size_t nEqual = strLine.find('=');
      if (nEqual == std::string::npos) continue;
      std::string strValue = strLine.substr(nEqual + 1);
      if (strValue.size() >= 2 && strValue.front() == '"' && strValue.back() == '"')
        strValue = strValue.substr(1, strValue.size() - 2);
      m_values[strLine.substr(0, nEqual)] = strValue;
    }
    if (nResult != 0 || m_values.empty()) {
      std::ifstream log(m_strState + "/start.log");
      std::ostringstream ss;
      ss << log.rdbuf();
      m_strError = "tests/servers/start.sh failed: " + ss.str();
      return;
    }
    m_bStarted = true;
  }

  // Stops the servers after the last test (registered once the servers run).
  class Environment : public ::testing::Environment {
  public:
    explicit Environment(NetServers *p) : m_p(p) {}
    void TearDown() override { StopIfStarted(m_p); }

  private:
    NetServers *m_p;
  };

  std::once_flag m_once;
  bool m_bStarted = false;
  std::string m_strError;
  std::string m_strState;
  std::map<std::string, std::string> m_values;
};

// A fresh machine and the running servers.  Tests that need nginx, tinyproxy or danted start
// with REQUIRE_SERVER: without the program the test is skipped (scripts/setup.sh installs it).
class NetTest : public MachineTest {
protected:
  void SetUp() override {
    MachineTest::SetUp();
    NetServers &servers = NetServers::Get();
    ASSERT_TRUE(servers.Started()) << servers.Error();
  }

  static NetServers &Servers() { return NetServers::Get(); }

  // The body byte i of the fault server's answers: 'a' + i % 26.
  static std::string Pattern(size_t nStart, size_t nCount) {
    std::string str(nCount, 'a');
    for (size_t i = 0; i < nCount; i++) str[i] = (char)('a' + (nStart + i) % 26);
    return str;
  }
};

#define REQUIRE_SERVER(name)                                                                    \
  do {                                                                                          \
    if (Servers().IsMissing(name)) GTEST_SKIP() << name " is not installed (scripts/setup.sh installs it)"; \
  } while (0)

#endif
