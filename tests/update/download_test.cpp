// The download manager: retries and failover with their pauses on the virtual clock and their
// log lines, a cancel that is not retried, no success without a server, and the checked forms
// of a download (size and signature, ".stamp" companions and file times, known sizes).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <memory>
#include <string>
#include <vector>

#include "signature.h"
#include "toolkit.h"
#include "transfer_fixture.h"
#include "update/downloadmanager.h"

namespace {

const LONG kStampTime = 1234567890;

class DownloadTest : public TransferTest {
protected:
  void SetUp() override {
    TransferTest::SetUp();
    m_pManager.reset(new DownloadManager(ProgressRecorder::Callback));
    std::string strError;
    ASSERT_TRUE(toolkit::LoadDsaKey(toolkit::DefaultKeyFile(), &m_Key, &strError)) << strError;
  }
  void TearDown() override {
    m_pManager.reset();
    TransferTest::TearDown();
  }

  void AddServer(int nSource, const std::string &strName, const std::string &strUrl) {
    ServerRecord record;
    record.m_strName = strName;
    record.m_strUrl = strUrl;
    m_pManager->m_Servers.AddServer(nSource, record);
  }
  std::string Signed(const std::string &strText) {
    toolkit::Bytes bytes(strText.begin(), strText.end());
    toolkit::SignOptions options;
    options.kind = toolkit::TRAILER_TEXT_DSA;
    std::string strError;
    EXPECT_TRUE(toolkit::AppendTrailer(&bytes, options, &m_Key, &strError)) << strError;
    return std::string(bytes.begin(), bytes.end());
  }
  // The pauses between the attempts of the last downloads, in milliseconds.
  static std::vector<DWORD> Pauses() {
    std::vector<DWORD> ticks = ProgressRecorder::DownloadStarts(), pauses;
    for (size_t i = 1; i < ticks.size(); ++i) pauses.push_back(ticks[i] - ticks[i - 1]);
    return pauses;
  }
  std::string Read(const char *pszPath) const { return ReadHost(HostOf(pszPath)); }
  bool Exists(const char *pszPath) const { return HostExists(HostOf(pszPath)); }
  void Write(const char *pszPath, const std::string &strData, time_t nTime = 0) const {
    WriteHost(HostOf(pszPath), strData);
    if (nTime) {
      struct utimbuf times = {nTime, nTime};
      utime(HostOf(pszPath).c_str(), &times);
    }
  }
  time_t FileTime(const char *pszPath) const {
    struct stat st = {};
    stat(HostOf(pszPath).c_str(), &st);
    return st.st_mtime;
  }

