// What the transfer tests share: a fresh machine with a run folder per test, the test servers,
// a progress recorder that can cancel, the log, the virtual clock, and a scripted server of the
// test's own that answers each connection with the next canned answer.
#ifndef TESTS_UPDATE_TRANSFER_FIXTURE_H
#define TESTS_UPDATE_TRANSFER_FIXTURE_H

#include <windows.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../compat/net_fixture.h"
#include "foundation/context.h"
#include "foundation/setuplog.h"
#include "update/movrel.h"

// One progress event as the client reported it.
struct ProgressEvent {
  int nEvent;
  int nValue;
  std::string strText;
  DWORD dwTick;  // the machine's tick count when it came
};

// Records the events of every client made with Callback; Cancel decides when to answer -1.
struct ProgressRecorder {
  static std::vector<ProgressEvent> &Events() {
    static std::vector<ProgressEvent> s_events;
    return s_events;
  }
  static std::function<bool(const ProgressEvent &)> &Cancel() {
    static std::function<bool(const ProgressEvent &)> s_cancel;
    return s_cancel;
  }
  static int Callback(int nEvent, int nValue, const char *pszText) {
    Events().push_back({nEvent, nValue, pszText ? pszText : "", GetTickCount()});
    return Cancel() && Cancel()(Events().back()) ? -1 : 0;
  }
  static void Reset() {
    Events().clear();
    Cancel() = nullptr;
  }
  // The texts shown on text line 1, in order.
  static std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (const ProgressEvent &e : Events())
      if (e.nEvent == 3) lines.push_back(e.strText);
    return lines;
  }
  static int Count(int nEvent) {
    int n = 0;
    for (const ProgressEvent &e : Events()) n += e.nEvent == nEvent;
    return n;
  }
  // Tick counts at which downloads began ("Downloading file:"), to read the pauses between them.
  static std::vector<DWORD> DownloadStarts() {
    std::vector<DWORD> ticks;
    for (const ProgressEvent &e : Events())
      if (e.nEvent == 3 && e.strText.compare(0, 17, "Downloading file:") == 0) ticks.push_back(e.dwTick);
    return ticks;
  }
};

// A server of the test's own on 127.0.0.1: each connection reads one request and gets the next
// canned answer (the last one repeats); "reset" answers end with a connection reset.
class ScriptedServer {
public:
  struct Answer {
    std::string strBytes;
    bool bReset = false;
  };

  ScriptedServer() {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sin = {};
    sin.sin_family = AF_INET;
    sin.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_fd, (sockaddr *)&sin, sizeof sin);
    ::listen(m_fd, 16);
    socklen_t nLen = sizeof sin;
    ::getsockname(m_fd, (sockaddr *)&sin, &nLen);
    m_nPort = ntohs(sin.sin_port);
    m_thread = std::thread([this] { Serve(); });
  }
  ~ScriptedServer() {
    m_bStop = true;
    ::shutdown(m_fd, SHUT_RDWR);
    ::close(m_fd);
    m_thread.join();
  }

  static Answer Ok(const std::string &strBody) {
    return {"HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(strBody.size()) + "\r\n\r\n" + strBody, false};
  }
  static Answer Status(int nStatus) {
    return {"HTTP/1.0 " + std::to_string(nStatus) + " Status\r\nContent-Length: 0\r\n\r\n", false};
  }
  // Announces twice the bytes it sends, then resets the connection.
  static Answer Broken(const std::string &strBody) {
    return {"HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(2 * strBody.size()) + "\r\n\r\n" + strBody, true};
  }

  // Answers for the coming connections, by the request path they ask for ("" matches any); a
  // path's new answers replace those it had.
  void Script(const std::string &strPath, std::vector<Answer> answers) {
    std::lock_guard<std::mutex> lock(m_lock);
    for (PathScript &script : m_scripts) {
      if (script.strPath != strPath) continue;
      script.answers.assign(answers.begin(), answers.end());
      return;
    }
    m_scripts.push_back({strPath, std::deque<Answer>(answers.begin(), answers.end())});
  }
  int Port() const { return m_nPort; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(m_nPort); }
  // The request lines received, oldest first.
  std::vector<std::string> RequestLines() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests;
  }

private:
  struct PathScript {
    std::string strPath;
    std::deque<Answer> answers;
  };

  void Serve() {
    while (!m_bStop) {
      int fd = ::accept(m_fd, nullptr, nullptr);
      if (fd < 0) return;
      std::string strRequest;
      char buf[4096];
      while (strRequest.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        strRequest.append(buf, (size_t)n);
      }
      std::string strLine = strRequest.substr(0, strRequest.find("\r\n"));
      Answer answer = Next(strLine);
      ::send(fd, answer.strBytes.data(), answer.strBytes.size(), MSG_NOSIGNAL);
      if (answer.bReset) {
        usleep(50000);
        struct linger l = {1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
      }
      ::close(fd);
    }
  }

  Answer Next(const std::string &strLine) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_requests.push_back(strLine);
    for (PathScript &script : m_scripts) {
      if (!script.strPath.empty() && strLine.find(" " + script.strPath + " ") == std::string::npos) continue;
      Answer answer = script.answers.front();
      if (script.answers.size() > 1) script.answers.pop_front();
      return answer;
    }
    return Status(404);
  }

  int m_fd = -1;
  int m_nPort = 0;
  std::atomic<bool> m_bStop{false};
  std::thread m_thread;
  std::mutex m_lock;
  std::vector<PathScript> m_scripts;
  std::vector<std::string> m_requests;
};

