// The shell link object and its .lnk files, read back by the layer and by an independent reader
// (lnkinfo of liblnk-utils); COM start-up and objects of registered servers.
#include "machine_fixture.h"

#include <windows.h>
#include <shlobj.h>

#include <stdio.h>

#include <filesystem>
#include <map>

namespace {

class ShellLinkTest : public MachineTest {
protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
  }
  void TearDown() override {
    CoUninitialize();
    MachineTest::TearDown();
  }

  // Makes a link with the shell link object and saves it.
  static HRESULT MakeLink(const char *pszTarget, const char *pszArgs, const char *pszDir, const char *pszIcon,
                          const char *pszLink) {
    IShellLinkA *pLink = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (void **)&pLink);
    if (FAILED(hr)) return hr;
    pLink->SetPath(pszTarget);
    pLink->SetArguments(pszArgs);
    pLink->SetWorkingDirectory(pszDir);
    pLink->SetIconLocation(pszIcon, 0);
    IPersistFile *pFile = nullptr;
    hr = pLink->QueryInterface(IID_IPersistFile, (void **)&pFile);
    if (SUCCEEDED(hr)) {
      WCHAR wsz[MAX_PATH];
      MultiByteToWideChar(CP_ACP, 0, pszLink, -1, wsz, MAX_PATH);
      hr = pFile->Save(wsz, TRUE);
      pFile->Release();
    }
    pLink->Release();
    return hr;
  }

  // What lnkinfo prints, as "label: value" pairs.
  static std::map<std::string, std::string> LnkInfo(const std::string &strHostPath) {
    std::map<std::string, std::string> fields;
    FILE *f = popen(("lnkinfo '" + strHostPath + "' 2>&1").c_str(), "r");
    if (!f) return fields;
    char line[4096];
    while (fgets(line, sizeof line, f)) {
      std::string str = line;
      while (!str.empty() && (str.back() == '\n' || str.back() == '\r')) str.pop_back();
      size_t nColon = str.find(':');
      if (nColon == std::string::npos) continue;
      std::string strKey = str.substr(0, nColon), strValue = str.substr(nColon + 1);
      strKey.erase(0, strKey.find_first_not_of(" \t"));
      strKey.erase(strKey.find_last_not_of(" \t") + 1);
      strValue.erase(0, strValue.find_first_not_of(" \t"));
      fields[strKey] = strValue;
    }
    pclose(f);
    return fields;
  }
};

TEST_F(ShellLinkTest, LinksAreWrittenAndReadBack) {
  CreateDirectoryA("C:\\Program Files\\Brenn Software", nullptr);
  CreateDirectoryA("C:\\Program Files\\Brenn Software\\Tovak4", nullptr);
  WriteHost(DriveC("Program Files/Brenn Software/Tovak4/wupTovak.exe"), "#!/bin/sh\n");
  const char *pszTarget = "C:\\Program Files\\Brenn Software\\Tovak4\\wupTovak.exe";
  ASSERT_EQ(MakeLink(pszTarget, "/scan \"C:\\My Files\"", "C:\\Program Files\\Brenn Software\\Tovak4",
                     "C:\\Program Files\\Brenn Software\\Tovak4\\wupTovak.exe", "C:\\tovak!.lnk"),
            S_OK);

  IShellLinkA *pLink = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (void **)&pLink), S_OK);
  IPersistFile *pFile = nullptr;
  ASSERT_EQ(pLink->QueryInterface(IID_IPersistFile, (void **)&pFile), S_OK);
  ASSERT_EQ(pFile->Load(u"C:\\tovak!.lnk", STGM_READ), S_OK);
  char sz[MAX_PATH];
  WIN32_FIND_DATAA fd;
  EXPECT_EQ(pLink->GetPath(sz, sizeof sz, &fd, 0), S_OK);
  EXPECT_STREQ(sz, pszTarget);
  EXPECT_STREQ(fd.cFileName, "wupTovak.exe");
  EXPECT_EQ(fd.nFileSizeLow, 10u);
  pLink->GetArguments(sz, sizeof sz);
  EXPECT_STREQ(sz, "/scan \"C:\\My Files\"");
  pLink->GetWorkingDirectory(sz, sizeof sz);
  EXPECT_STREQ(sz, "C:\\Program Files\\Brenn Software\\Tovak4");
  int nIcon = -1;
  pLink->GetIconLocation(sz, sizeof sz, &nIcon);
  EXPECT_STREQ(sz, pszTarget);
  EXPECT_EQ(nIcon, 0);
  pLink->GetPath(sz, 8, nullptr, 0);  // a short buffer gets a cut, terminated path
  EXPECT_STREQ(sz, "C:\\Prog");
  EXPECT_EQ(pLink->GetPath(sz, sizeof sz, nullptr, SLGP_SHORTPATH), S_OK);
  EXPECT_STREQ(sz, "C:\\PROGRA~1\\BRENNS~1\\Tovak4\\wupTovak.exe");
  pFile->Release();
  pLink->Release();

  // An independent reader sees the same link.
  std::map<std::string, std::string> info = LnkInfo(DriveC("tovak!.lnk"));
  EXPECT_EQ(info["Local path"], pszTarget);
  EXPECT_EQ(info["Command line arguments"], "/scan \"C:\\My Files\"");
  EXPECT_EQ(info["Working directory"], "C:\\Program Files\\Brenn Software\\Tovak4");
  EXPECT_EQ(info["Icon location"], pszTarget);
  EXPECT_EQ(info["Drive type"], "Fixed (3)");
}

