// The wizard's simple pages and its install-type and component page, driven as a person would
// (the layer's UI driver), and the pages of an installation in their order with Back and Cancel.
#include <w32ui.h>

#include <deque>
#include <map>

#include "foundation/results.h"
#include "setupprocess.h"
#include "steps_fixture.h"
#include "update/partrecord.h"
#include "wizard/componentpages.h"
#include "wizard/componenttree.h"
#include "wizard/dialogs.h"
#include "wizard/pages.h"
#include "wizard/pagestate.h"

namespace {

// Plays a person at the pages: for each template a queue of steps (the driver's actions, one
// step per turn), and for the message boxes and the error dialog a queue of answers.  Records
// which pages were shown, in order, and the text of every box.
class Person {
public:
  Person()
      : m_handler([this](const W32UiWindow &w) { return Turn(w); }) {}

  Person &At(UINT nTemplate, const std::string &strSteps) {
    m_steps[nTemplate].push_back(strSteps);
    return *this;
  }
  Person &Answer(const std::string &strAction) {
    m_answers.push_back(strAction);
    return *this;
  }

  // The steps no page took.
  std::string Unused() const {
    std::string str;
    for (const auto &entry : m_steps)
      for (const std::string &strSteps : entry.second) str += std::to_string(entry.first) + ": " + strSteps + "\n";
    return str;
  }

  std::vector<UINT> m_shown;          // the pages, each time one opened
  std::vector<std::string> m_boxes;   // the boxes' descriptions
  std::vector<std::string> m_errors;  // actions that could not be carried out

private:
  static bool IsBox(const W32UiWindow &w) {
    return w.nTemplate == 271 || (w.nTemplate == 0 && w.pszClass && std::string(w.pszClass) == "#32770");
  }
  bool Turn(const W32UiWindow &w) {
    if (IsBox(w)) {
      if (w.nTurn == 1) m_boxes.push_back(w32ui::Describe(w.hwnd));
      if (m_answers.empty()) return false;
      Run(w.hwnd, m_answers.front());
      m_answers.pop_front();
      return true;
    }
    if (w.nTurn == 1) m_shown.push_back(w.nTemplate);
    auto it = m_steps.find(w.nTemplate);
    if (it == m_steps.end() || it->second.empty()) {
      m_errors.push_back("no step left for page " + std::to_string(w.nTemplate));
      EndDialog(w.hwnd, IDCANCEL);
      return true;
    }
    std::string strSteps = it->second.front();
    it->second.pop_front();
    Run(w.hwnd, strSteps);
    return true;
  }
  void Run(HWND hwnd, const std::string &strActions) {
    if (!W32UiRun(hwnd, strActions.c_str())) m_errors.push_back(strActions + ": " + W32UiLastError());
  }

