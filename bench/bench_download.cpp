// Downloading a 1 GiB file from nginx on 127.0.0.1 with the transfer client, against `curl -o`
// of the same file in the same run: directly, through the HTTP proxy (tinyproxy, Basic
// authentication) and through SOCKS v4 (dante).  Each download of ours runs in a child process,
// whose peak resident size is compared with that of a 64 MiB download: flat memory means the
// two are (nearly) the same.
//
// Usage: bench_download <tests/servers folder> <work folder>
//        (W32_MACHINE names the machine the client downloads onto; bench/run.sh sets it.)
#include <windows.h>
#include <w32layer.h>

#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <fstream>
#include <map>
#include <string>

#include "bench_util.h"
#include "setup_globals.h"

namespace {

// One row of the table in main, saying how our client and curl are each told to reach the same
// server. RunChild hands nKind, strHost and nPort to the child as text, while strCurlProxy is
// pasted into a shell command as it stands, so its values must be quoted already.
struct Mode {
  const char *pszName;
  int nKind;                 // NetAcc
  std::string strCurlProxy;  // curl's proxy options
  std::string strHost;
  int nPort;
};

// The child: one download with the client; prints the seconds it took, exits 0 on success.
int Fetch(int nKind, const char *pszHost, int nPort, const char *pszUser, const char *pszPassword, const char *pszUrl) {
  // This is the folder main sees from outside as drive_c/run below W32_MACHINE; the path given to
  // GetFile and strOurFile in main must change together.
  CreateDirectoryA("C:\\run", nullptr);
  g_Setup.m_strTempPath = "C:\\run";
  Movrel client(bench::QuietProgress);
  // RunChild passes the same user and password in every mode, so only an empty user name skips
  // this call, not a direct download.
  if (*pszUser) client.SetProxyCredentials(pszUser, pszPassword);
  if (nKind != NETACC_DIRECT) client.SetProxy(nKind, pszHost, nPort);
  // The clock covers GetFile alone, not the start of the process; curl's time in main includes
  // starting the shell and curl.
  double t0 = bench::Now();
  DWORD dwResult = client.GetFile("C:\\run\\download.bin", pszUrl, -1);
  double t = bench::Now() - t0;
  if (dwResult != 0) {
    fprintf(stderr, "bench_download: GetFile gave 0x%08X (status %u)\n", (unsigned)dwResult,
            (unsigned)client.m_dwLastStatus);
    return 1;
  }
  // RunChild parses this number from the pipe with atof, which is why the failure message above
  // goes to stderr.
  printf("%.6f\n", t);
  return 0;
}

// Runs the child for one download: its time (or -1) and its peak resident size in KiB.
double RunChild(const std::string &strSelf, const Mode &mode, const std::map<std::string, std::string> &env,
                const std::string &strUrl, long *pnMaxRssKiB) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    std::string strKind = std::to_string(mode.nKind), strPort = std::to_string(mode.nPort);
    // With the program name these make the eight arguments main tests for, and their order must
    // match the argv[2] to argv[7] it hands to Fetch. env.at throws on a missing key, but main has
    // already looked both up with operator[], which creates them.
    execl(strSelf.c_str(), strSelf.c_str(), "--fetch", strKind.c_str(), mode.strHost.c_str(), strPort.c_str(),
          env.at("PROXY_USER").c_str(), env.at("PROXY_PASSWORD").c_str(), strUrl.c_str(), (char *)nullptr);
    // Reached only when execl fails. _exit leaves the copy of the parent's unflushed stdout
    // unwritten, and the status 127 makes the parent return -1.
    _exit(127);
  }
  // The parent must give up its own write end, or the read loop below would never see the end of
  // the file.
  close(fds[1]);
  std::string strOut;
  char buf[256];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) strOut.append(buf, (size_t)n);
  close(fds[0]);
  int nStatus = 0;
  struct rusage usage = {};
  // wait4 gives the usage of this one child, where RUSAGE_CHILDREN would give the largest of all
  // children so far and hide the smaller peak of the 64 MiB run.
  wait4(pid, &nStatus, 0, &usage);
  *pnMaxRssKiB = usage.ru_maxrss;
  if (!WIFEXITED(nStatus) || WEXITSTATUS(nStatus) != 0) return -1;
  return atof(strOut.c_str());
}

