// Window stations and desktops: opening them in the process's session, their security shared
// by the processes of the machine, and the process's window station.
#include "process_fixture.h"
#include "userobject_dacl.h"

#include <sddl.h>

#include <vector>

namespace {

// Appends an allow entry for Everyone to an object's DACL.
void AppendEveryone(HANDLE hObject, DWORD dwMask) {
  SECURITY_INFORMATION si = DACL_SECURITY_INFORMATION;
  DWORD cbNeeded = 0;
  GetUserObjectSecurity(hObject, &si, nullptr, 0, &cbNeeded);
  std::vector<BYTE> sd(cbNeeded);
  ASSERT_TRUE(GetUserObjectSecurity(hObject, &si, sd.data(), cbNeeded, &cbNeeded));
  BOOL bPresent = FALSE, bDefaulted = FALSE;
  PACL pOld = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(sd.data(), &bPresent, &pOld, &bDefaulted));
  ACL_SIZE_INFORMATION info{};
  ASSERT_TRUE(GetAclInformation(pOld, &info, sizeof info, AclSizeInformation));
  std::vector<BYTE> acl(info.AclBytesInUse + 64);
  PACL pNew = reinterpret_cast<PACL>(acl.data());
  ASSERT_TRUE(InitializeAcl(pNew, DWORD(acl.size()), ACL_REVISION));
  for (DWORD i = 0; i < info.AceCount; ++i) {
    LPVOID pAce = nullptr;
    ASSERT_TRUE(GetAce(pOld, i, &pAce));
    ASSERT_TRUE(AddAce(pNew, ACL_REVISION, MAXDWORD, pAce, reinterpret_cast<ACE_HEADER *>(pAce)->AceSize));
  }
  PSID pEveryone = nullptr;
  ASSERT_TRUE(ConvertStringSidToSidA("S-1-1-0", &pEveryone));
  ASSERT_TRUE(AddAccessAllowedAce(pNew, ACL_REVISION, dwMask, pEveryone));
  LocalFree(pEveryone);
  SECURITY_DESCRIPTOR newSd;
  ASSERT_TRUE(InitializeSecurityDescriptor(&newSd, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&newSd, TRUE, pNew, FALSE));
  ASSERT_TRUE(SetUserObjectSecurity(hObject, &si, &newSd));
}

TEST_F(ProcessTest, SystemChangesTheInteractiveWindowStationOfItsSession) {
  W32SetProcessIdentity("SYSTEM", 0);
  HWINSTA hStation = OpenWindowStationA("winsta0", FALSE, READ_CONTROL | WRITE_DAC);
  ASSERT_NE(hStation, nullptr);
  std::vector<std::pair<BYTE, DWORD>> before = UserObjectDacl(hStation);
  ASSERT_EQ(before.size(), 3u);  // SYSTEM, the Administrators, the session's logon
  AppendEveryone(hStation, WINSTA_READATTRIBUTES);
  std::vector<std::pair<BYTE, DWORD>> after = UserObjectDacl(hStation);
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[3].second, (DWORD)WINSTA_READATTRIBUTES);
  // A new handle, here or in another process, sees the change.
  HWINSTA hAgain = OpenWindowStationA("WINSTA0", FALSE, READ_CONTROL);
  ASSERT_NE(hAgain, nullptr);
  EXPECT_EQ(UserObjectDacl(hAgain).size(), 4u);
  // Without WRITE_DAC the handle cannot change it.
  SECURITY_INFORMATION si = DACL_SECURITY_INFORMATION;
  SECURITY_DESCRIPTOR sd;
  InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
  EXPECT_FALSE(SetUserObjectSecurity(hAgain, &si, &sd));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_TRUE(CloseWindowStation(hAgain));
  EXPECT_TRUE(CloseWindowStation(hStation));
  EXPECT_EQ(OpenWindowStationA("NoSuchStation", FALSE, READ_CONTROL), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST_F(ProcessTest, DesktopsOpenInTheProcessWindowStation) {
  W32SetProcessIdentity("SYSTEM", 0);
  HWINSTA hOld = GetProcessWindowStation();
  ASSERT_NE(hOld, nullptr);
  EXPECT_EQ(GetProcessWindowStation(), hOld);
  EXPECT_FALSE(CloseWindowStation(hOld));  // the process uses it
  HWINSTA hService = OpenWindowStationA("Service-0x0-3e7$", FALSE, MAXIMUM_ALLOWED);
  ASSERT_NE(hService, nullptr);
  ASSERT_TRUE(SetProcessWindowStation(hService));
  EXPECT_EQ(GetProcessWindowStation(), hService);
  // The service window station has only its default desktop.
  EXPECT_EQ(OpenDesktopA("Winlogon", 0, FALSE, READ_CONTROL), nullptr);
  HDESK hDesk = OpenDesktopA("default", 0, FALSE, READ_CONTROL | WRITE_DAC | DESKTOP_READOBJECTS | DESKTOP_WRITEOBJECTS);
  ASSERT_NE(hDesk, nullptr);
  AppendEveryone(hDesk, DESKTOP_READOBJECTS);
  EXPECT_TRUE(CloseDesktop(hDesk));
  ASSERT_TRUE(SetProcessWindowStation(hOld));
  HDESK hInteractive = OpenDesktopA("Default", 0, FALSE, READ_CONTROL);
  ASSERT_NE(hInteractive, nullptr);
  EXPECT_EQ(UserObjectDacl(hInteractive).size(), 3u);  // the other station's desktop is untouched
  EXPECT_TRUE(CloseDesktop(hInteractive));
  EXPECT_TRUE(CloseWindowStation(hService));
}

TEST_F(ProcessTest, EachSessionHasItsOwnWindowStationForItsUser) {
  ASSERT_TRUE(W32SetUserAccount("alice", FALSE));
  ASSERT_TRUE(W32LogonSession("alice", 2));
  W32SetProcessIdentity("SYSTEM", 0);
  HWINSTA hSystem = OpenWindowStationA("WinSta0", FALSE, READ_CONTROL | WRITE_DAC);
  AppendEveryone(hSystem, WINSTA_READATTRIBUTES);
  CloseWindowStation(hSystem);
  // alice opens her session's own station, which SYSTEM's change did not reach.
  W32SetProcessIdentity("alice", 2);
  HWINSTA hAlice = OpenWindowStationA("WinSta0", FALSE, READ_CONTROL);
  ASSERT_NE(hAlice, nullptr);
  EXPECT_EQ(UserObjectDacl(hAlice).size(), 3u);
  CloseWindowStation(hAlice);
  // A network logon is none of the interactive logons: no access.
  W32SetProcessLogon("alice", 0, LOGON32_LOGON_NETWORK);
  EXPECT_EQ(OpenWindowStationA("WinSta0", FALSE, READ_CONTROL), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
}

}  // namespace