  std::map<UINT, std::deque<std::string>> m_steps;
  std::deque<std::string> m_answers;
  w32ui::Handler m_handler;
};

std::string Joined(const std::vector<std::string> &lines) {
  std::string str;
  for (const std::string &s : lines) str += s + "\n";
  return str;
}

class WizardPagesTest : public StepsTest {
protected:
  void SetUp() override {
    StepsTest::SetUp();
    if (IsSkipped()) return;
    W32UiSetDefaultDelay(30);
    dlgInit();
    g_Setup.m_nUiMode = UI_WIZARD;
    g_Setup.m_wLanguage = 1033;
    g_Setup.SetOperation(INST_OP_INSTALL);
    g_Setup.SetDldSrc(DLDSRC_SFX);
    g_Setup.m_bConfirmQuit = true;
    g_PackageManager.m_SfxMissing.ClearAll();
  }
  void TearDown() override {
    dlgDone();
    StepsTest::TearDown();
  }
  void ExpectNoErrors(const Person &person) {
    EXPECT_EQ(Joined(person.m_errors), "");
    EXPECT_EQ(person.Unused(), "") << "steps no page took";
  }
};

// ---- Simple pages ----

TEST_F(WizardPagesTest, LicenceNextOnlyOnceAgreedAndTheChoiceIsKept) {
  Person person;
  person.At(258, "expect 5022 checked=1; expect 5021 checked=0; expect 5052 enabled=0; expect 10008 "
                 "visible=1; check 5021; expect 5052 enabled=1; click 5052")
      .At(258, "expect 5021 checked=1; expect 5052 enabled=1; check 5022; expect 5052 enabled=0; click 5051")
      .At(258, "expect 5022 checked=1; expect 5052 enabled=0; click 5051");
  for (int nExpected : {PAGE_NEXT, PAGE_BACK, PAGE_BACK}) {
    int nPage = 0;
    dlgLicenseAgreement(&nPage);
    EXPECT_EQ(nPage, nExpected);
  }
  ExpectNoErrors(person);
}

TEST_F(WizardPagesTest, ReadmeAndLicenceShowTheirTexts) {
  HWND hText = nullptr;
  std::string strReadme, strLicence;
  w32ui::Handler handler([&](const W32UiWindow &w) {
    hText = GetDlgItem(w.hwnd, w.nTemplate == 259 ? 10005 : 10008);
    (w.nTemplate == 259 ? strReadme : strLicence) = w32ui::Text(hText);
    if (w.nTemplate == 259) {
      EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w.hwnd, PAGE_BACK))) << "no Back from the read-me";
    }
    EndDialog(w.hwnd, PAGE_NEXT);
    return true;
  });
  int nPage = 0;
  dlgReadme(&nPage);
  dlgLicenseAgreement(&nPage);
  EXPECT_EQ(strReadme.rfind("tovak! Antivirus 4.1\r\n", 0), 0u) << strReadme;
  EXPECT_NE(strLicence.find("LICENCE AGREEMENT"), std::string::npos) << strLicence;
}

TEST_F(WizardPagesTest, DestinationTakesOnlyAFullPathOnADriveThatExists) {
  Person person;
  // Each refused folder shows its reason in the error display and keeps the page open with
  // the folder typed; the folder on an existing drive is taken, also when it does not exist.
  person.At(252, R"(expect 5002 text="C:\\Program Files\\Brenn Software\\Tovak4"; type 5002 "x"; key backspace 5002; click 5052)")
      .At(252, R"(expect 5002 text=""; expect 5002 focus=1; type 5002 "C:foo"; click 5052)")
      .At(252, R"(type 5002 "Apps\\Tovak"; click 5052)")
      .At(252, R"(type 5002 "Z:\\Apps"; click 5052)")
      .At(252, R"(expect 5002 text="Z:\\Apps"; type 5002 "C:\\New Folder"; click 5052)");
  for (int i = 0; i < 4; ++i) person.Answer("key enter");
  std::string strFolder = "C:\\Program Files\\Brenn Software\\Tovak4";
  int nPage = 0;
  dlgDestinationFolder(&nPage, strFolder, 2409, 2400, 2401);
  EXPECT_EQ(nPage, PAGE_NEXT);
  EXPECT_EQ(strFolder, "C:\\New Folder");
  ExpectNoErrors(person);
  ASSERT_EQ(person.m_boxes.size(), 4u) << Joined(person.m_boxes);
  for (int i = 0; i < 3; ++i) EXPECT_NE(person.m_boxes[i].find("full path"), std::string::npos) << person.m_boxes[i];
  EXPECT_NE(person.m_boxes[3].find("Invalid folder"), std::string::npos) << person.m_boxes[3];

  // Cancel hands the folder back as it was (Back is disabled on this page).
  Person cancel;
  cancel.At(252, R"(expect 5051 enabled=0; type 5002 "D:\\Elsewhere"; click 2)").Answer("click IDYES");
  dlgDestinationFolder(&nPage, strFolder, 2409, 2400, 2401);
  EXPECT_EQ(nPage, IDCANCEL);
  EXPECT_EQ(strFolder, "C:\\New Folder");
  ExpectNoErrors(cancel);
}

