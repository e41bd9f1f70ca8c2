// The download-folder readers against the clients' own settings.
#include "folders.h"

#include "imguard_fixture.h"

namespace {

const char kKazaa[] = "Software\\Kazaa\\LocalContent";

struct Read {
  DWORD dwError;
  std::string strFolder;
  DWORD cb;
};

Read Call(FolderReader pfn, DWORD cb = MAX_PATH) {
  char sz[MAX_PATH + 8];
  memset(sz, 'x', sizeof sz);
  Read r;
  r.dwError = pfn(sz, &cb);
  r.cb = cb;
  EXPECT_NE(memchr(sz, 0, MAX_PATH), nullptr) << "the buffer is terminated";
  r.strFolder = sz;
  return r;
}

TEST_F(ProviderTest, RegistryReaders) {
  struct Case {
    FolderReader pfn;
    const char *pszKey;
  } cases[] = {{FillKazaaDownloadDir, kKazaa},
               {FillDCDownloadDir, "Software\\NeoModus\\Direct Connect\\Settings"},
               {FillIMeshDownloadDir, "SOFTWARE\\iMesh\\Client\\LocalContent"}};
  for (const Case &c : cases) {
    Read r = Call(c.pfn);
    EXPECT_EQ(r.dwError, (DWORD)ERROR_FILE_NOT_FOUND) << c.pszKey;
    EXPECT_EQ(r.strFolder, "");
    EXPECT_EQ(r.cb, 0u);
    SetText(HKEY_CURRENT_USER, c.pszKey, "DownloadDir", "C:\\Shared");
    r = Call(c.pfn);
    EXPECT_EQ(r.dwError, 0u) << c.pszKey;
    EXPECT_EQ(r.strFolder, "C:\\Shared");
  }
  // Stored without a terminator, or too long for the buffer.
  SetValue(HKEY_CURRENT_USER, kKazaa, "DownloadDir", REG_BINARY, "C:\\Raw", 6);
  EXPECT_EQ(Call(FillKazaaDownloadDir).strFolder, "C:\\Raw");
  SetText(HKEY_CURRENT_USER, kKazaa, "DownloadDir", "C:\\" + std::string(300, 'a'));
  Read r = Call(FillKazaaDownloadDir);
  EXPECT_EQ(r.dwError, (DWORD)ERROR_MORE_DATA);
  EXPECT_EQ(r.strFolder, "");
}

TEST_F(ProviderTest, MsnReadersTakeUtf16Text) {
  const char kMsn5[] = "Software\\Microsoft\\MSNMessenger";
  EXPECT_EQ(Call(FillMSN5DownloadDir).dwError, (DWORD)ERROR_FILE_NOT_FOUND);
  SetMsnFolder(kMsn5, "C:\\My Received Files");
  Read r = Call(FillMSN5DownloadDir);
  EXPECT_EQ(r.dwError, 0u);
  EXPECT_EQ(r.strFolder, "C:\\My Received Files");
  SetMsnFolder("Software\\Microsoft\\MessengerService", "C:\\Msn4");
  EXPECT_EQ(Call(FillMSN4DownloadDir).strFolder, "C:\\Msn4");
  // 260 bytes of text without a terminator: read within the buffer, and terminated.
  std::u16string ws(130, u'a');
  SetValue(HKEY_CURRENT_USER, kMsn5, "FtReceiveFolder", REG_BINARY, ws.data(), 260);
  r = Call(FillMSN5DownloadDir);
  EXPECT_EQ(r.dwError, 0u);
  EXPECT_EQ(r.strFolder, std::string(130, 'a'));
}

TEST_F(ProviderTest, DcppReaderFindsTheDownloadDirectory) {
  EXPECT_EQ(Call(FillDCPPDownloadDir).dwError, (DWORD)ERROR_FILE_NOT_FOUND);  // no install folder read yet
  SetText(HKEY_LOCAL_MACHINE, "Software\\DC++", "Install_Dir", "C:\\Program Files\\DC++");
  ASSERT_EQ(FillDCPPInstallPath(), 0u);
  EXPECT_EQ(Call(FillDCPPDownloadDir).dwError, (DWORD)ERROR_FILE_NOT_FOUND);
  const std::string strXml = DriveC("/Program Files/DC++/DCPlusPlus.xml");
  struct Case {
    const char *pszWhat;
    std::string strText;
    DWORD dwError;
    std::string strFolder;
  } cases[] = {
      {"the attribute form",
       "<?xml version=\"1.0\"?>\n<DCPlusPlus>\n<Settings>\n"
       "\t\t<DownloadDirectory type=\"string\">C:\\Downloads\\</DownloadDirectory>\n</Settings>\n",
       0, "C:\\Downloads\\"},
      {"a line that ends after the name", "<DownloadDirectory\n<DownloadDirectory type=\"string\">C:\\B</DownloadDirectory>\n",
       0, "C:\\B"},
      {"entities", "<DownloadDirectory type=\"string\">C:\\Tom &amp; Jerry</DownloadDirectory>\n", 0, "C:\\Tom & Jerry"},
      {"no closing element", "<DownloadDirectory type=\"string\">C:\\Downloads\\\n", ERROR_INVALID_DATA, ""},
      {"no setting", "<Settings/>\n", ERROR_INVALID_DATA, ""},
  };
  for (const Case &c : cases) {
    WriteHost(strXml, c.strText);
    Read r = Call(FillDCPPDownloadDir);
    EXPECT_EQ(r.dwError, c.dwError) << c.pszWhat;
    EXPECT_EQ(r.strFolder, c.strFolder) << c.pszWhat;
    if (c.dwError == 0) {
      EXPECT_EQ(r.cb, c.strFolder.size() + 1) << c.pszWhat;
    }
  }
}

TEST_F(ProviderTest, BearShareReaderWantsTheQuotedFolder) {
  EXPECT_EQ(Call(FillBearShareDownloadDir).dwError, (DWORD)ERROR_FILE_NOT_FOUND);
  SetText(HKEY_LOCAL_MACHINE, "Software\\BearShare", "InstallDir", "C:\\Program Files\\BearShare");
  const std::string strIni = DriveC("/Program Files/BearShare/FreePeers.ini");
  struct Case {
    const char *pszLine;
    DWORD dwError;
    std::string strFolder;
  } cases[] = {
      {"szDownloadsDir=\"C:\\Program Files\\BearShare\\Downloads\"", 0, "C:\\Program Files\\BearShare\\Downloads"},
      {"szDownloadsDir=C:\\Unquoted", ERROR_INVALID_DATA, ""},
      {"szDownloadsDir=\"C:\\Open", ERROR_INVALID_DATA, ""},
      {"szDownloadsDir=", ERROR_INVALID_DATA, ""},
      {"szOther=\"C:\\x\"", ERROR_INVALID_DATA, ""},
  };
  for (const Case &c : cases) {
    WriteHost(strIni, std::string("[General]\r\nx=1\r\n[Downloads]\r\n") + c.pszLine + "\r\n");
    Read r = Call(FillBearShareDownloadDir);
    EXPECT_EQ(r.dwError, c.dwError) << c.pszLine;
    EXPECT_EQ(r.strFolder, c.strFolder) << c.pszLine;
  }
}

}  // namespace