  std::unique_ptr<DownloadManager> m_pManager;
  toolkit::DsaKey m_Key;
};

TEST_F(DownloadTest, AFailingServerFailsOverToAGoodOne) {
  UseVirtualClock();
  ScriptedServer good;
  good.Script("/upd/f.bin", {ScriptedServer::Ok("file data")});
  AddServer(SOURCE_MIRROR, "down", "http://127.0.0.1:1/upd");
  AddServer(SOURCE_MAIN, "good", good.Url() + "/upd");
  ASSERT_TRUE(m_pManager->m_Servers.SelectAnyServer(false));
  ASSERT_EQ(m_pManager->m_Servers.m_strCurrentName, "down");

  EXPECT_EQ(m_pManager->GetFile("C:\\run\\f.bin", "f.bin", -1), 0u);
  EXPECT_EQ(Read("C:\\run\\f.bin"), "file data");
  EXPECT_EQ(Pauses(), (std::vector<DWORD>{1000, 2000, 2000, 2000}));
  EXPECT_TRUE(Logged("InvalidateCurrent: invalidated server 'down' from 'mirror'"));
  EXPECT_TRUE(Logged("SelectCurrent: selected server 'good' from 'main'"));
  EXPECT_TRUE(Logged("while trying to get file 'f.bin', error 0x20000004 has occured, try 1"));
  EXPECT_FALSE(LoggedPart("tried "));
  EXPECT_EQ(m_pManager->m_Servers.m_strCurrentName, "good");
}

TEST_F(DownloadTest, AFileThatFailsEverywhere) {
  UseVirtualClock();
  AddServer(SOURCE_MIRROR, "first", "http://127.0.0.1:1/upd");
  AddServer(SOURCE_MAIN, "second", "http://127.0.0.1:1/other");
  ASSERT_TRUE(m_pManager->m_Servers.SelectAnyServer(false));
  Write("C:\\run\\f.bin", "old");
  EXPECT_EQ(m_pManager->GetFile("C:\\run\\f.bin", "f.bin", -1), 0x20000004u);
  EXPECT_EQ(Pauses(), (std::vector<DWORD>{1000, 2000, 2000, 2000}));
  EXPECT_TRUE(Logged("while trying to get file 'f.bin', error 0x20000004 has occured, try 2"));
  EXPECT_TRUE(Logged("tried 2 servers to get file 'f.bin', but failed (0x20000004)"));
  // A failed download never removes what was there.
  EXPECT_EQ(Read("C:\\run\\f.bin"), "old");
  // The last server stays current though unavailable; the next file starts on it again.
  EXPECT_EQ(m_pManager->m_Servers.m_strCurrentName, "second");
  ProgressRecorder::Reset();
  EXPECT_EQ(m_pManager->GetFile("C:\\run\\f.bin", "g.bin", -1), 0x20000004u);
  EXPECT_EQ(Pauses(), (std::vector<DWORD>{1000, 2000, 2000}));
}

TEST_F(DownloadTest, TwoFailuresThenSuccessOnTheSameServer) {
  UseVirtualClock();
  ScriptedServer server;
  server.Script("/f.bin", {ScriptedServer::Status(404), ScriptedServer::Status(404), ScriptedServer::Ok("third")});
  AddServer(SOURCE_MAIN, "only", server.Url());
  ASSERT_TRUE(m_pManager->m_Servers.SelectAnyServer(false));
  EXPECT_EQ(m_pManager->GetFile("C:\\run\\f.bin", "f.bin", -1), 0u);
  EXPECT_EQ(Read("C:\\run\\f.bin"), "third");
  EXPECT_EQ(Pauses(), (std::vector<DWORD>{1000, 2000}));
  EXPECT_FALSE(LoggedPart("while trying"));
}

// A cancel ends the download at once: no further attempt, no pause, no server marked unusable.
TEST_F(DownloadTest, ACancelIsNotRetriedAndKeepsTheServer) {
  UseVirtualClock();
  ScriptedServer server;
  server.Script("/f.bin", {ScriptedServer::Ok(std::string(50000, 'z'))});
  AddServer(SOURCE_MIRROR, "one", server.Url());
  AddServer(SOURCE_MAIN, "two", server.Url());
  ASSERT_TRUE(m_pManager->m_Servers.SelectAnyServer(false));
  ProgressRecorder::Cancel() = [](const ProgressEvent &e) { return e.nEvent == 6 && e.nValue > 0; };
  DWORD dwStart = GetTickCount();
  EXPECT_EQ(m_pManager->GetFile("C:\\run\\f.bin", "f.bin", -1), 1223u);
  EXPECT_EQ(GetTickCount(), dwStart);
  EXPECT_EQ(server.RequestLines().size(), 1u);
  EXPECT_FALSE(LoggedPart("InvalidateCurrent"));
  EXPECT_EQ(m_pManager->m_Servers.CurrentServer()->m_bAvailable, 1);
  EXPECT_FALSE(Exists("C:\\run\\f.bin"));
}

// Without a current server nothing is fetched and nothing counts as fetched, not even a checked
// file left from an earlier download.
TEST_F(DownloadTest, NoServerIsNoSuccess) {
  EXPECT_EQ(m_pManager->GetFile("C:\\run\\f.bin", "f.bin", -1), 0x2000000cu);
  Write("C:\\run\\onefile", Signed("[servers]\r\ncount=0\r\n"));
  EXPECT_EQ(m_pManager->GetFileIfChanged("C:\\run\\servers.def", "servers.def", SIGMODE_DSA, nullptr, UNSIZED_LIMIT_LIST), 0x2000000cu);
  EXPECT_FALSE(Exists("C:\\run\\servers.def"));

  m_pManager->m_Servers.SetPriorities("main");
  m_pManager->m_Servers.m_Sources[SOURCE_MAIN].m_bMaintenance = 1;
  EXPECT_FALSE(m_pManager->m_Servers.SelectAnyServer(false));
  EXPECT_EQ(m_pManager->GetFileSized("C:\\run\\f.bin", "f.bin", 10, nullptr, SIGMODE_NONE), 0x2000001bu);
  EXPECT_FALSE(Exists("C:\\run\\f.bin"));
}

TEST_F(DownloadTest, CheckedDownloadsNeedTheSizeAndTheSignature) {
  UseVirtualClock();
  ScriptedServer server;
  std::string strSigned = Signed("signed content\r\n");
  server.Script("/good", {ScriptedServer::Ok(strSigned)});
  server.Script("/unsigned", {ScriptedServer::Ok("unsigned content\r\n")});
  AddServer(SOURCE_MAIN, "s", server.Url());
  ASSERT_TRUE(m_pManager->m_Servers.SelectAnyServer(false));
  LONG nSize = (LONG)strSigned.size();
  EXPECT_EQ(m_pManager->GetFileChecked("C:\\run\\a", "good", nSize, SIGMODE_DSA), 0u);
  EXPECT_EQ(Read("C:\\run\\a"), strSigned);
  // The right content with a size one byte off is refused and removed (the client stops
  // reading past a size that is too small).
  for (LONG nWrong : {nSize + 1, nSize - 1}) {
    EXPECT_EQ(m_pManager->GetFileChecked("C:\\run\\b", "good", nWrong, SIGMODE_DSA), 0x20000011u) << nWrong;
    EXPECT_FALSE(Exists("C:\\run\\b"));
  }
  EXPECT_EQ(m_pManager->GetFileChecked("C:\\run\\c", "unsigned", 18, SIGMODE_DSA), 0x20000011u);
  EXPECT_FALSE(Exists("C:\\run\\c"));
  EXPECT_EQ(m_pManager->GetFileChecked("C:\\run\\c", "unsigned", 18, SIGMODE_NONE), 0u);

  // A download that fails its check, or fails at all, leaves the older file in place.
  for (const char *pszPath : {"unsigned", "missing"}) {
    EXPECT_NE(m_pManager->GetFileChecked("C:\\run\\a", pszPath, 18, SIGMODE_DSA), 0u) << pszPath;
    EXPECT_EQ(Read("C:\\run\\a"), strSigned) << pszPath;
    EXPECT_FALSE(Exists("C:\\run\\onefile")) << pszPath;
  }
}

// Lists, stamps and information files have no listed size: an endless answer ends at the
// kind's limit with 0x20000011, and the file that was there stays.
TEST_F(DownloadTest, UnsizedDownloadsEndAtTheirLimit) {
  UseVirtualClock();
  ShortLimits(m_pManager->m_Client);
  AddServer(SOURCE_MAIN, "fault", FaultUrl(""));
  ASSERT_TRUE(m_pManager->m_Servers.SelectAnyServer(false));
  Write("C:\\run\\servers.def", "last good list");
  EXPECT_EQ(m_pManager->GetFileIfChanged("C:\\run\\servers.def", "endless", SIGMODE_DSA, nullptr, UNSIZED_LIMIT_LIST),
            0x20000011u);
  EXPECT_EQ(Read("C:\\run\\servers.def"), "last good list");
  EXPECT_FALSE(Exists("C:\\run\\onefile"));
  EXPECT_FALSE(Exists("C:\\run\\dld1.tmp"));
}

// Over HTTP the ".stamp" companion tells whether the file changed; only a file that is there
// can be unchanged, and a stamp without a number is no stamp.
TEST_F(DownloadTest, StampsDecideOverHttp) {
  ScriptedServer server;
  std::string strList = Signed("[servers]\r\ncount=0\r\n");
  server.Script("/upd/servers.def", {ScriptedServer::Ok(strList)});
  server.Script("/upd/empty.def", {ScriptedServer::Ok("")});
  server.Script("/upd/bad.def", {ScriptedServer::Ok("[servers]\r\ncount=1\r\n")});
  AddServer(SOURCE_MAIN, "s", server.Url() + "/upd");
  ASSERT_TRUE(m_pManager->m_Servers.SelectAnyServer(false));
  const char *pszDest = "C:\\run\\servers.def";
  const char *pszStampPath = "/upd/servers.def.stamp";

  const struct {
    const char *pszCase;
    ScriptedServer::Answer stamp;
    bool bDestination;  // a destination with kStampTime is there before
    bool bFetched;      // the file itself was asked for
    LONGLONG nTime;     // the destination's time after; -1: not the server's
  } cases[] = {
      {"same time", ScriptedServer::Ok("1234567890"), true, false, kStampTime},
      {"same time with blanks and text", ScriptedServer::Ok(" \t+1234567890 seconds"), true, false, kStampTime},
      {"other time", ScriptedServer::Ok("1300000000\r\n"), true, true, 1300000000},
      {"no stamp", ScriptedServer::Status(404), true, true, -1},
      {"missing file, stamp 0", ScriptedServer::Ok("0"), false, true, 0},
      {"missing file, no number", ScriptedServer::Ok("<html>error</html>"), false, true, -1},
      {"missing file, empty stamp", ScriptedServer::Ok(""), false, true, -1},
  };
  for (const auto &c : cases) {
    DeleteFileA(pszDest);
    if (c.bDestination) Write(pszDest, "older list", kStampTime);
    server.Script(pszStampPath, {c.stamp});
    size_t nBefore = server.RequestLines().size();
    EXPECT_EQ(m_pManager->GetFileIfChanged(pszDest, "servers.def", SIGMODE_DSA, nullptr, UNSIZED_LIMIT_LIST), 0u) << c.pszCase;
    std::vector<std::string> requests = server.RequestLines();
    ASSERT_EQ(requests.size() - nBefore, c.bFetched ? 2u : 1u) << c.pszCase;
    EXPECT_EQ(requests[nBefore], "GET /upd/servers.def.stamp HTTP/1.0") << c.pszCase;
    EXPECT_EQ(Read(pszDest), c.bFetched ? strList : "older list") << c.pszCase;
    if (c.nTime >= 0) {
      EXPECT_EQ((LONGLONG)FileTime(pszDest), c.nTime) << c.pszCase;
    } else {
      EXPECT_NE((LONGLONG)FileTime(pszDest), (LONGLONG)kStampTime) << c.pszCase;
    }
    EXPECT_FALSE(Exists("C:\\run\\stamp.tmp")) << c.pszCase;
  }

  // A download that fails its check leaves the list that is there in place.
  Write(pszDest, "last good list", kStampTime);
  EXPECT_EQ(m_pManager->GetFileIfChanged(pszDest, "bad.def", SIGMODE_DSA, nullptr, UNSIZED_LIMIT_LIST), 0x20000011u);
  EXPECT_EQ(m_pManager->GetFileIfChanged(pszDest, "empty.def", SIGMODE_DSA, nullptr, UNSIZED_LIMIT_LIST), 2u);
  EXPECT_EQ(Read(pszDest), "last good list");

  // A stamp that needs proxy authentication ends it at once.
  server.Script("/upd/auth.def.stamp", {ScriptedServer::Status(407)});
  size_t nBefore = server.RequestLines().size();
  EXPECT_EQ(m_pManager->GetFileIfChanged(pszDest, "auth.def", SIGMODE_DSA, nullptr, UNSIZED_LIMIT_LIST), 0x20000005u);
  EXPECT_EQ(server.RequestLines().size() - nBefore, 1u);
}

TEST_F(DownloadTest, ALocalSourceComparesFileTimes) {
  WriteHost(DriveC("srv/list.def"), Signed("[servers]\r\ncount=0\r\n"));
  struct utimbuf times = {kStampTime, kStampTime};
  utime(DriveC("srv/list.def").c_str(), &times);
  AddServer(SOURCE_SFX, "tmp sfx storage", "C:\\srv");
  m_pManager->m_Servers.SetPriorities("sfx");
  ASSERT_TRUE(m_pManager->m_Servers.SelectAnyServer(false));

  Write("C:\\run\\list.def", "same time", kStampTime);
  EXPECT_EQ(m_pManager->GetFileIfChanged("C:\\run\\list.def", "list.def", SIGMODE_DSA, nullptr, UNSIZED_LIMIT_LIST), 0u);
  EXPECT_EQ(Read("C:\\run\\list.def"), "same time");

  Write("C:\\run\\list.def", "other time", kStampTime + 60);
  EXPECT_EQ(m_pManager->GetFileIfChanged("C:\\run\\list.def", "list.def", SIGMODE_DSA, nullptr, UNSIZED_LIMIT_LIST), 0u);
  EXPECT_EQ(Read("C:\\run\\list.def"), ReadHost(DriveC("srv/list.def")));
  EXPECT_EQ(FileTime("C:\\run\\list.def"), kStampTime);
}

TEST_F(DownloadTest, SizedDownloadsKeepAMatchingFile) {
  ScriptedServer server;
  std::string strPart = Signed("part file\r\n");
  server.Script("/part.rzk", {ScriptedServer::Ok(strPart)});
  AddServer(SOURCE_MAIN, "s", server.Url());
  ASSERT_TRUE(m_pManager->m_Servers.SelectAnyServer(false));
  LONG nSize = (LONG)strPart.size();

  // Fetched: bar 2 learns the size first.
  EXPECT_EQ(m_pManager->GetFileSized("C:\\run\\part.rzk", "part.rzk", nSize, nullptr, SIGMODE_DSA), 0u);
  EXPECT_EQ(Read("C:\\run\\part.rzk"), strPart);
  EXPECT_EQ(ProgressRecorder::Count(5), 1);
  BYTE signature[40];
  ASSERT_TRUE(ReadSignature("C:\\run\\part.rzk", signature, nullptr, nullptr));

  // Kept: the size and the expected trailer match.
  size_t nRequests = server.RequestLines().size();
  EXPECT_EQ(m_pManager->GetFileSized("C:\\run\\part.rzk", "part.rzk", nSize, signature, SIGMODE_DSA), 0u);
  EXPECT_EQ(server.RequestLines().size(), nRequests);
  // Another expected trailer: fetched again.
  signature[0] ^= 1;
  EXPECT_EQ(m_pManager->GetFileSized("C:\\run\\part.rzk", "part.rzk", nSize, signature, SIGMODE_DSA), 0x20000011u);
  EXPECT_EQ(server.RequestLines().size(), nRequests + 1);
  // In mode 0 the size alone decides.
  Write("C:\\run\\other.bin", std::string((size_t)nSize, 'q'));
  EXPECT_EQ(m_pManager->GetFileSized("C:\\run\\other.bin", "part.rzk", nSize, nullptr, SIGMODE_NONE), 0u);
  EXPECT_EQ(Read("C:\\run\\other.bin"), std::string((size_t)nSize, 'q'));
  EXPECT_EQ(server.RequestLines().size(), nRequests + 1);
}

}  // namespace