TEST_F(WizardPagesTest, CancelAsksAndOnlyYesEndsThePage) {
  Person person;
  person.At(251, "click 2").At(251, "click 2");
  person.Answer("click IDNO").Answer("click IDYES");
  int nPage = 0;
  dlgWelcome(&nPage);
  EXPECT_EQ(nPage, IDCANCEL);
  EXPECT_EQ(g_Setup.m_dwStatus, (DWORD)RES_USER_CANCEL);
  EXPECT_EQ(person.m_shown, (std::vector<UINT>{251}));
  ASSERT_EQ(person.m_boxes.size(), 2u);
  EXPECT_NE(person.m_boxes[0].find("quit"), std::string::npos) << person.m_boxes[0];
  ExpectNoErrors(person);
}

TEST_F(WizardPagesTest, FinishShowsTheRunsRealResult) {
  struct Case {
    int nOperation;
    DWORD dwStatus;
    const char *pszSuccess;
    const char *pszTitle, *pszMessage;
  } cases[] = {
      {INST_OP_INSTALL, 0, nullptr, "Setup finished", ""},
      {INST_OP_INSTALL, RES_BROKEN_PACKAGE, nullptr, "Setup finished", "There was an error while completing the setup process"},
      {INST_OP_UNINSTALL, 0, nullptr, "Uninstall finished", "The product was successfully uninstalled.\r\nSome files"},
      {INST_OP_UNINSTALL, 87, nullptr, "Uninstall finished", "There was an error during product uninstallation"},
      {INST_OP_UPDATE, RES_BROKEN_PACKAGE, "Done.", "Update finished",
       "There was an error while changing the product configuration"},
      {INST_OP_UPDATE_INSTALL_PACKAGES, 0, "Done.", "Update finished", "Done."},
      {INST_OP_REPAIR, 0, nullptr, "Repair finished", ""},
  };
  for (const Case &c : cases) {
    g_Setup.SetOperation(c.nOperation);
    g_Setup.m_dwStatus = c.dwStatus;
    std::string strTitle, strMessage;
    w32ui::Handler handler([&](const W32UiWindow &w) {
      strTitle = w32ui::Text(GetDlgItem(w.hwnd, 5001));
      strMessage = w32ui::Text(GetDlgItem(w.hwnd, 5006));
      EXPECT_FALSE(IsWindowVisible(GetDlgItem(w.hwnd, 5004)));
      W32UiRun(w.hwnd, "click 5053");
      return true;
    });
    int nPage = 0;
    dlgFinish(&nPage, nullptr, c.pszSuccess, nullptr, false);
    EXPECT_EQ(nPage, 5053);
    EXPECT_EQ(strTitle, c.pszTitle) << c.nOperation << " " << c.dwStatus;
    EXPECT_EQ(strMessage.substr(0, strlen(c.pszMessage)), c.pszMessage) << c.nOperation << " " << c.dwStatus;
  }
}

TEST_F(WizardPagesTest, FinishRestartChoice) {
  g_Setup.m_bRebootNeeded = true;
  g_Setup.m_bRebootAllowed = true;
  g_Setup.m_bAskForReboot = true;
  Person person;
  person.At(254, "expect 5004 visible=1 checked=1; expect 5005 visible=1; expect 5007 visible=1; check 5005; "
                 "click 5053");
  int nPage = 0;
  dlgFinish(&nPage, nullptr, nullptr, nullptr, false);
  EXPECT_EQ(nPage, 5053);
  EXPECT_FALSE(g_Setup.m_bRebootAllowed);
  EXPECT_FALSE(g_Setup.m_bAskForReboot);
  ExpectNoErrors(person);
}

