// The access entries of a window station or desktop, read the way the system reads them.
#ifndef TESTS_SUPPORT_USEROBJECT_DACL_H
#define TESTS_SUPPORT_USEROBJECT_DACL_H

#include <gtest/gtest.h>
#include <windows.h>

#include <utility>
#include <vector>

// The entries of the object's DACL as (flags, mask) pairs, in order.
inline std::vector<std::pair<BYTE, DWORD>> UserObjectDacl(HANDLE hObject) {
  std::vector<std::pair<BYTE, DWORD>> entries;
  SECURITY_INFORMATION si = DACL_SECURITY_INFORMATION;
  DWORD cbNeeded = 0;
  EXPECT_FALSE(GetUserObjectSecurity(hObject, &si, nullptr, 0, &cbNeeded));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> sd(cbNeeded);
  EXPECT_TRUE(GetUserObjectSecurity(hObject, &si, sd.data(), cbNeeded, &cbNeeded));
  BOOL bPresent = FALSE, bDefaulted = FALSE;
  PACL pAcl = nullptr;
  EXPECT_TRUE(GetSecurityDescriptorDacl(sd.data(), &bPresent, &pAcl, &bDefaulted));
  ACL_SIZE_INFORMATION info{};
  if (!pAcl || !GetAclInformation(pAcl, &info, sizeof info, AclSizeInformation)) return entries;
  for (DWORD i = 0; i < info.AceCount; ++i) {
    ACCESS_ALLOWED_ACE *pAce = nullptr;
    if (GetAce(pAcl, i, reinterpret_cast<LPVOID *>(&pAce))) entries.push_back({pAce->Header.AceFlags, pAce->Mask});
  }
  return entries;
}

#endif
