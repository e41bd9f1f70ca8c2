// The provider at work on a fresh machine: the product installed with the stand-ins of its
// scanner, resource libraries and checker, the resident module's stand-in, and the clients'
// stand-ins under their module names, each a process of the machine driven through its
// standard input.
#ifndef TESTS_IMGUARD_PROVIDER_FIXTURE_H
#define TESTS_IMGUARD_PROVIDER_FIXTURE_H

#include "imguard_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

// A stand-in program of the machine started by the test, with its standard input and output.
class Standin {
public:
  Standin() = default;
  Standin(const Standin &) = delete;
  Standin &operator=(const Standin &) = delete;
  ~Standin() { Stop(); }

  bool Start(const std::string &strHostProgram, const std::vector<std::string> &environment = {}) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<std::string> env;
    for (char **p = environ; *p; ++p) env.push_back(*p);
    for (const std::string &str : environment) env.push_back(str);
    std::vector<char *> envp;
    for (std::string &str : env) envp.push_back(&str[0]);
    envp.push_back(nullptr);
    std::string strProgram = strHostProgram;
    char *argv[] = {&strProgram[0], nullptr};
    int n = posix_spawn(&m_pid, strProgram.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    m_fdIn = in[1];
    m_fdOut = out[0];
    if (n != 0) m_pid = 0;
    return n == 0;
  }

  // Sends a command and returns its answer ("" when none came in time).
  std::string Send(const std::string &strCommand, int nTimeoutMs = 30000) {
    std::string strLine = strCommand + "\n";
    if (m_fdIn < 0 || write(m_fdIn, strLine.data(), strLine.size()) != ssize_t(strLine.size())) return "";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nTimeoutMs);
    for (;;) {
      size_t nEnd = m_strBuffer.find('\n');
      if (nEnd != std::string::npos) {
        std::string strAnswer = m_strBuffer.substr(0, nEnd);
        m_strBuffer.erase(0, nEnd + 1);
        if (!strAnswer.empty() && strAnswer.back() == '\r') strAnswer.pop_back();
        return strAnswer;
      }
      int nLeft = int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
      if (nLeft <= 0) return "";
      struct pollfd p = {m_fdOut, POLLIN, 0};
      if (poll(&p, 1, nLeft) <= 0) return "";
      char buf[512];
      ssize_t n = read(m_fdOut, buf, sizeof buf);
      if (n <= 0) return "";
      m_strBuffer.append(buf, size_t(n));
    }
  }

  // Waits for the program to end; its exit status, or -1.
  int Wait(int nTimeoutMs = 20000) {
    for (int i = 0; m_pid && i < nTimeoutMs / 10; ++i) {
      int nStatus = 0;
      if (waitpid(m_pid, &nStatus, WNOHANG) == m_pid) {
        m_pid = 0;
        return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : 128 + WTERMSIG(nStatus);
      }
      usleep(10000);
    }
    return -1;
  }

  // Ends the program: its input closes (it ends as told), else it is killed.
  void Stop() {
    if (m_fdIn >= 0) close(m_fdIn);
    m_fdIn = -1;
    if (m_pid && Wait(10000) < 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
      m_pid = 0;
    }
    if (m_fdOut >= 0) close(m_fdOut);
    m_fdOut = -1;
  }

private:
  pid_t m_pid = 0;
  int m_fdIn = -1;
  int m_fdOut = -1;
  std::string m_strBuffer;
};

class ProviderRunTest : public ProviderTest {
protected:
  static constexpr const char *kProduct = "C:\\Program Files\\Brenn Software\\Tovak4\\";
  static constexpr const char *kChecker = "C:\\Program Files\\Brenn Software\\Tovak4\\qtxcheck.exe";
  static constexpr const char *kLogFolder = "C:\\Tovak4Log\\";
  static constexpr const char *kLog = "C:\\Tovak4Log\\imguard.txt";

  void SetUp() override {
    ProviderTest::SetUp();
    const std::string strProduct = DriveC("/Program Files/Brenn Software/Tovak4/");
    std::filesystem::create_directories(strProduct);
    std::filesystem::create_directories(DriveC("/Tovak4Log"));
    Copy(IMGUARD_DLL, strProduct + "imguard.dll");
    Copy(Standin("Ekdm4h.dll"), strProduct + "Ekdm4h.dll");
    Copy(Standin("HqResMes.dll"), strProduct + "HqResMes.dll");
    Copy(Standin("HqResP2P.dll"), strProduct + "HqResP2P.dll");
    Copy(Standin("imchecker"), strProduct + "qtxcheck.exe");
    Copy(Standin("imresident"), strProduct + "resident.exe");
    SetText(HKEY_LOCAL_MACHINE, "Software\\Brenn Software\\Tovak\\4.0", "Tovak4ProgramFolder",
            "C:\\Program Files\\Brenn Software\\Tovak4");
  }