// The finish page has no Cancel: Escape and the close box end it as Finish does, with the restart
// choice shown on the page, no quit question and the run's exit status kept.
TEST_F(WizardPagesTest, FinishEscapeAndCloseBoxFinishWithTheRestartChoice) {
  struct Case {
    const char *pszSteps;
    bool bRestartAllowed;
  } cases[] = {
      {"check 5005; key escape", false},
      {"key escape", true},
      {"check 5005; close", false},
  };
  for (const Case &c : cases) {
    g_Setup.m_bRebootNeeded = true;
    g_Setup.m_bRebootAllowed = true;
    g_Setup.m_bAskForReboot = true;
    g_Setup.m_dwStatus = 0;
    Person person;
    person.At(254, c.pszSteps);
    int nPage = 0;
    dlgFinish(&nPage, nullptr, nullptr, nullptr, false);
    EXPECT_EQ(nPage, 5053) << c.pszSteps;
    EXPECT_EQ(g_Setup.m_bRebootAllowed, c.bRestartAllowed) << c.pszSteps;
    EXPECT_FALSE(g_Setup.m_bAskForReboot) << c.pszSteps;
    EXPECT_EQ(g_Setup.m_dwStatus, 0u) << c.pszSteps;
    EXPECT_EQ(Joined(person.m_boxes), "") << c.pszSteps;
    ExpectNoErrors(person);
  }
}

TEST_F(WizardPagesTest, InstallInfoOfAnUpdateListsThePartsWithTheirVersions) {
  g_Setup.SetOperation(INST_OP_UPDATE);
  g_PackageManager.m_PartSet.ClearAll();
  g_PackageManager.m_PartSet.SetBit(PART_PROGRAM, true);
  g_PartProgram.m_nInstalledVersion = 336;
  g_PartProgram.m_nLatestVersion = 342;
  g_PackageManager.m_Components.SetBit(ComponentTree[21].nFirst, true);  // English language extension
  std::string strText;
  bool bNext = false;
  w32ui::Handler handler([&](const W32UiWindow &w) {
    strText = w32ui::Text(GetDlgItem(w.hwnd, 10009));
    bNext = IsWindowEnabled(GetDlgItem(w.hwnd, PAGE_NEXT));
    EndDialog(w.hwnd, PAGE_NEXT);
    return true;
  });
  int nPage = 0;
  dlgInstallInfo(&nPage);
  EXPECT_EQ(strText.rfind("Setup will update the following parts:\r\nprogram (336 -> 342)\r\n\r\n\r\n"
                          "Selected components:\r\n\r\nEnglish language extension\r\n",
                          0),
            0u)
      << strText;
  EXPECT_NE(strText.find("Installed in: " + g_Setup.m_strProgramPath), std::string::npos);
  EXPECT_TRUE(bNext);
  EXPECT_TRUE(SetupLogHas("Selected group: English language extension"));
}

TEST_F(WizardPagesTest, SummaryShowsTheFileAndCloseEndsWith2) {
  std::string strSetup;
  g_Setup.ExpandPath(strSetup, "%SETUPPATH%", "summary.txt");
  for (const char *pszContent : {"", "Information about current update:\r\n- Program: Updated\r\n"}) {
    WriteWindowsFile(strSetup, pszContent);
    std::string strText;
    w32ui::Handler handler([&](const W32UiWindow &w) {
      strText = w32ui::Text(GetDlgItem(w.hwnd, 10010));
      W32UiRun(w.hwnd, "click 8");
      return true;
    });
    g_Setup.m_nUiMode = UI_SILENT;  // the summary shows in every mode
    int nPage = 0;
    dlgSummary(&nPage);
    EXPECT_EQ(nPage, IDCANCEL);
    EXPECT_EQ(strText, pszContent);
    EXPECT_EQ(g_Setup.m_dwStatus, 0u) << "Close is no cancel";
  }
}

// ---- The install-type and component page ----

TEST(DownloadTimeTest, Formats) {
  struct Case {
    DWORD dwBytes, dwRate;
    const char *pszText;
  } cases[] = {
      {10000000, 57600, "23 m, 08 s"}, {300, 0x7FFFFFFF, "0 s"},      {59 * 4200, 33600, "59 s"},
      {3723u * 4200, 33600, "1 h, 02 m, 03s"}, {5, 0, "0 s"},
      {4000000000u, 33600, "264 h, 33 m, 00s"},  // 32 bits would overflow
  };
  for (const Case &c : cases) {
    char sz[64];
    FormatDownloadTime(c.dwBytes, c.dwRate, sz);
    EXPECT_STREQ(sz, c.pszText) << c.dwBytes << " at " << c.dwRate;
  }
}

