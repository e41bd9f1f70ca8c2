// Shell folders, links and program groups, Internet shortcuts, self-registration now and at the
// next logon, shared-file counts, versions and the device line.
#include "standin_fixture.h"

#include <olectl.h>
#include <shlobj.h>

#include <fstream>

#include "foundation/filutil.h"
#include "foundation/regutil.h"
#include "foundation/setuplog.h"
#include "foundation/shlutil.h"

namespace {

class ShlTest : public StandInTest {
protected:
  static std::string Folder(DWORD (*pfn)(char *, bool), bool bAllUsers) {
    char sz[MAX_PATH] = "";
    EXPECT_EQ(pfn(sz, bAllUsers), 0u);
    return sz;
  }
  static std::string ProgramsFolder(bool bAllUsers, bool bPrograms) {
    char sz[MAX_PATH] = "";
    EXPECT_EQ(shlGetProgramsFolder(sz, bAllUsers, bPrograms), 0u);
    return sz;
  }
  // The target of a link file, read with the shell link object.
  static std::string LinkTarget(const std::string &strLink, std::string *pArguments = nullptr) {
    CoInitialize(nullptr);
    IShellLinkA *pLink = nullptr;
    std::string strTarget = "<none>";
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (void **)&pLink))) {
      IPersistFile *pFile = nullptr;
      pLink->QueryInterface(IID_IPersistFile, (void **)&pFile);
      WCHAR wsz[MAX_PATH];
      MultiByteToWideChar(CP_ACP, 0, strLink.c_str(), -1, wsz, MAX_PATH);
      char sz[MAX_PATH];
      if (SUCCEEDED(pFile->Load(wsz, STGM_READ)) && pLink->GetPath(sz, sizeof sz, nullptr, 0) == S_OK) {
        strTarget = sz;
        if (pArguments && SUCCEEDED(pLink->GetArguments(sz, sizeof sz))) *pArguments = sz;
      }
      pFile->Release();
      pLink->Release();
    }
    CoUninitialize();
    return strTarget;
  }
  static std::string ClassesValue(const std::string &strKey) {
    char sz[MAX_PATH] = "";
    LONG cb = sizeof sz;
    return RegQueryValueA(HKEY_CLASSES_ROOT, strKey.c_str(), sz, &cb) == ERROR_SUCCESS ? std::string(sz) : "<none>";
  }
};

TEST_F(ShlTest, ShellFoldersOfTheUserAndOfAllUsers) {
  std::string strUser = Folder(shlGetDesktopFolder, false), strAll = Folder(shlGetDesktopFolder, true);
  EXPECT_NE(strUser.find("\\Desktop"), std::string::npos) << strUser;
  EXPECT_NE(strAll.find("\\All Users\\Desktop"), std::string::npos) << strAll;
  EXPECT_NE(ProgramsFolder(true, true).find("All Users\\Start Menu\\Programs"), std::string::npos);
  EXPECT_NE(ProgramsFolder(false, false).find("\\Start Menu"), std::string::npos);

  // Windows 9x has no folders of all users: the user's are taken.
  UseProfile("98");
  EXPECT_EQ(ProgramsFolder(true, true), ProgramsFolder(false, true));
  EXPECT_EQ(Folder(shlGetDesktopFolder, true), "C:\\WINDOWS\\Desktop");
}

TEST_F(ShlTest, ProgramsLinksAndTheirGroup) {
  const std::string strGroup = ProgramsFolder(true, true) + "\\tovak! Antivirus";
  ASSERT_EQ(shlCreateProgramsLink("tovak! Antivirus", kProgramFolder, "wupTovak.exe", "/show", kProgramFolder,
                                  "tovak!.lnk", "C:\\icon.ico", true, true),
            0u);
  ASSERT_EQ(shlCreateProgramsLink("tovak! Antivirus", kProgramFolder, "wupTovak.exe", "/show", kProgramFolder,
                                  "tovak!.lnk", "C:\\icon.ico", true, true),
            0u);  // twice: the link is written again
  EXPECT_TRUE(Logged("Shortcut for wupTovak.exe installed in " + strGroup, LOG_VRB));
  std::string strArguments;
  EXPECT_EQ(LinkTarget(strGroup + "\\tovak!.lnk", &strArguments), std::string(kProgramFolder) + "\\wupTovak.exe");
  EXPECT_EQ(strArguments, "/show");
  ASSERT_EQ(shlCreateProgramsLink("tovak! Antivirus", kProgramFolder, "readme.txt", "", "", "Read me.lnk", "", true,
                                  true),
            0u);

  EXPECT_TRUE(shlDeleteProgramsLink("tovak! Antivirus", "Read me.lnk", true, true));
  EXPECT_FALSE(shlDeleteProgramsLink("tovak! Antivirus", "Read me.lnk", true, true));
  EXPECT_EQ(shlDeleteProgramGroup("tovak! Antivirus", true, true), 0u);
  EXPECT_FALSE(Exists(strGroup.c_str()));

  // A group with a folder of its own keeps it and says why.
  ASSERT_EQ(shlCreateProgramsLink("Other", kProgramFolder, "a.exe", "", "", "a.lnk", "", true, true), 0u);
  const std::string strOther = ProgramsFolder(true, true) + "\\Other";
  ASSERT_TRUE(CreateDirectoryA((strOther + "\\Sub").c_str(), nullptr));
  EXPECT_EQ(shlDeleteProgramGroup("Other", true, true), DWORD(ERROR_DIR_NOT_EMPTY));
  EXPECT_TRUE(Exists((strOther + "\\Sub").c_str()));
  EXPECT_FALSE(Exists((strOther + "\\a.lnk").c_str()));
}

