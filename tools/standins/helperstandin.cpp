// A stand-in of the product's helper programs (the scheduler, the mail protection wizard, the
// tray program, the 64-bit copy helper, an uninstaller): it records how it was started and
// does what its settings on the machine say, then exits with the code they give.
//
// Its record line is "<installed name> <arguments>".  Settings ("%WINDIR%\tvstandin.ini", the
// section of its installed name), besides "record" and "exit":
//   copy=1          copies the file its first argument names to its second (the default of the
//                   copy helper "copy64.exe");
//   deletevalue=KEY|NAME
//                   deletes that value of HKEY_LOCAL_MACHINE (an uninstaller that works);
//   sleep=MS        waits that long before it ends.
#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <string>

#include "standin.h"

namespace {

// The command line after the program's own name (quoted or not).
const char *Arguments(const char *pszLine) {
  const char *p = pszLine;
  if (*p == '"') {
    p = strchr(p + 1, '"');
    p = p ? p + 1 : pszLine + strlen(pszLine);
  } else {
    while (*p && *p != ' ' && *p != '\t') ++p;
  }
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

DWORD DeleteValue(const std::string &strSetting) {
  size_t nBar = strSetting.find('|');
  if (nBar == std::string::npos) return ERROR_INVALID_PARAMETER;
  HKEY hKey;
  LONG n = RegOpenKeyExA(HKEY_LOCAL_MACHINE, strSetting.substr(0, nBar).c_str(), 0, KEY_SET_VALUE, &hKey);
  if (n != ERROR_SUCCESS) return (DWORD)n;
  n = RegDeleteValueA(hKey, strSetting.substr(nBar + 1).c_str());
  RegCloseKey(hKey);
  return (DWORD)n;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  std::string strName = standin::ModuleName();
  const char *pszArguments = Arguments(GetCommandLineA());
  standin::AppendRecord(standin::RecordFile(strName), strName + " " + pszArguments);

  DWORD dwExit = (DWORD)strtoul(standin::Setting(strName, "exit", "0").c_str(), nullptr, 0);
  // The 64-bit copy helper copies unless its settings say otherwise.
  bool bCopyHelper = lstrcmpiA(strName.c_str(), "copy64.exe") == 0;
  if (standin::Setting(strName, "copy", bCopyHelper ? "1" : "0") == "1") {
    std::vector<std::string> words = standin::SplitWords(pszArguments);
    if (words.size() != 2 || !CopyFileA(words[0].c_str(), words[1].c_str(), FALSE))
      dwExit = words.size() != 2 ? (DWORD)ERROR_INVALID_PARAMETER : GetLastError();
  }
  std::string strValue = standin::Setting(strName, "deletevalue");
  if (!strValue.empty()) DeleteValue(strValue);
  DWORD dwSleep = (DWORD)strtoul(standin::Setting(strName, "sleep", "0").c_str(), nullptr, 0);
  if (dwSleep) Sleep(dwSleep);
  return (int)dwExit;
}