// A fresh machine per test with the run folder "C:\run", the servers, a clean log and progress
// record, and the real clock (UseVirtualClock switches to the virtual one).
class TransferTest : public NetTest {
protected:
  void SetUp() override {
    NetTest::SetUp();
    ASSERT_TRUE(CreateDirectoryA("C:\\run", nullptr));
    m_strSavedTempPath = g_Setup.m_strTempPath;
    g_Setup.m_strTempPath = "C:\\run";
    g_Setup.m_wLanguage = 1033;
    g_SetupLog.Release();
    ProgressRecorder::Reset();
  }
  void TearDown() override {
    W32SetClock(W32_CLOCK_REAL, 0);
    ProgressRecorder::Reset();
    g_SetupLog.Release();
    // The folder goes with this test's machine; a later test must not download into it.
    g_Setup.m_strTempPath = m_strSavedTempPath;
    NetTest::TearDown();
  }
  std::string m_strSavedTempPath;

  void UseVirtualClock() { W32SetClock(W32_CLOCK_VIRTUAL, 1100000000); }

  // Short limits, so that stalls end quickly: 1 s to connect, to send and of silence, 3 s for
  // the whole attempt.
  static void ShortLimits(Movrel &client) {
    NetTimeLimits limits;
    limits.m_dwConnectMs = 1000;
    limits.m_dwSendMs = 1000;
    limits.m_dwReceiveMs = 1000;
    limits.m_dwTransferMs = 3000;
    client.SetTimeLimits(limits);
  }

  std::string FaultUrl(const std::string &strPath) const {
    return "http://127.0.0.1:" + Servers().Value("FAULT_PORT") + strPath;
  }
  std::string NginxUrl(const std::string &strPath) const {
    return "http://127.0.0.1:" + Servers().Value("HTTP_PORT") + strPath;
  }
  // Puts a file into nginx's document root.
  void Publish(const std::string &strName, const std::string &strData) const {
    WriteHost(Servers().DocRoot() + "/" + strName, strData);
  }
  // The fault server's requests that came after the first nBefore.
  std::vector<std::string> RequestsSince(size_t nBefore, const std::string &strKind = "http") const {
    std::vector<std::string> all = Servers().Requests(strKind);
    return std::vector<std::string>(all.begin() + (long)std::min(nBefore, all.size()), all.end());
  }
  size_t RequestCount(const std::string &strKind = "http") const { return Servers().Requests(strKind).size(); }

  // Host path of a file on drive C: given by its Windows path ("C:\run\x").
  std::string HostOf(const std::string &strWindowsPath) const {
    std::string strRel = strWindowsPath.substr(3);
    for (char &c : strRel)
      if (c == '\\') c = '/';
    return DriveC(strRel);
  }

  // The log's texts, in order.
  static std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    for (size_t i = 0; i < g_SetupLog.GetCount(); ++i) lines.push_back(g_SetupLog.GetEntry(i).m_strText);
    return lines;
  }
  static bool Logged(const std::string &strText) {
    for (const std::string &strLine : LogLines())
      if (strLine == strText) return true;
    return false;
  }
  static bool LoggedPart(const std::string &strPart) {
    for (const std::string &strLine : LogLines())
      if (strLine.find(strPart) != std::string::npos) return true;
    return false;
  }
};

#endif