class ComponentPageTest : public WizardPagesTest {
protected:
  // The check state the tree shows for a row's item ("[n]" of the driver's description is the
  // state image, the check state + 1).
  static std::string TreeLine(HWND hDlg) {
    std::string str = w32ui::Describe(hDlg);
    size_t n = str.find("id=5011");
    return n == std::string::npos ? "" : str.substr(n, str.find('\n', n) - n);
  }
  int Component(int nRow) { return ComponentTree[nRow].nFirst; }
};

TEST_F(ComponentPageTest, TypicalAndMinimalCannotBeChangedCustomCan) {
  BitSet components(COMPONENT_COUNT), parts(PART_COUNT, true);
  const int nSkins = Component(9);
  Person person;
  // Typical: neither a click on the tick nor space changes anything.
  person.At(255, "expect 5010 count=3 sel=0; toggle 5011 \"User interface/Skins\"; key space 5011; "
                 "pick 5010 #1; toggle 5011 \"User interface/Skins\"; pick 5010 #2; "
                 "toggle 5011 \"User interface/Skins\"; click 5052");
  int nPage = 0;
  BitSet typical(COMPONENT_COUNT);
  g_PackageManager.SelectByInstallType(typical, parts, COMPFLAG_TYPICAL);
  BitSet custom(COMPONENT_COUNT);
  g_PackageManager.SelectByInstallType(custom, parts, COMPFLAG_CUSTOM);
  dlgConfiguration(&nPage, components, parts);
  EXPECT_EQ(nPage, PAGE_NEXT);
  ExpectNoErrors(person);
  // Custom with the skins toggled.
  EXPECT_EQ(components.IsBitClear(nSkins), !custom.IsBitClear(nSkins));
  EXPECT_EQ(g_ConfigTypical.IsBitClear(nSkins), typical.IsBitClear(nSkins)) << "Typical unchanged";
  EXPECT_EQ(g_Setup.m_nOperation, INST_OP_INSTALL);
}

TEST_F(ComponentPageTest, TheUiLanguageStaysAndGroupsAndUnavailableRowsDoNotToggle) {
  BitSet components(COMPONENT_COUNT), parts(PART_COUNT, true);
  const int nEnglish = Component(21), nPro = Component(19), nScripts = Component(20);
  // The professional edition is not in the self-extracting folder: its row shows no image, and
  // neither a click nor space on it touches it or what depends on it (script blocking).
  g_PackageManager.m_SfxMissing.SetBit(nPro, true);
  Person person;
  person.At(255, "pick 5010 #2; toggle 5011 \"User interface/English language/English language extension\"; "
                 "toggle 5011 \"User interface\"; pick 5011 \"Professional Edition/Professional Edition\"; "
                 "key space 5011; click 5052");
  int nPage = 0;
  BitSet custom(COMPONENT_COUNT);
  g_PackageManager.SelectByInstallType(custom, parts, COMPFLAG_CUSTOM);
  dlgConfiguration(&nPage, components, parts);
  ExpectNoErrors(person);
  EXPECT_FALSE(components.IsBitClear(nEnglish)) << "the UI language's extension stays";
  for (int i = 0; i < COMPONENT_COUNT; ++i) EXPECT_EQ(components.IsBitClear(i), custom.IsBitClear(i)) << i;
  EXPECT_EQ(components.IsBitClear(nScripts), custom.IsBitClear(nScripts)) << "what depends on it stays too";
}