TEST_F(ShlTest, LinksGoNowhereElseWhenTheirFolderIsNotKnown) {
  // An empty group would be the whole Programs folder; a missing desktop value a relative path.
  std::string strPrograms = ProgramsFolder(true, true);
  ASSERT_EQ(shlCreateProgramsLink("Keep", kProgramFolder, "a.exe", "", "", "a.lnk", "", true, true), 0u);
  EXPECT_EQ(shlDeleteProgramGroup("", true, true), DWORD(ERROR_INVALID_NAME));
  EXPECT_TRUE(Exists((strPrograms + "\\Keep\\a.lnk").c_str()));

  ASSERT_TRUE(regDeleteValue(HKEY_CURRENT_USER, REG_SHELL_FOLDERS_KEY, "Desktop"));
  SetCurrentDirectoryA("C:\\");
  EXPECT_EQ(shlCreateDesktopLink(kProgramFolder, "a.exe", "", "", "tovak!.lnk", "", false), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(Exists("C:\\tovak!.lnk"));
  EXPECT_FALSE(shlDeleteDesktopLink("tovak!.lnk", false));

  // A link that cannot be saved is reported, not only logged; a folder that cannot be made is 3.
  const std::string strDesktop = Folder(shlGetDesktopFolder, true);
  ASSERT_EQ(shlCreateDesktopLink(kProgramFolder, "a.exe", "", "", "tovak!.lnk", "", true), 0u);
  ASSERT_TRUE(SetFileAttributesA((strDesktop + "\\tovak!.lnk").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(shlCreateDesktopLink(kProgramFolder, "a.exe", "", "", "tovak!.lnk", "", true), 0x80070005u);
  EXPECT_TRUE(Logged("Shortcut for a.exe NOT installed in " + strDesktop + ", error code: 0x80070005", LOG_MIN));
  EXPECT_EQ(shlCreateLink(kProgramFolder, "a.exe", "", "", "Q:\\no\\drive.lnk", ""), DWORD(ERROR_PATH_NOT_FOUND));
}

TEST_F(ShlTest, InternetShortcutFiles) {
  const char *pszFile = "C:\\tovak! home.url";
  PutFile(pszFile, "old");
  SetFileAttributesA(pszFile, FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(shlWriteUrlFile(pszFile, "http://www.tovak.example/", "http://www.tovak.example/en/"), 0u);
  EXPECT_EQ(GetFile(pszFile),
            "[DEFAULT]\r\nBASEURL=http://www.tovak.example/\r\n[InternetShortcut]\r\nURL=http://www.tovak.example/en/\r\n");
}

TEST_F(ShlTest, RegistrationNowAndItsFailures) {
  std::string strLibrary = Place(W32_COM_STANDIN, "wupShell.dll");
  ASSERT_EQ(comRegisterLibraryWith(strLibrary.c_str(), false, nullptr, nullptr), 0u);
  EXPECT_TRUE(Logged("DllRegisterServer success", LOG_DBG));
  std::string strClass = ClassesValue("TovakStandIn.wupshell\\CLSID");
  ASSERT_NE(strClass, "<none>");
  EXPECT_EQ(ClassesValue("CLSID\\" + strClass + "\\InprocServer32"), strLibrary);

  EXPECT_EQ(comUnregisterLibrary(strLibrary.c_str()), 0u);
  EXPECT_TRUE(Logged("DllUnregisterServer success", LOG_DBG));
  EXPECT_EQ(ClassesValue("CLSID\\" + strClass + "\\InprocServer32"), "<none>");

  // What did not happen is said: no library, no entry point, a registration that failed.
  m_lines.clear();
  EXPECT_EQ(comRegisterLibraryWith("C:\\missing.dll", false, nullptr, nullptr), DWORD(ERROR_MOD_NOT_FOUND));
  std::string strPlain = Place(W32_TEST_DLL, "plain.dll");
  EXPECT_EQ(comRegisterLibraryWith(strPlain.c_str(), false, nullptr, nullptr), DWORD(ERROR_PROC_NOT_FOUND));
  EXPECT_TRUE(m_lines.empty());
  ASSERT_TRUE(W32SetUserAccount("bob", FALSE));
  W32SetProcessIdentity("bob", 1);  // who may not write the machine's classes
  EXPECT_EQ(comRegisterLibraryWith(strLibrary.c_str(), false, nullptr, nullptr), DWORD(SELFREG_E_CLASS));
  EXPECT_TRUE(Logged("Error calling DllRegisterServer", LOG_MIN));
}

TEST_F(ShlTest, RegistrationAtTheNextLogon) {
  std::string strLibrary = Place(W32_COM_STANDIN, "qtxMapi.dll");
  std::string strHelper = Place(W32_REGSVR_STANDIN, "qtxRegSvr.exe");
  ASSERT_EQ(comRegisterLibraryWith(strLibrary.c_str(), true, "tovakMapi", strHelper.c_str()), 0u);
  ASSERT_EQ(comRegisterLibraryWith("C:\\other.dll", true, "tovakMapi", strHelper.c_str()), 0u);  // there already
  char sz[512];
  ASSERT_EQ(regGetString(HKEY_LOCAL_MACHINE, REG_RUNONCE_KEY, "tovakMapi", sz, sizeof sz, false), 0u);
  EXPECT_EQ(std::string(sz), "C:\\PROGRA~1\\BRENNS~1\\Tovak4\\QTXREG~1.EXE \"" + strLibrary + "\"");
  EXPECT_EQ(ClassesValue("TovakStandIn.qtxmapi\\CLSID"), "<none>");

  // The restart's logon runs the helper, which registers the library; the value goes.
  std::string strOut;
  ASSERT_EQ(MachineTool("restart", &strOut), 0) << strOut;
  EXPECT_NE(strOut.find("startup HKLM\\RunOnce\\tovakMapi"), std::string::npos) << strOut;
  EXPECT_NE(strOut.find("exit code 0x00000000"), std::string::npos) << strOut;
  EXPECT_NE(ClassesValue("TovakStandIn.qtxmapi\\CLSID"), "<none>");
  EXPECT_FALSE(regValueExists(HKEY_LOCAL_MACHINE, REG_RUNONCE_KEY, "tovakMapi"));
}

TEST_F(ShlTest, SharedFileCounts) {
  const char *pszFile = "C:\\WINDOWS\\system32\\psapi.dll";
  auto count = [&]() -> DWORD {
    DWORD dw = 0;
    return regGetDword(HKEY_LOCAL_MACHINE, REG_SHARED_DLLS_KEY, pszFile, &dw, false) == 0 ? dw : 0xFFFFFFFF;
  };
  auto set = [&](DWORD dw) {
    if (dw == 0xFFFFFFFF) regDeleteValue(HKEY_LOCAL_MACHINE, REG_SHARED_DLLS_KEY, pszFile);
    else regSetDword(HKEY_LOCAL_MACHINE, REG_SHARED_DLLS_KEY, pszFile, dw, false);
  };
  const DWORD kMissing = 0xFFFFFFFF;
  struct Case {
    DWORD dwBefore;
    bool bAddRef;
    DWORD dwAfter;
  } cases[] = {{kMissing, true, 1}, {2, true, 3}, {3, false, 2}, {1, false, kMissing}, {kMissing, false, kMissing},
               {0, false, 0}};
  for (const Case &c : cases) {
    set(c.dwBefore);
    DWORD dwResult = c.bAddRef ? regSharedDllAddRefFor(pszFile, nullptr) : regSharedDllReleaseFor(pszFile, nullptr);
    EXPECT_EQ(dwResult, 0u) << c.dwBefore;
    EXPECT_EQ(count(), c.dwAfter) << c.dwBefore << (c.bAddRef ? " add" : " release");
  }

  // An installation counts itself once, however often it is repaired or updated.
  const char *pszOwner = "SOFTWARE\\Brenn Software\\tovak!\\SharedDLLs";
  set(2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(regSharedDllAddRefFor(pszFile, pszOwner), 0u);
  EXPECT_EQ(count(), 3u);
  EXPECT_EQ(regSharedDllReleaseFor(pszFile, pszOwner), 0u);
  EXPECT_EQ(count(), 2u);
  EXPECT_EQ(regSharedDllAddRefFor(pszFile, pszOwner), 0u);  // counted again after its release
  EXPECT_EQ(count(), 3u);
}

TEST_F(ShlTest, DeviceLineOfTheDosConfiguration) {
  const char *pszConfig = "C:\\WINDOWS\\system32\\config.nt";
  PutFile("C:\\WINDOWS\\system32\\qtxMonVd.dll", "driver");
  PutFile(pszConfig, "dos=high, umb\r\nDEVICE=C:\\OLD\\QTXMONVD.DLL\r\nfiles=40");
  ASSERT_EQ(filAddDeviceLine(pszConfig, "C:\\WINDOWS\\system32", "qtxMonVd.dll"), 0u);
  const std::string strExpected = "dos=high, umb\r\nfiles=40\r\ndevice=C:\\WINDOWS\\system32\\qtxMonVd.dll\r\n";
  EXPECT_EQ(GetFile(pszConfig), strExpected);
  ASSERT_EQ(filAddDeviceLine(pszConfig, "C:\\WINDOWS\\system32", "qtxMonVd.dll"), 0u);
  EXPECT_EQ(GetFile(pszConfig), strExpected);  // once
  EXPECT_EQ(filAddDeviceLine(pszConfig, "C:\\WINDOWS\\system32", "missing.dll"), DWORD(ERROR_FILE_NOT_FOUND));
}

TEST_F(ShlTest, VersionsOfFiles) {
  HMODULE hVersion = LoadLibraryA("version.dll");
  bool bHasVersions = hVersion && GetProcAddress(hVersion, "GetFileVersionInfoSizeA");
  FreeLibrary(hVersion);
  DWORD dwHigh = 7, dwLow = 7;
  if (!bHasVersions) {
    // Until the machine has the version functions the lookup says so and changes nothing.
    EXPECT_EQ(filGetVersion("C:\\missing.dll", true, &dwHigh, &dwLow), DWORD(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(dwHigh, 7u);
    return;
  }
  EXPECT_EQ(filGetVersion("C:\\missing.dll", true, &dwHigh, &dwLow), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(dwHigh, 7u);
}

}  // namespace

namespace {

TEST_F(ShlTest, TheFolderBrowserAnsweredByTheScript) {
  const std::string strScript = m_strRoot + "/script.txt", strTranscript = m_strRoot + "/transcript.txt";
  {
    std::ofstream script(strScript);
    script << "browse ok\n"
              "browse select=::mycomputer ok\n"
              "browse \"C:\\Tools\"\n"
              "browse cancel\n";
  }
  setenv("W32_UI_SCRIPT", strScript.c_str(), 1);
  setenv("W32_UI_TRANSCRIPT", strTranscript.c_str(), 1);
  CreateDirectoryA("C:\\Tools", nullptr);
  char szFolder[MAX_PATH] = "unchanged";

  EXPECT_TRUE(shlBrowseFolder(nullptr, "tovak! Setup", "Choose the folder:", szFolder, "C:\\"));
  EXPECT_STREQ(szFolder, "C:\\");
  // "My Computer" has no path: the callback disables OK, and nothing can be chosen.
  strcpy(szFolder, "unchanged");
  EXPECT_FALSE(shlBrowseFolder(nullptr, "tovak! Setup", "Choose the folder:", szFolder, "C:\\Program Files\\"));
  EXPECT_STREQ(szFolder, "unchanged");
  EXPECT_TRUE(shlBrowseFolder(nullptr, "tovak! Setup", "Choose the folder:", szFolder, nullptr));
  EXPECT_STREQ(szFolder, "C:\\Tools");
  strcpy(szFolder, "unchanged");
  EXPECT_FALSE(shlBrowseFolder(nullptr, "tovak! Setup", "Choose the folder:", szFolder, "C:\\Tools"));
  EXPECT_STREQ(szFolder, "unchanged");

  std::string strText = ReadHost(strTranscript);
  EXPECT_NE(strText.find("caption=\"tovak! Setup\" prompt=\"Choose the folder:\" start=\"C:\\\\\" selected=\"C:\\\\\" "
                         "answer=ok by=script:1"),
            std::string::npos)
      << strText;
  EXPECT_NE(strText.find("start=\"C:\\\\Program Files\" selected=\"\" answer=cancel by=error"), std::string::npos)
      << strText;
  EXPECT_NE(strText.find("selected=\"C:\\\\Tools\" answer=ok by=script:3"), std::string::npos) << strText;
  unsetenv("W32_UI_SCRIPT");
  unsetenv("W32_UI_TRANSCRIPT");
}

}  // namespace
