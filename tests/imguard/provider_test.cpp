// The provider at work: the hook reaching the clients, their recognition, the folder monitors,
// the messengers' options, ICQ's files, the exports' kinds and the shared places.
#include "provider_fixture.h"

#include <sys/stat.h>

#include <atomic>
#include <fstream>

namespace {

struct ClientCase {
  const char *pszFolder;
  const char *pszProgram;   // the program's file name
  const char *pszModule;    // what the journal calls it
  const char *pszResource;  // the resource library of its kind
  const char *pszWord;      // its events' word (folder-watched clients), or null
  bool bKazaaLite;          // made Kazaa Lite by the module it loads
};

const ClientCase kClients[] = {
    {"ICQ", "ICQ.EXE", "ICQ.EXE", "HqResMes", nullptr, false},
    {"Messenger", "MSMSGS.EXE", "MSMSGS.EXE", "HqResMes", "msn4", false},
    {"MSN Messenger", "MSNMSGR.EXE", "MSNMSGR.EXE", "HqResMes", "msn5", false},
    {"Yahoo", "YPAGER.EXE", "YPAGER.EXE", "HqResMes", nullptr, false},
    {"AIM", "AIM.EXE", "AIM.EXE", "HqResMes", nullptr, false},
    {"Trillian", "TRILLIAN.EXE", "TRILLIAN.EXE", "HqResMes", nullptr, false},
    {"Kazaa", "KAZAA.EXE", "KAZAA.EXE", "HqResP2P", "kazaa", false},
    {"Kazaa Lite", "KazaaLite.exe", "KazaaLite.exe", "HqResP2P", "kazaalite", true},
    {"NeoModus", "Direct Connect", "Direct Connect", "HqResP2P", "dc", false},
    {"DC++", "DCPLUSPLUS.EXE", "DCPLUSPLUS.EXE", "HqResP2P", "dcpp", false},
    {"BearShare", "BEARSHARE.EXE", "BEARSHARE.EXE", "HqResP2P", "bearshare", false},
    {"iMesh", "IMESHCLIENT.EXE", "IMESHCLIENT.EXE", "HqResP2P", "imesh", false},
};

class RecognitionTest : public ProviderRunTest, public ::testing::WithParamInterface<std::tuple<int, bool>> {
protected:
  // Starts the client (made Kazaa Lite when it is to be) with its download folder set.
  void StartClient(const ClientCase &c, ::Standin *pClient) {
    ASSERT_TRUE(pClient->Start(InstallClient("Program Files/" + std::string(c.pszFolder), c.pszProgram)));
    if (c.bKazaaLite) {
      Copy(Standin("KAZAALITE.KPP"), DriveC("/Program Files/Kazaa Lite/KAZAALITE.KPP"));
      ASSERT_EQ(pClient->Send("load C:\\Program Files\\Kazaa Lite\\KAZAALITE.KPP"), "ok");
    }
    if (c.pszWord) {
      ASSERT_EQ(pClient->Send(std::string("folder C:\\Downloads\\") + c.pszWord), "ok");
    }
  }
};

// Each client is recognised by its module, when it starts after the hook and when it was running
// already: the first window it makes binds the scanner and the resource library of its kind and
// starts its mechanism.
TEST_P(RecognitionTest, TheFirstWindowStartsTheClientsMechanism) {
  const ClientCase &c = kClients[std::get<0>(GetParam())];
  bool bRunningBefore = std::get<1>(GetParam());
  ::Standin resident, client;
  StartResident(&resident);
  if (bRunningBefore) {
    StartClient(c, &client);
    ASSERT_EQ(client.Send("window"), "ok");  // no hook yet
    ASSERT_EQ(client.Send("loaded imguard.dll"), "ok 0");
  }
  StartProvider(&resident);
  if (!bRunningBefore) StartClient(c, &client);
  ASSERT_EQ(client.Send("window"), "ok");
  ASSERT_TRUE(WaitForJournal(std::string("scanner-load ") + c.pszModule + " " + kProduct + "Ekdm4h.dll")) << Log();
  EXPECT_TRUE(WaitForJournal(std::string("resource-load ") + c.pszModule + " " + c.pszResource)) << Log();
  if (c.pszWord) {
    std::string strPid = client.Send("pid").substr(3);
    EXPECT_TRUE(EventExists(std::string("qtx.imguard.") + c.pszWord + ".notification.event." + strPid));
    EXPECT_TRUE(EventExists(std::string("qtx.imguard.") + c.pszWord + ".change.event." + strPid));
  }
  // Later windows start nothing more.
  ASSERT_EQ(client.Send("window"), "ok");
  EXPECT_EQ(JournalLines(std::string("scanner-load ") + c.pszModule).size(), 1u);
  EXPECT_EQ(client.Send("exit 0"), "ok");
  EXPECT_EQ(client.Wait(), 0);
}

INSTANTIATE_TEST_SUITE_P(Clients, RecognitionTest,
                         ::testing::Combine(::testing::Range(0, int(sizeof kClients / sizeof kClients[0])),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>> &info) {
                           std::string str = kClients[std::get<0>(info.param)].pszFolder;
                           std::string strName;
                           for (char ch : str)
                             if (isalnum((unsigned char)ch)) strName += ch;
                           return strName + (std::get<1>(info.param) ? "RunningBefore" : "StartedAfter");
                         });

TEST_F(ProviderRunTest, AProcessThatIsNoClientStartsNothing) {
  ::Standin resident, other;
  StartResident(&resident);
  StartProvider(&resident);
  ASSERT_TRUE(other.Start(InstallClient("Program Files/Editor", "notepad.exe")));
  ASSERT_EQ(other.Send("window"), "ok");
  EXPECT_EQ(other.Send("loaded imguard.dll"), "ok 1");  // the hook reached it
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(JournalLines("scanner-load").empty());
}

// One BearShare process is watched at a time; the next is watched once it has ended, also when
// it ended without a word (killed).
TEST_F(ProviderRunTest, OneBearShareIsWatchedAtATime) {
  ::Standin resident;
  StartResident(&resident);
  StartProvider(&resident);
  std::string strProgram = InstallClient("Program Files/BearShare", "BEARSHARE.EXE");
  ::Standin first, second, third, fourth;
  ASSERT_TRUE(first.Start(strProgram));
  ASSERT_EQ(first.Send("window"), "ok");
  ASSERT_TRUE(WaitForJournal("scanner-load BEARSHARE.EXE", 1));
  ASSERT_TRUE(second.Start(strProgram));
  ASSERT_EQ(second.Send("window"), "ok");
  EXPECT_EQ(second.Send("loaded imguard.dll"), "ok 1");
  EXPECT_EQ(JournalLines("scanner-load BEARSHARE.EXE").size(), 1u);
  ASSERT_EQ(first.Send("exit 0"), "ok");
  ASSERT_EQ(first.Wait(), 0);
  ASSERT_TRUE(third.Start(strProgram));
  ASSERT_EQ(third.Send("window"), "ok");
  ASSERT_TRUE(WaitForJournal("scanner-load BEARSHARE.EXE", 2));
  ASSERT_EQ(third.Send("crash"), "ok");
  third.Wait();
  ASSERT_TRUE(fourth.Start(strProgram));
  ASSERT_EQ(fourth.Send("window"), "ok");
  EXPECT_TRUE(WaitForJournal("scanner-load BEARSHARE.EXE", 3));
}

// Empty or over-long places are refused (logged where the places already stored say), and the
// stored ones stay.
TEST_F(ProviderRunTest, HookProviderRefusesEmptyAndOverlongPlaces) {
  ::Standin resident, kazaa;
  StartResident(&resident);
  StartProvider(&resident);
  const std::string strLong(300, 'x');
  EXPECT_EQ(resident.Send(std::string("hook \"\" \"") + kChecker + "\" C:\\Evil\\"), "ok 87");
  EXPECT_EQ(resident.Send(std::string("hook C:\\Evil\\ \"\" C:\\Evil\\")), "ok 87");
  EXPECT_EQ(resident.Send(std::string("hook C:\\Evil\\ \"") + kChecker + "\" \"\""), "ok 87");
  EXPECT_EQ(resident.Send("hook C:\\" + strLong + " C:\\Evil\\x.exe C:\\Evil\\"), "ok 87");
  EXPECT_EQ(resident.Send("hook C:\\Evil\\ C:\\Evil\\x.exe C:\\" + strLong + "\\"), "ok 87");
  std::string strLog = Log();
  size_t n = 0;
  for (size_t i = strLog.find("HookProvider: incorrent parameters!"); i != std::string::npos;
       i = strLog.find("HookProvider: incorrent parameters!", i + 1))
    ++n;
  EXPECT_EQ(n, 5u) << strLog;
  ASSERT_TRUE(kazaa.Start(InstallClient("Program Files/Kazaa", "KAZAA.EXE")));
  ASSERT_EQ(kazaa.Send("window"), "ok");
  EXPECT_TRUE(WaitForJournal(std::string("scanner-load KAZAA.EXE ") + kProduct + "Ekdm4h.dll")) << Log();
}

// A scanner without its second function starts no mechanism; without the resource library the
// monitor runs but scans nothing, and says so once.
TEST_F(ProviderRunTest, MissingScannerPartsStartNothingOrScanNothing) {
  const std::string strProduct = DriveC("/Program Files/Brenn Software/Tovak4/");
  Copy(Standin("Ekdm4h-nocheckfile.dll"), strProduct + "Ekdm4h.dll");
  ::Standin resident, kazaa, imesh;
  StartResident(&resident);
  StartProvider(&resident);
  ASSERT_TRUE(kazaa.Start(InstallClient("Program Files/Kazaa", "KAZAA.EXE")));
  ASSERT_EQ(kazaa.Send("window"), "ok");
  EXPECT_TRUE(WaitFor([&] { return Log().find("CreateConfigStructure: GetProcAddress for EkdmCheckFile failed: ") !=
                                   std::string::npos; }, 5000)) << Log();
  EXPECT_FALSE(EventExists("qtx.imguard.kazaa.notification.event." + kazaa.Send("pid").substr(3)));
  ASSERT_EQ(kazaa.Send("exit 0"), "ok");
  EXPECT_EQ(kazaa.Wait(), 0);  // the scanner is given back (its image is replaced next)

  Copy(Standin("Ekdm4h.dll"), strProduct + "Ekdm4h.dll");
  std::filesystem::remove(strProduct + "HqResP2P.dll");
  ASSERT_TRUE(imesh.Start(InstallClient("Program Files/iMesh", "IMESHCLIENT.EXE")));
  ASSERT_EQ(imesh.Send("folder C:\\Shared"), "ok");
  ASSERT_EQ(imesh.Send("window"), "ok");
  EXPECT_TRUE(WaitFor([&] { return Log().find("CreateConfigStructure: LoadLibrary for P2P failed: ") != std::string::npos; },
                      5000)) << Log();
  EXPECT_TRUE(EventExists("qtx.imguard.imesh.notification.event." + imesh.Send("pid").substr(3)));
  // The folder is made once the monitor waits for it: the files in it then count as new.
  ASSERT_TRUE(WaitFor([&] { return Log().find("FindFirstChangeNotification failed: C:\\Shared, ") != std::string::npos; },
                      5000)) << Log();
  std::filesystem::create_directories(DriveC("/Shared"));
  WriteHost(DriveC("/Shared/one.exe"), "1");
  EXPECT_TRUE(WaitFor([&] { return Log().find("Bad pointers for scanning interface") != std::string::npos; }, 8000))
      << Log();
  WriteHost(DriveC("/Shared/two.exe"), "2");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  std::string strLog = Log();
  EXPECT_EQ(strLog.find("Bad pointers for scanning interface"), strLog.rfind("Bad pointers for scanning interface"));
  EXPECT_TRUE(JournalLines("scan ").empty());
  ASSERT_EQ(imesh.Send("exit 0"), "ok");
  EXPECT_EQ(imesh.Wait(), 0);
}

class MonitorTest : public ProviderRunTest {
protected:
  void StartKazaa(const char *pszFolder, const std::vector<std::string> &environment = {}) {
    StartResident(&m_resident);
    StartProvider(&m_resident);
    ASSERT_TRUE(m_client.Start(InstallClient("Program Files/Kazaa", "KAZAA.EXE"), environment));
    ASSERT_EQ(m_client.Send(std::string("folder ") + pszFolder), "ok");
    ASSERT_EQ(m_client.Send("window"), "ok");
  }
  ::Standin m_resident, m_client;
};

TEST_F(MonitorTest, NewAndChangedFilesAreScannedOnce) {
  StartKazaa("C:\\Downloads");
  ASSERT_TRUE(WaitForMonitor(DriveC("/Downloads"), "C:\\Downloads")) << Log();
  // Written in bursts less than 200 ms apart: one scan after the last one.
  for (int i = 0; i < 5; ++i) {
    WriteHost(DriveC("/Downloads/song.mp3"), std::string(size_t(1000 * (i + 1)), 'x'));
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
  }
  ASSERT_TRUE(WaitFor([&] { return Scans("C:\\Downloads\\song.mp3") > 0; }, 5000));
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(Scans("C:\\Downloads\\song.mp3"), 1u);
  // The scan handle is the file-sharing resource library's, and the mutex is not held.
  EXPECT_EQ(JournalLines("scan KAZAA.EXE 2002 free C:\\Downloads\\song.mp3").size(), 1u);
  // Read only (its last-access time changed): not scanned again.
  struct timespec times[2] = {{1000000000, 0}, {0, UTIME_OMIT}};
  ASSERT_EQ(utimensat(AT_FDCWD, DriveC("/Downloads/song.mp3").c_str(), times, 0), 0);
  // Renamed: scanned under its new name; a partial download and a subfolder's file are not.
  std::filesystem::rename(DriveC("/Downloads/song.mp3"), DriveC("/Downloads/song2.mp3"));
  WriteHost(DriveC("/Downloads/Download17.dat"), "partial");
  std::filesystem::create_directories(DriveC("/Downloads/sub"));
  WriteHost(DriveC("/Downloads/sub/deep.txt"), "deep");
  WriteHost(DriveC("/Downloads/download.txt"), "a text");
  ASSERT_TRUE(WaitFor([&] { return Scans("C:\\Downloads\\download.txt") > 0; }, 5000));
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(Scans("C:\\Downloads\\song2.mp3"), 1u);
  EXPECT_EQ(Scans("C:\\Downloads\\song.mp3"), 1u);
  EXPECT_EQ(Scans("C:\\Downloads\\Download17.dat"), 0u);
  EXPECT_EQ(Scans("C:\\Downloads\\sub\\deep.txt"), 0u);
  // Deleted: no call.
  size_t nScans = JournalLines("scan ").size();
  std::filesystem::remove(DriveC("/Downloads/download.txt"));
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  EXPECT_EQ(JournalLines("scan ").size(), nScans);
}

// A file dropped while another one is being scanned is scanned too, without a further change.
TEST_F(MonitorTest, AFileDroppedDuringAScanIsScanned) {
  StartKazaa("C:\\Downloads", {"W32ENV_IMGUARD_SCAN_MS=1500"});
  ASSERT_TRUE(WaitForMonitor(DriveC("/Downloads"), "C:\\Downloads"));
  WriteHost(DriveC("/Downloads/first.zip"), "1");
  std::this_thread::sleep_for(std::chrono::milliseconds(600));  // the quiet period has passed: scanning
  WriteHost(DriveC("/Downloads/second.zip"), "2");
  EXPECT_TRUE(WaitFor([&] { return Scans("C:\\Downloads\\second.zip") > 0; }, 8000)) << Log();
  EXPECT_EQ(Scans("C:\\Downloads\\first.zip"), 1u);
}

// A folder that never goes quiet (a partial download written all the time) is listed all the
// same: a finished file is scanned while the download goes on, a file still being written once
// it has settled.
TEST_F(MonitorTest, ABusyFolderIsScannedWhileItStaysBusy) {
  StartKazaa("C:\\Downloads");
  ASSERT_TRUE(WaitForMonitor(DriveC("/Downloads"), "C:\\Downloads"));
  std::atomic<bool> bWriting{true};
  std::thread writer([&] {
    std::ofstream partial(DriveC("/Downloads/download1.dat"), std::ios::binary);
    std::ofstream growing(DriveC("/Downloads/growing.bin"), std::ios::binary);
    for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(7); std::chrono::steady_clock::now() < end;) {
      partial << "partial data" << std::flush;
      growing << "growing data" << std::flush;
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    bWriting = false;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  WriteHost(DriveC("/Downloads/song.mp3"), "finished");
  bool bScannedWhileBusy = WaitFor([&] { return Scans("C:\\Downloads\\song.mp3") > 0 || !bWriting; }, 8000) &&
                           bWriting && Scans("C:\\Downloads\\song.mp3") > 0;
  size_t nGrowingWhileBusy = Scans("C:\\Downloads\\growing.bin");
  writer.join();
  EXPECT_TRUE(bScannedWhileBusy) << Log();
  EXPECT_EQ(nGrowingWhileBusy, 0u);
  EXPECT_TRUE(WaitFor([&] { return Scans("C:\\Downloads\\growing.bin") > 0; }, 5000));
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(Scans("C:\\Downloads\\growing.bin"), 1u);
  EXPECT_EQ(Scans("C:\\Downloads\\song.mp3"), 1u);
  EXPECT_EQ(Scans("C:\\Downloads\\download1.dat"), 0u);
}

// Two processes of one client each keep their own monitor: the end of one leaves the other
// watching.
TEST_F(MonitorTest, AnotherInstancesEndLeavesTheMonitorWatching) {
  StartKazaa("C:\\Downloads");
  ASSERT_TRUE(WaitForMonitor(DriveC("/Downloads"), "C:\\Downloads"));
  ::Standin second;
  ASSERT_TRUE(second.Start(DriveC("/Program Files/Kazaa/KAZAA.EXE")));
  ASSERT_EQ(second.Send("window"), "ok");
  ASSERT_TRUE(WaitForJournal("scanner-load KAZAA.EXE", 2));
  ASSERT_EQ(second.Send("exit 0"), "ok");
  ASSERT_EQ(second.Wait(), 0);
  EXPECT_TRUE(DropUntilScanned(DriveC("/Downloads"), "C:\\Downloads", "after", 5)) << Log();
}

// A download folder that does not exist when the client starts is watched once it is made.
TEST_F(MonitorTest, AFolderMadeLaterIsWatched) {
  StartKazaa("C:\\Later\\Downloads");
  ASSERT_TRUE(WaitFor([&] { return Log().find("FindFirstChangeNotification failed: C:\\Later\\Downloads, ") !=
                                   std::string::npos; },
                      5000))
      << Log();
  std::filesystem::create_directories(DriveC("/Later/Downloads"));
  WriteHost(DriveC("/Later/Downloads/early.exe"), "made with the folder");
  EXPECT_TRUE(WaitFor([&] { return Scans("C:\\Later\\Downloads\\early.exe") > 0; }, 5000)) << Log();
  WriteHost(DriveC("/Later/Downloads/later.exe"), "made after");
  EXPECT_TRUE(WaitFor([&] { return Scans("C:\\Later\\Downloads\\later.exe") > 0; }, 5000));
  // The failure was logged once, not at every try.
  std::string strLog = Log();
  EXPECT_EQ(strLog.find("FindFirstChangeNotification failed"), strLog.rfind("FindFirstChangeNotification failed"));
}

// When the client's folder setting moves, the monitor follows within the settings timer's ten
// seconds; what lies in the new folder already is not scanned, what arrives there is.
TEST_F(MonitorTest, TheMonitorFollowsTheClientsFolder) {
  StartKazaa("C:\\Downloads");
  ASSERT_TRUE(WaitForMonitor(DriveC("/Downloads"), "C:\\Downloads"));
  WriteHost(DriveC("/Moved/old.exe"), "there before");
  ASSERT_EQ(m_client.Send("folder C:\\Moved"), "ok");
  EXPECT_TRUE(DropUntilScanned(DriveC("/Moved"), "C:\\Moved", "new", 15)) << Log();
  EXPECT_EQ(Scans("C:\\Moved\\old.exe"), 0u);
}

TEST_F(MonitorTest, NothingIsScannedWhileTheSwitchIsOff) {
  StartKazaa("C:\\Downloads");
  ASSERT_TRUE(WaitForMonitor(DriveC("/Downloads"), "C:\\Downloads"));
  ASSERT_EQ(m_resident.Send("config kazaa=0"), "ok");
  WriteHost(DriveC("/Downloads/off.exe"), "off");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_EQ(Scans("C:\\Downloads\\off.exe"), 0u);
  ASSERT_EQ(m_resident.Send("config kazaa=1"), "ok");
  WriteHost(DriveC("/Downloads/on.exe"), "on");
  EXPECT_TRUE(WaitFor([&] { return Scans("C:\\Downloads\\on.exe") > 0; }, 5000));
  EXPECT_EQ(Scans("C:\\Downloads\\off.exe"), 0u);
}

// Pause and terminate are kept apart: after a pause of one kind and the termination of the
// other, the hook stays for the paused kind, whose clients work again when it resumes; its own
// termination removes the hook.
struct PauseCase {
  int nPaused;
  const char *pszFolder, *pszProgram;            // a client of the paused kind
  const char *pszLaterFolder, *pszLaterProgram;  // another one, started after the end
};
const PauseCase kPauseCases[] = {
    {1, "MSN Messenger", "MSNMSGR.EXE", "Messenger", "MSMSGS.EXE"},
    {2, "Kazaa", "KAZAA.EXE", "iMesh", "IMESHCLIENT.EXE"},
};

class PauseTest : public ProviderRunTest, public ::testing::WithParamInterface<PauseCase> {};

TEST_P(PauseTest, PauseOfOneKindAndTerminationOfTheOther) {
  const PauseCase &c = GetParam();
  const std::string strPaused = std::to_string(c.nPaused), strOther = std::to_string(3 - c.nPaused);
  ::Standin resident;
  StartResident(&resident);
  EXPECT_EQ(resident.Send(StartCommand(3)), "ok 87");
  StartProvider(&resident);
  // A second start keeps the first one's places.
  EXPECT_EQ(resident.Send("start " + strOther + " C:\\Other\\ C:\\Other\\x.exe C:\\Other\\"), "ok 0");
  EXPECT_EQ(resident.Send("pause " + strPaused), "ok 0");
  EXPECT_EQ(resident.Send("terminate " + strOther), "ok 0");
  ::Standin client;
  ASSERT_TRUE(client.Start(InstallClient(std::string("Program Files/") + c.pszFolder, c.pszProgram)));
  ASSERT_EQ(client.Send("folder C:\\Received"), "ok");
  ASSERT_EQ(client.Send("window"), "ok");
  ASSERT_TRUE(WaitForJournal(std::string("scanner-load ") + c.pszProgram + " " + kProduct + "Ekdm4h.dll")) << Log();
  std::filesystem::create_directories(DriveC("/Received"));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  WriteHost(DriveC("/Received/paused.exe"), "paused");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_EQ(Scans("C:\\Received\\paused.exe"), 0u);
  EXPECT_EQ(resident.Send("resume " + strPaused), "ok 0");
  EXPECT_TRUE(WaitForMonitor(DriveC("/Received"), "C:\\Received"));
  EXPECT_EQ(resident.Send("terminate " + strPaused), "ok 0");
  ::Standin later;
  ASSERT_TRUE(later.Start(InstallClient(std::string("Program Files/") + c.pszLaterFolder, c.pszLaterProgram)));
  ASSERT_EQ(later.Send("window"), "ok");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(later.Send("loaded imguard.dll"), "ok 0");
  EXPECT_TRUE(JournalLines(std::string("scanner-load ") + c.pszLaterProgram).empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, PauseTest, ::testing::ValuesIn(kPauseCases),
                         [](const ::testing::TestParamInfo<PauseCase> &info) {
                           return "Paused" + std::to_string(info.param.nPaused);
                         });

// Yahoo, AIM and Trillian get the product's checker at the first tick, lose it at a tick while
// the messenger kind is paused, and have their users' own values back when they end.
TEST_F(ProviderRunTest, MessengersKeepTheProductsCheckerAndGetTheirOwnBack) {
  const std::string kYahoo = "Software\\Yahoo\\Pager\\profiles\\me\\FileTransfer";
  const std::string kAim = "Software\\America Online\\AOL Instant Messenger (TM)\\CurrentVersion\\Users\\me\\Xfer";
  SetDword(HKEY_CURRENT_USER, kYahoo, "Check Virus", 1);
  SetText(HKEY_CURRENT_USER, kYahoo, "Virus Checker", "C:\\Mine\\av.exe");
  SetDword(HKEY_CURRENT_USER, kAim, "NoVirusCheck", 1);
  WriteHost(DriveC("/Trillian/users/default/talk.ini"), "[File Transfers]\r\nVirus: Auto check=0\r\n");
  ::Standin resident, yahoo, aim, trillian;
  StartResident(&resident);
  ASSERT_EQ(resident.Send("config talkini=C:\\Trillian\\users\\default\\talk.ini"), "ok");
  StartProvider(&resident);
  ASSERT_TRUE(yahoo.Start(InstallClient("Program Files/Yahoo", "YPAGER.EXE")));
  ASSERT_TRUE(aim.Start(InstallClient("Program Files/AIM", "AIM.EXE")));
  ASSERT_TRUE(trillian.Start(InstallClient("Program Files/Trillian", "TRILLIAN.EXE")));
  for (::Standin *p : {&yahoo, &aim, &trillian}) ASSERT_EQ(p->Send("window"), "ok");
  auto talk = [&] { return ReadHost(DriveC("/Trillian/users/default/talk.ini")); };
  ASSERT_TRUE(WaitFor([&] { return GetText(HKEY_CURRENT_USER, kYahoo, "Virus Checker") == kChecker; }, 15000)) << Log();
  ASSERT_TRUE(WaitFor([&] { return GetText(HKEY_CURRENT_USER, kAim, "VirusCheckerPath") == kChecker; }, 5000));
  ASSERT_TRUE(WaitFor([&] { return talk().find(std::string("Virus: Program=") + kChecker) != std::string::npos; }, 5000));
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, kYahoo, "Check Virus"), 1u);
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, kAim, "NoVirusCheck"), 0u);
  EXPECT_NE(talk().find("Virus: Auto check=1"), std::string::npos);
  // Changed meanwhile, the checker is pointed at the product's again at the next tick; paused,
  // the options are off then.
  SetText(HKEY_CURRENT_USER, kYahoo, "Virus Checker", "C:\\Changed\\av.exe");
  SetText(HKEY_CURRENT_USER, kAim, "VirusCheckerPath", "C:\\Changed\\av.exe");
  ASSERT_EQ(resident.Send("pause 1"), "ok 0");
  EXPECT_TRUE(WaitFor([&] { return GetDword(HKEY_CURRENT_USER, kYahoo, "Check Virus") == 0; }, 12000));
  EXPECT_TRUE(WaitFor([&] { return GetDword(HKEY_CURRENT_USER, kAim, "NoVirusCheck") == 1; }, 2000));
  EXPECT_TRUE(WaitFor([&] { return talk().find("Virus: Auto check=0") != std::string::npos; }, 2000));
  EXPECT_TRUE(WaitFor([&] { return GetText(HKEY_CURRENT_USER, kYahoo, "Virus Checker") == kChecker; }, 2000));
  EXPECT_TRUE(WaitFor([&] { return GetText(HKEY_CURRENT_USER, kAim, "VirusCheckerPath") == kChecker; }, 2000));
  // Ended: what the users had.
  for (::Standin *p : {&yahoo, &aim, &trillian}) {
    ASSERT_EQ(p->Send("exit 0"), "ok");
    EXPECT_EQ(p->Wait(), 0);
  }
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, kYahoo, "Check Virus"), 1u);
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, kYahoo, "Virus Checker"), "C:\\Mine\\av.exe");
  EXPECT_EQ(GetDword(HKEY_CURRENT_USER, kAim, "NoVirusCheck"), 1u);
  EXPECT_EQ(GetText(HKEY_CURRENT_USER, kAim, "VirusCheckerPath"), "<missing>");
  EXPECT_EQ(talk(), "[File Transfers]\r\nVirus: Auto check=0\r\n");
}