TEST_F(ComponentPageTest, SpeedIsChosenFromTheSettingAndStoredOnNext) {
  struct Case {
    int nStored;
    int nShown;  // 33 Kbit/s ... 1 Mbit/s, Unlimited
  } cases[] = {{33, 0}, {34, 1}, {1024, 5}, {1025, 6}, {0x7FFFFFFF, 6}};
  for (const Case &c : cases) {
    g_Setup.m_nSpeed = c.nStored;
    Person person;
    person.At(255, "expect 5085 sel=" + std::to_string(c.nShown) + "; click 5051");
    BitSet components(COMPONENT_COUNT), parts(PART_COUNT, true);
    int nPage = 0;
    dlgConfiguration(&nPage, components, parts);
    EXPECT_EQ(nPage, PAGE_BACK);
    EXPECT_EQ(g_Setup.m_nSpeed, c.nStored) << "Back stores nothing";
    ExpectNoErrors(person);
  }
  // From the servers the size and the time show; "256 Kbit/s" stays for the next visit.
  g_Setup.SetDldSrc(DLDSRC_INET);
  Person person;
  person.At(255, "expect 5087 visible=1; expect 5090 visible=1; pick 5085 \"256 Kbit/s\"; click 5052")
      .At(255, "expect 5085 sel=3; click 5052");
  for (int i = 0; i < 2; ++i) {
    BitSet components(COMPONENT_COUNT), parts(PART_COUNT, true);
    int nPage = 0;
    dlgConfiguration(&nPage, components, parts);
    EXPECT_EQ(g_Setup.m_nSpeed, 256);
  }
  ExpectNoErrors(person);
}

TEST_F(ComponentPageTest, FromTheSelfExtractingFolderNoDownloadLinesAndNothingLeftBehind) {
  const DWORD nGdi = W32LiveGdiObjects(0), nLists = W32LiveUserObjects(W32OBJ_IMAGELIST),
              nIcons = W32LiveUserObjects(W32OBJ_ICON), nBadGdi = W32BadGdiFrees(), nBadUser = W32BadUserFrees();
  Person person;
  person.At(255, "expect 5087 visible=0; expect 5090 visible=0; expect 5089 visible=0; expect 5085 visible=0; "
                 "expect 5010 visible=1; click 5052")
      .At(255, "click 5052");
  for (int i = 0; i < 2; ++i) {
    BitSet components(COMPONENT_COUNT), parts(PART_COUNT, true);
    int nPage = 0;
    dlgConfiguration(&nPage, components, parts);
  }
  ExpectNoErrors(person);
  // The state images, the icons, the fonts and the banner of both visits are freed, once.
  EXPECT_EQ(W32LiveUserObjects(W32OBJ_IMAGELIST), nLists);
  EXPECT_EQ(W32LiveUserObjects(W32OBJ_ICON), nIcons);
  EXPECT_EQ(W32LiveGdiObjects(0), nGdi);
  EXPECT_EQ(W32BadGdiFrees(), nBadGdi);
  EXPECT_EQ(W32BadUserFrees(), nBadUser);
}

TEST_F(ComponentPageTest, ChangePageAddsAndRemovesButKeepsTheUiLanguage) {
  g_Setup.SetOperation(INST_OP_CHANGE);
  BitSet components(COMPONENT_COUNT), parts(PART_COUNT, true);
  const int nEnglish = Component(21), nSkins = Component(9), nGerman = Component(33);
  components.SetBit(nEnglish, true);
  components.SetBit(nSkins, true);
  Person person;
  person.At(255, "expect 5051 visible=0; expect 5085 visible=0; expect 5010 count=1; "
                 "toggle 5011 \"User interface/Skins\"; "
                 "toggle 5011 \"User interface/English language/English language extension\"; "
                 "toggle 5011 \"User interface/German language/German language extension\"; "
                 "toggle 5011 \"User interface\"; click 5052");
  int nPage = 0;
  dlgChangeComponents(&nPage, components, parts);
  EXPECT_EQ(nPage, PAGE_NEXT);
  ExpectNoErrors(person);
  EXPECT_TRUE(components.IsBitClear(nSkins));
  EXPECT_FALSE(components.IsBitClear(nEnglish));
  EXPECT_FALSE(components.IsBitClear(nGerman));
  EXPECT_EQ(g_Setup.m_nOperation, INST_OP_CHANGE);
}

