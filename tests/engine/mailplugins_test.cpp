// The mail clients' plugins: The Bat!'s checker and plugin lists, and the Exchange extension.
#include <filesystem>

#include "mailplugins.h"
#include "steps_fixture.h"

namespace {

const char kBatFolder[] = "C:\\TheBat";
const char kChecker[] = "TAVDLLPlugin.C:\\TheBat\\KvBatEx.bav";

class BatTest : public StepsTest {
protected:
  void SetUp() override {
    StepsTest::SetUp();
    if (IsSkipped()) return;
    std::filesystem::create_directories(DriveC("TheBat"));
    std::filesystem::create_directories(ProgramHost("Setup"));
    WriteHost(ProgramHost("KvBatEx.bav"), "checker");
    WriteHost(ProgramHost("KvBatPlg.tbp"), "plugin");
    SetBatKey(kBatFolder);
  }
  static void SetBatKey(const char *pszFolder) {
    HKEY hKey;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\RIT\\The Bat!", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &hKey, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(hKey, "Working Directory", 0, REG_SZ, (const BYTE *)pszFolder, (DWORD)strlen(pszFolder) + 1);
    RegCloseKey(hKey);
  }
  std::string Checkers() const { return ReadHost(DriveC("TheBat/avconfig.ini")); }
  std::string Plugins() const { return ReadHost(DriveC("TheBat/TBPlugin.INI")); }
};

TEST_F(BatTest, RegistersOnceAtTheNextFreeNumber) {
  // A list without "Count" whose first entry belongs to another program keeps that entry.
  WriteHost(DriveC("TheBat/avconfig.ini"), "[Checkers]\r\nChecker #1=TAVDLLPlugin.C:\\Other\\av.bav\r\n");
  ASSERT_EQ(RegisterBatPlugin(ProgramPath().c_str()), 0u);
  ASSERT_EQ(RegisterBatPlugin(ProgramPath().c_str()), 0u);
  EXPECT_EQ(Checkers(), std::string("[Checkers]\r\nChecker #1=TAVDLLPlugin.C:\\Other\\av.bav\r\nCount=2\r\n") +
                            "Checker #2=" + kChecker + "\r\n");
  EXPECT_EQ(Plugins(), "[Plugins]\r\nCount=1\r\nPlugin #1=" + ProgramPath("KvBatPlg.tbp") + "\r\n");
  EXPECT_EQ(ReadHost(DriveC("TheBat/KvBatEx.bav")), "checker");
  // The folder is remembered for runs that cannot read The Bat!'s key.
  EXPECT_EQ(Profile(ProgramPath("Setup\\setup.ini"), "Common", "TheBatPath"), kBatFolder);
}

TEST_F(BatTest, RemovalRenumbersOnlyItsSection) {
  WriteHost(DriveC("TheBat/avconfig.ini"),
            std::string("[Checkers]\r\nCount=3\r\nChecker #1=TAVDLLPlugin.C:\\A\\a.bav\r\nChecker #2=") + kChecker +
                "\r\nChecker #3=TAVDLLPlugin.C:\\B\\b.bav\r\nChecker #20=untouched\r\n"
                "[Log]\r\nChecker #3=kept\r\nLast=C:\\TheBat\\KvBatEx.bav\r\n");
  WriteHost(DriveC("TheBat/TBPlugin.INI"), "[Plugins]\r\nCount=1\r\nPlugin #1=" + ProgramPath("KvBatPlg.tbp") + "\r\n");
  WriteHost(DriveC("TheBat/KvBatEx.bav"), "checker");
  ASSERT_EQ(UnregisterBatPlugin(), 0u);
  EXPECT_EQ(Checkers(), "[Checkers]\r\nCount=2\r\nChecker #1=TAVDLLPlugin.C:\\A\\a.bav\r\nChecker #20=untouched\r\n"
                        "Checker #2=TAVDLLPlugin.C:\\B\\b.bav\r\n"
                        "[Log]\r\nChecker #3=kept\r\nLast=C:\\TheBat\\KvBatEx.bav\r\n");
  EXPECT_EQ(Plugins(), "[Plugins]\r\nCount=0\r\n");
  EXPECT_FALSE(std::filesystem::exists(DriveC("TheBat/KvBatEx.bav")));
  EXPECT_FALSE(std::filesystem::exists(DriveC("TheBat/temp.ini")));
}

TEST_F(BatTest, NumberedEntriesHaveAtMostThreeDigits) {
  WriteHost(DriveC("TheBat/a.ini"), "[Checkers]\r\nChecker #12=x KvBatEx.bav\r\n");
  WriteHost(DriveC("TheBat/b.ini"), "[Checkers]\r\nChecker #1234=x KvBatEx.bav\r\n");
  EXPECT_EQ(batFindEntry("C:\\TheBat\\a.ini", "kvbatex.BAV", 12), 18u);
  EXPECT_EQ(batFindEntry("C:\\TheBat\\a.ini", "kvbatex.bav", 11), 0u);
  EXPECT_EQ(batFindEntry("C:\\TheBat\\b.ini", "kvbatex.bav", 1000), 0u);
  EXPECT_EQ(batFindEntry("C:\\TheBat\\missing.ini", "kvbatex.bav", 1000), 0u);
}

TEST_F(BatTest, RemembersTheFolderWhenTheKeyIsGone) {
  ASSERT_EQ(RegisterBatPlugin(ProgramPath().c_str()), 0u);
  RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\RIT\\The Bat!");
  ASSERT_EQ(UnregisterBatPlugin(), 0u);
  EXPECT_EQ(Checkers(), "[Checkers]\r\nCount=0\r\n");
}

TEST_F(BatTest, WithoutTheBatNothingChanges) {
  RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\RIT\\The Bat!");
  EXPECT_EQ(RegisterBatPlugin(ProgramPath().c_str()), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(UnregisterBatPlugin(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_FALSE(std::filesystem::exists(DriveC("TheBat/avconfig.ini")));
  // A folder of one character is no folder.
  SetBatKey("C");
  char sz[1024];
  DWORD cb = sizeof sz;
  EXPECT_EQ(batGetFolder(sz, &cb), (DWORD)ERROR_INVALID_DATA);
  EXPECT_EQ(batGetFolder(nullptr, &cb), (DWORD)ERROR_INVALID_PARAMETER);
}

TEST_F(StepsTest, ExchangeExtensionTakesThePredecessorsPlace) {
  const char kKey[] = "SOFTWARE\\Microsoft\\Exchange\\Client\\Extensions";
  SetRegString(kKey, "Tovak32", "4.0;old.dll");
  EXPECT_EQ(AddExchangeExtension(), 0u);
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kKey, "tovak! 4"), "4.0;" + ProgramPath("wupOutXt.dll") + ";1;10000111111000");
  EXPECT_EQ(RegText(HKEY_LOCAL_MACHINE, kKey, "Tovak32"), "<none>");
}

}  // namespace