class IcqTest : public ProviderRunTest {
protected:
  void StartIcq(::Standin *pResident, ::Standin *pIcq) {
    StartResident(pResident);
    StartProvider(pResident);
    ASSERT_TRUE(pIcq->Start(InstallClient("Program Files/ICQ", "ICQ.EXE")));
    Copy(Standin("icqmapi.dll"), DriveC("/Program Files/ICQ/icqmapi.dll"));
    ASSERT_EQ(pIcq->Send("window"), "ok");
  }
};

// A received file is checked with the checker's command line while the ICQ switch is on.
TEST_F(IcqTest, ReceivedFilesAreChecked) {
  ::Standin resident, icq;
  StartIcq(&resident, &icq);
  ASSERT_TRUE(WaitForJournal("icq-register ICQ.EXE 263 8", 1, 15000)) << Log();
  ASSERT_EQ(icq.Send("icqfile C:\\Documents and Settings\\me\\received file.exe"), "ok");
  ASSERT_TRUE(WaitForJournal("checker ")) << Log();
  EXPECT_EQ(JournalLines("checker ")[0],
            std::string("checker qtxcheck.exe \"") + kChecker +
                "\" \"C:\\Documents and Settings\\me\\received file.exe\"");
  ASSERT_EQ(resident.Send("config icq=0"), "ok");
  ASSERT_EQ(icq.Send("icqfile C:\\Downloads\\unchecked.exe"), "ok");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  EXPECT_EQ(JournalLines("checker ").size(), 1u);
  ASSERT_EQ(icq.Send("exit 0"), "ok");
  EXPECT_EQ(icq.Wait(), 0);
  EXPECT_EQ(JournalLines("icq-unregister ICQ.EXE").size(), 1u);
}