// ---- The pages of an installation in their order ----

TEST_F(WizardPagesTest, BackWhereThePagesHaveItAndCancelOnAny) {
  Person person;
  // The read-me and destination pages have no Back; the licence page goes back to the read-me.
  person.At(251, "click 5052")
      .At(259, "expect 5051 enabled=0; click 5052").At(259, "click 5052")
      .At(258, "check 5021; click 5051").At(258, "click 5052")
      .At(252, "expect 5051 enabled=0; click 5052");
  SetupProcessPro process;
  EXPECT_EQ(process.SetupProcessWin32::AskInstall(0), 0u);
  EXPECT_EQ(person.m_shown, (std::vector<UINT>{251, 259, 258, 259, 258, 252}));
  ExpectNoErrors(person);

  // The first page by the argument, and Cancel on any page: 1223.
  for (UINT nPage : {251u, 259u, 258u, 252u}) {
    Person cancel;
    cancel.At(nPage, "click 2").Answer("click IDYES");
    g_Setup.m_dwStatus = 0;
    EXPECT_EQ(process.SetupProcessWin32::AskInstall(nPage == 251 ? 0 : (int)nPage), (DWORD)RES_USER_CANCEL);
    EXPECT_EQ(cancel.m_shown, (std::vector<UINT>{nPage}));
  }
}

TEST_F(WizardPagesTest, DestinationChecksThroughThePage) {
  WriteHost(DriveC("Apps/letter.txt"), "mine");
  Person person;
  // The Windows folder is refused and the page shows again; a folder holding files is
  // questioned: No adds the product's folder and shows the page again, Yes takes it.
  person.At(252, R"(type 5002 "C:\\WINDOWS\\Sub"; click 5052)")
      .At(252, R"(type 5002 "C:\\Apps"; click 5052)")
      .At(252, R"(expect 5002 text="C:\\Apps\\Brenn Software\\Tovak4"; type 5002 "C:\\Apps"; click 5052)");
  person.Answer("key enter").Answer("click IDNO").Answer("click IDYES");
  SetupProcessPro process;
  EXPECT_EQ(process.SetupProcessWin32::AskInstall(252), 0u);
  EXPECT_EQ(g_Setup.m_strProgramPath, "C:\\Apps");
  ExpectNoErrors(person);
  ASSERT_EQ(person.m_boxes.size(), 3u);
  EXPECT_NE(person.m_boxes[0].find("You can not install to this folder"), std::string::npos) << person.m_boxes[0];
  EXPECT_NE(person.m_boxes[1].find("Selected folder is not empty"), std::string::npos) << person.m_boxes[1];
}

TEST_F(WizardPagesTest, SilentModesPassEveryPageAsNext) {
  for (int nMode : {UI_PROGRESS, UI_SILENT, UI_VERYSILENT}) {
    g_Setup.m_nUiMode = nMode;
    Person person;  // any page shown would end as "no step left"
    SetupProcessPro process;
    EXPECT_EQ(process.SetupProcessWin32::AskInstall(0), 0u);
    BitSet components(COMPONENT_COUNT), parts(PART_COUNT, true), typical(COMPONENT_COUNT);
    int nPage = PAGE_NEXT;
    dlgConfiguration(&nPage, components, parts);
    dlgInstallInfo(&nPage);
    dlgFinish(&nPage, nullptr, nullptr, nullptr, false);
    EXPECT_EQ(nPage, PAGE_NEXT);
    g_PackageManager.SelectByInstallType(typical, parts, COMPFLAG_TYPICAL);
    for (int i = 0; i < COMPONENT_COUNT; ++i) EXPECT_EQ(components.IsBitClear(i), typical.IsBitClear(i));
    EXPECT_TRUE(person.m_shown.empty());
  }
}

}  // namespace