TEST_F(ShellLinkTest, FailuresOfTheLinkObject) {
  // Saving into a folder that does not exist, loading what is no link or nothing.
  EXPECT_EQ(MakeLink("C:\\x.exe", "", "", "", "C:\\missing\\x.lnk"), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
  WriteHost(DriveC("not-a-link.lnk"), std::string(100, 'x'));
  IPersistFile *pFile = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IPersistFile, (void **)&pFile), S_OK);
  EXPECT_EQ(pFile->Load(u"C:\\not-a-link.lnk", STGM_READ), E_FAIL);
  EXPECT_EQ(pFile->Load(u"C:\\nothing.lnk", STGM_READ), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
  // A link cut short anywhere is refused, never read past its end.
  ASSERT_EQ(MakeLink("C:\\x.exe", "-a", "C:\\", "C:\\x.exe", "C:\\whole.lnk"), S_OK);
  std::string strWhole = ReadHost(DriveC("whole.lnk"));
  for (size_t n = 0; n < strWhole.size(); n += 7) {
    WriteHost(DriveC("cut.lnk"), strWhole.substr(0, n));
    EXPECT_EQ(pFile->Load(u"C:\\cut.lnk", STGM_READ), E_FAIL) << n;
  }
  IUnknown *pOther = nullptr;
  EXPECT_EQ(pFile->QueryInterface(IID_IClassFactory, (void **)&pOther), E_NOINTERFACE);
  pFile->Release();

  // Without COM on the thread there are no objects.
  CoUninitialize();
  void *p = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, &p), CO_E_NOTINITIALIZED);
  EXPECT_EQ(OleInitialize(nullptr), S_OK);
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  CoUninitialize();
  OleUninitialize();
  CoInitialize(nullptr);
}

TEST_F(ShellLinkTest, ItemListsOfPaths) {
  CreateDirectoryA("C:\\Tools", nullptr);
  IShellLinkA *pLink = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (void **)&pLink), S_OK);
  pLink->SetPath("C:\\Tools\\app.exe");
  PIDLIST_ABSOLUTE pidl = nullptr;
  ASSERT_EQ(pLink->GetIDList(&pidl), S_OK);
  char sz[MAX_PATH];
  ASSERT_TRUE(SHGetPathFromIDListA(pidl, sz));
  EXPECT_STREQ(sz, "C:\\Tools\\app.exe");
  IMalloc *pMalloc = nullptr;
  ASSERT_EQ(SHGetMalloc(&pMalloc), S_OK);
  pMalloc->Free(pidl);
  pLink->Release();

  // The desktop (the empty list) is the user's desktop folder.
  USHORT nEmpty = 0;
  ASSERT_TRUE(SHGetPathFromIDListA((PCIDLIST_ABSOLUTE)&nEmpty, sz));
  EXPECT_NE(std::string(sz).find("\\Desktop"), std::string::npos) << sz;
}

TEST_F(ShellLinkTest, ObjectsOfARegisteredServer) {
  // The stand-in COM server, registered under the name it was installed as.
  std::filesystem::copy_file(W32_COM_STANDIN, DriveC("wupShell.dll"));
  HMODULE h = LoadLibraryExA("C:\\wupShell.dll", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(h, nullptr) << GetLastError();
  auto pfnRegister = (HRESULT(WINAPI *)(void))GetProcAddress(h, "DllRegisterServer");
  ASSERT_NE(pfnRegister, nullptr);
  ASSERT_EQ(pfnRegister(), S_OK);
  FreeLibrary(h);

  char szClass[64];
  LONG cb = sizeof szClass;
  ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "TovakStandIn.wupshell\\CLSID", szClass, &cb), ERROR_SUCCESS);
  char szServer[MAX_PATH];
  cb = sizeof szServer;
  ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, (std::string("CLSID\\") + szClass + "\\InprocServer32").c_str(), szServer,
                           &cb),
            ERROR_SUCCESS);
  EXPECT_STREQ(szServer, "C:\\wupShell.dll");

  CLSID clsid;
  ASSERT_EQ(UuidFromStringA((RPC_CSTR)std::string(szClass + 1, strlen(szClass) - 2).c_str(), &clsid), RPC_S_OK);
  IPersist *pObject = nullptr;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist, (void **)&pObject), S_OK);
  CLSID got{};
  EXPECT_EQ(pObject->GetClassID(&got), S_OK);
  EXPECT_TRUE(IsEqualCLSID(got, clsid));
  pObject->Release();
  GUID unknown = clsid;
  unknown.Data1 ^= 1;
  void *p = nullptr;
  EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, IID_IPersist, &p), REGDB_E_CLASSNOTREG);
}

}  // namespace