  static std::string Standin(const std::string &strName) { return std::string(IMGUARD_STANDIN_DIR) + "/" + strName; }
  static void Copy(const std::string &strFrom, const std::string &strTo) {
    std::filesystem::create_directories(std::filesystem::path(strTo).parent_path());
    std::filesystem::copy_file(strFrom, strTo, std::filesystem::copy_options::overwrite_existing);
  }

  // The resident module's stand-in with the provider loaded and every switch on.
  void StartResident(::Standin *pResident, const std::vector<std::string> &environment = {}) {
    ASSERT_TRUE(pResident->Start(DriveC("/Program Files/Brenn Software/Tovak4/resident.exe"), environment));
    ASSERT_EQ(pResident->Send(std::string("load ") + kProduct + "imguard.dll"), "ok");
    ASSERT_EQ(pResident->Send("config msn=1 yahoo=1 icq=1 aim=1 trillian=1 kazaa=1 kazaalite=1 dc=1 dcpp=1 "
                              "bearshare=1 imesh=1"),
              "ok");
  }
  static std::string StartCommand(int nKind) {
    return "start " + std::to_string(nKind) + " \"" + kProduct + "\" \"" + kChecker + "\" " + kLogFolder;
  }
  void StartProvider(::Standin *pResident) {
    ASSERT_EQ(pResident->Send(StartCommand(1)), "ok 0");
    ASSERT_EQ(pResident->Send(StartCommand(2)), "ok 0");
  }

  // A client's stand-in installed under its module name (a Windows path of its folder).
  std::string InstallClient(const std::string &strFolder, const std::string &strName) {
    std::string strHost = DriveC("/" + strFolder + "/" + strName);
    Copy(Standin("imclient"), strHost);
    return strHost;
  }

  std::vector<std::string> Journal() const {
    std::vector<std::string> lines;
    std::string strText = ReadHost(DriveC("/standin-journal.txt")), strLine;
    for (char c : strText) {
      if (c == '\n') {
        lines.push_back(strLine);
        strLine.clear();
      } else {
        strLine += c;
      }
    }
    return lines;
  }
  // The journal's lines that start with the text.
  std::vector<std::string> JournalLines(const std::string &strStart) const {
    std::vector<std::string> out;
    for (const std::string &str : Journal())
      if (str.compare(0, strStart.size(), strStart) == 0) out.push_back(str);
    return out;
  }
  static bool WaitFor(const std::function<bool()> &done, int nMs) {
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(nMs);
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(20)))
      if (done()) return true;
    return done();
  }
  bool WaitForJournal(const std::string &strStart, size_t nCount = 1, int nMs = 10000) const {
    return WaitFor([&] { return JournalLines(strStart).size() >= nCount; }, nMs);
  }
  static bool EventExists(const std::string &strName) {
    HANDLE h = OpenEventA(SYNCHRONIZE, FALSE, ("Global\\" + strName).c_str());
    if (h) CloseHandle(h);
    return h != nullptr;
  }

  // The scans of a file (its full path) so far.
  size_t Scans(const std::string &strPath) const {
    size_t n = 0;
    for (const std::string &str : JournalLines("scan "))
      if (str.size() > strPath.size() * 2 + 1 && str.compare(str.size() - strPath.size() * 2 - 1, std::string::npos,
                                                             strPath + "|" + strPath) == 0)
        ++n;
    return n;
  }
  // Waits until the folder monitor of a client has taken its first listing: files dropped
  // before that belong to it and are not scanned, so probes are dropped until one is.
  bool WaitForMonitor(const std::string &strHostFolder, const std::string &strWindowsFolder) {
    std::filesystem::create_directories(strHostFolder);
    return DropUntilScanned(strHostFolder, strWindowsFolder, "probe");
  }
  // Drops files (one a second) until one of them is scanned.
  bool DropUntilScanned(const std::string &strHostFolder, const std::string &strWindowsFolder,
                        const std::string &strPrefix, int nTries = 20) {
    std::vector<std::string> dropped;
    for (int i = 0; i < nTries; ++i) {
      std::string strName = strPrefix + std::to_string(i) + ".txt";
      WriteHost(strHostFolder + "/" + strName, strPrefix);
      dropped.push_back(strWindowsFolder + "\\" + strName);
      if (WaitFor([&] {
            for (const std::string &str : dropped)
              if (Scans(str) > 0) return true;
            return false;
          }, 1000))
        return true;
    }
    return false;
  }

  std::string Log() const { return ReadHost(DriveC("/Tovak4Log/imguard.txt")); }
};

#endif