// Reads NAME=value lines into a map. Lines without '=' are skipped, a repeated name keeps its last
// value, and a file that cannot be opened gives an empty map.
std::map<std::string, std::string> ReadPorts(const std::string &strPath) {
  std::map<std::string, std::string> values;
  std::ifstream in(strPath);
  std::string strLine;
  while (std::getline(in, strLine)) {
    size_t nEqual = strLine.find('=');
    if (nEqual == std::string::npos) continue;
    std::string strValue = strLine.substr(nEqual + 1);
    // Drops the first and last character of a value that opens with a quote: "ab" has size 4, so
    // substr(1, 2) leaves ab.
    if (strValue.size() >= 2 && strValue.front() == '"') strValue = strValue.substr(1, strValue.size() - 2);
    values[strLine.substr(0, nEqual)] = strValue;
  }
  return values;
}

}  // namespace

int main(int argc, char **argv) {
  // The child's form is tested first, since its eight arguments would otherwise end in the usage
  // message.
  if (argc == 8 && std::string(argv[1]) == "--fetch")
    return Fetch(atoi(argv[2]), argv[3], atoi(argv[4]), argv[5], argv[6], argv[7]);
  if (argc != 3) {
    fprintf(stderr, "usage: bench_download <tests/servers folder> <work folder>\n");
    return 0;
  }
  std::string strServers = argv[1], strWork = argv[2];
  char szSelf[4096];
  // readlink does not terminate the string, so its return value supplies the length.
  ssize_t nSelf = readlink("/proc/self/exe", szSelf, sizeof(szSelf) - 1);
  std::string strSelf(szSelf, nSelf > 0 ? (size_t)nSelf : 0);
  const char *pszMachine = getenv("W32_MACHINE");
  if (!pszMachine) {
    fprintf(stderr, "bench_download: W32_MACHINE is not set\n");
    return 0;
  }
  std::string strOurFile = std::string(pszMachine) + "/drive_c/run/download.bin";
  std::string strCurlFile = strWork + "/curl-download.bin";
  std::string strState = strWork + "/servers", strRoot = strWork + "/www";

  printf("bench_download: starting nginx, tinyproxy and dante on 127.0.0.1\n");
  fflush(stdout);
  // small.bin is the first 64 MiB of big.bin, so the two downloads differ in length and not in
  // kind of content.
  if (!bench::Shell("mkdir -p " + bench::Quote(strRoot) + " && head -c 1G /dev/urandom >" +
                    bench::Quote(strRoot + "/big.bin") + " && head -c 64M " + bench::Quote(strRoot + "/big.bin") +
                    " >" + bench::Quote(strRoot + "/small.bin")) ||
      !bench::Shell("TEST_SERVERS_LIFETIME=900 TEST_SERVERS_OWNER=" + std::to_string(getpid()) + " " +
                    bench::Quote(strServers + "/start.sh") + " " + bench::Quote(strState) + " " +
                    bench::Quote(strRoot) + " >" + bench::Quote(strWork + "/servers.log") + " 2>&1")) {
    printf("bench_download: the servers did not start (see %s/servers.log)\n", strWork.c_str());
    return 0;
  }
  std::map<std::string, std::string> env = ReadPorts(strState + "/ports.env");
  std::string strMissing = env["MISSING"];
  bool bCurl = bench::HaveCommand("curl");
  std::string strUser = env["PROXY_USER"], strPassword = env["PROXY_PASSWORD"];

  Mode modes[] = {
      {"direct", NETACC_DIRECT, "", "", 0},
      {"HTTP proxy (Basic)", NETACC_HTTP,
       "-x " + bench::Quote("http://127.0.0.1:" + env["PROXY_PORT"]) + " -U " + bench::Quote(strUser + ":" + strPassword),
       "127.0.0.1", atoi(env["PROXY_PORT"].c_str())},
      {"SOCKS v4", NETACC_SOCKS4, "--socks4 " + bench::Quote("127.0.0.1:" + env["SOCKS_PORT"]), "127.0.0.1",
       atoi(env["SOCKS_PORT"].c_str())},
  };
  // Runs parallel to modes: kNeeds[i] is the server that modes[i] goes through. nginx is checked
  // for each of them, as it serves the file.
  const char *kNeeds[] = {"nginx", "tinyproxy", "danted"};
  std::string strBig = "http://127.0.0.1:" + env["HTTP_PORT"] + "/big.bin";
  std::string strSmall = "http://127.0.0.1:" + env["HTTP_PORT"] + "/small.bin";
  const double kGiB = 1024.0 * 1024.0 * 1024.0;
  const int kRuns = 3;

  for (int i = 0; i < 3; ++i) {
    const Mode &mode = modes[i];
    if (strMissing.find("nginx") != std::string::npos || strMissing.find(kNeeds[i]) != std::string::npos) {
      printf("%-26s skipped: %s is not installed\n", mode.pszName, kNeeds[i]);
      continue;
    }
    // dOurs keeps the shortest time and nPeakBig the largest peak. One failed run sets dOurs back
    // to -1 and ends the loop, so a mode is never judged on the runs that happened to work.
    double dOurs = -1;
    long nPeakBig = 0, nPeakSmall = 0;
    for (int r = 0; r < kRuns; ++r) {
      long nPeak = 0;
      double t = RunChild(strSelf, mode, env, strBig, &nPeak);
      // Removed after failures too, so the next run does not find an earlier file in its place.
      unlink(strOurFile.c_str());
      if (t < 0) {
        dOurs = -1;
        break;
      }
      if (dOurs < 0 || t < dOurs) dOurs = t;
      if (nPeak > nPeakBig) nPeakBig = nPeak;
    }
    // Run once and for its memory only; the time is dropped.
    RunChild(strSelf, mode, env, strSmall, &nPeakSmall);
    unlink(strOurFile.c_str());
    double dCurl = -1;
    if (bCurl) {
      // With -f curl exits with an error on an HTTP failure, so TimeShell gives -1 instead of the
      // time taken to fetch an error page.
      dCurl = bench::TimeShell(kRuns, "curl -s -f " + mode.strCurlProxy + " -o " + bench::Quote(strCurlFile) + " " +
                                          bench::Quote(strBig));
      unlink(strCurlFile.c_str());
    }
    if (dOurs < 0) {
      printf("%-26s our download failed\n", mode.pszName);
      continue;
    }
    // The file is 1024 MiB, so a best time of 0.5 s gives 2048 MiB/s.
    double dOursMiB = bench::MiB(kGiB) / dOurs;
    if (dCurl > 0) {
      double dCurlMiB = bench::MiB(kGiB) / dCurl;
      // The number decides and the text passed to Verdict is only printed, so the two must be
      // changed together.
      double dGoal = i == 0 ? 0.9 : 0.8;
      bench::Verdict(mode.pszName, "MiB/s", dOursMiB, "curl", dCurlMiB, dOursMiB / dCurlMiB, i == 0 ? ">= 0.9" : ">= 0.8",
                     dOursMiB / dCurlMiB >= dGoal);
    } else {
      printf("%-26s ours %10.2f MiB/s   (curl missing or failed)\n", mode.pszName, dOursMiB);
    }
    // The larger file has 960 MiB more data, so a client that held the download in memory would
    // far exceed the 2048 KiB allowed here.
    long nGrowth = nPeakBig - nPeakSmall;
    printf("%-26s peak memory: 1 GiB %ld KiB, 64 MiB %ld KiB, growth %ld KiB (goal flat: < 2048)  %s\n", "",
           nPeakBig, nPeakSmall, nGrowth, nGrowth < 2048 ? "met" : "MISSED");
    fflush(stdout);
  }

  // The servers are stopped before the folder nginx serves from is deleted.
  bench::Shell(bench::Quote(strServers + "/stop.sh") + " " + bench::Quote(strState) + " >/dev/null 2>&1");
  bench::Shell("rm -rf " + bench::Quote(strRoot));
  return 0;
}