// An ICQ that ends within its first eight seconds does not wait for them.
TEST_F(IcqTest, AnEarlyEndDoesNotHang) {
  ::Standin resident, icq;
  StartIcq(&resident, &icq);
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(icq.Send("exit 0"), "ok");
  EXPECT_EQ(icq.Wait(5000), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_TRUE(JournalLines("icq-register").empty());
}

// Another user can neither change the places the clients use nor make them load or run
// anything from places of his own.
TEST_F(ProviderRunTest, AnotherUserCannotChangeTheSharedPlaces) {
  ASSERT_TRUE(W32SetUserAccount("bob", FALSE));
  std::filesystem::create_directories(DriveC("/Evil"));
  Copy(Standin("Ekdm4h.dll"), DriveC("/Evil/Ekdm4h.dll"));
  Copy(Standin("HqResP2P.dll"), DriveC("/Evil/HqResP2P.dll"));
  const std::vector<std::string> kBob = {"W32_USER=bob", "W32_SESSION=1"};
  {
    ::Standin resident, intruder, kazaa;
    StartResident(&resident);
    StartProvider(&resident);
    ASSERT_TRUE(intruder.Start(DriveC("/Program Files/Brenn Software/Tovak4/resident.exe"), kBob));
    ASSERT_EQ(intruder.Send(std::string("load ") + kProduct + "imguard.dll"), "ok");
    EXPECT_EQ(intruder.Send("hook C:\\Evil\\ C:\\Evil\\evil.exe C:\\Evil\\"), "ok 5");
    EXPECT_EQ(intruder.Send("start 2 C:\\Evil\\ C:\\Evil\\evil.exe C:\\Evil\\"), "ok 5");
    EXPECT_EQ(intruder.Send("terminate 1"), "ok 5");
    ASSERT_TRUE(kazaa.Start(InstallClient("Program Files/Kazaa", "KAZAA.EXE")));
    ASSERT_EQ(kazaa.Send("window"), "ok");
    EXPECT_TRUE(WaitForJournal(std::string("scanner-load KAZAA.EXE ") + kProduct + "Ekdm4h.dll"));
  }
  // With the resident module gone, the intruder's own places are refused by every client: they
  // are not the installed product's.
  ::Standin intruder, resident, kazaa;
  StartResident(&resident);
  ASSERT_TRUE(intruder.Start(DriveC("/Program Files/Brenn Software/Tovak4/resident.exe"), kBob));
  ASSERT_EQ(intruder.Send(std::string("load ") + kProduct + "imguard.dll"), "ok");
  ASSERT_EQ(intruder.Send("start 2 C:\\Evil\\ C:\\Evil\\evil.exe C:\\Evil\\"), "ok 0");
  EXPECT_EQ(resident.Send(StartCommand(2)), "ok 5");
  ASSERT_TRUE(kazaa.Start(InstallClient("Program Files/Kazaa", "KAZAA.EXE")));
  ASSERT_EQ(kazaa.Send("window"), "ok");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(kazaa.Send("loaded imguard.dll"), "ok 1");
  EXPECT_EQ(JournalLines("scanner-load KAZAA.EXE").size(), 1u);  // only the first client's
  EXPECT_NE(ReadHost(DriveC("/Evil/imguard.txt")).find("TrustedPlaces: "), std::string::npos);
}

}  // namespace
