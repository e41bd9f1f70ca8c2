// The machine's shutdown request.
#include "shutdown.h"

#include "machine.h"
#include "paths.h"
#include "user32/uidriver.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

namespace w32 {

namespace {

// The writer, the reader and the unlink in ClearShutdownRequest all use this name, so a request is
// pending for as long as the file yields settings.
const char kFile[] = "shutdown.ini";

// Cuts text that is too long to cb - 1 bytes and always ends it with a null, so a long value in
// the file cannot overrun a field of the request.
void CopyText(char *pszOut, size_t cb, const std::string &str) { snprintf(pszOut, cb, "%s", str.c_str()); }

}  // namespace

DWORD RecordShutdownRequest(const W32ShutdownRequest &r, bool bExclusive) {
  W32ShutdownRequest existing;
  if (bExclusive && ReadShutdownRequest(&existing)) return ERROR_SHUTDOWN_IN_PROGRESS;
  char sz[64];
  std::string strText = "; What a program of the machine asked the system to do; the machine tool's restart does it\n";
  strText += std::string("caller=") + r.szCaller + "\n";
  snprintf(sz, sizeof sz, "flags=0x%X\nreboot=%d\nforce=%d\ntimeout=%u\npid=%u\n", r.dwFlags, r.bReboot ? 1 : 0,
           r.bForce ? 1 : 0, r.dwTimeout, r.dwProcessId);
  strText += sz;
  strText += std::string("user=") + r.szUser + "\n";
  // The message on one line: line ends as \n, backslashes doubled.
  std::string strMessage;
  // A carriage return is dropped because the reader puts one before each line end. The text a, CR,
  // LF, b is stored as a\nb on one line and comes back with CR LF; a lone LF also comes back as CR
  // LF.
  for (const char *p = r.szMessage; *p; ++p) {
    if (*p == '\\') strMessage += "\\\\";
    else if (*p == '\n') strMessage += "\\n";
    else if (*p != '\r') strMessage += *p;
  }
  strText += "message=" + strMessage + "\n";
  DWORD dwError = WriteMachineSettings(kFile, strText);
  // The transcript gets its line only once the request is stored, so a failed write leaves no
  // trace there.
  if (dwError != ERROR_SUCCESS) return dwError;
  ui::WriteTranscript("shutdown", {{"caller", r.szCaller, false},
                                   {"reboot", r.bReboot ? "yes" : "no", false},
                                   {"timeout", std::to_string(r.dwTimeout), false},
                                   {"message", ui::FromAnsi(r.szMessage), true}});
  return ERROR_SUCCESS;
}

bool ReadShutdownRequest(W32ShutdownRequest *pOut) {
  auto settings = ReadMachineSettings(kFile);
  // No settings means no request; *pOut is then left as it was.
  if (settings.empty()) return false;
  W32ShutdownRequest r;
  // Keys absent from the file leave their fields zero or empty.
  memset(&r, 0, sizeof r);
  for (const auto &s : settings) {
    const std::string &v = s.second;
    if (s.first == "caller") CopyText(r.szCaller, sizeof r.szCaller, v);
    else if (s.first == "flags") r.dwFlags = DWORD(strtoul(v.c_str(), nullptr, 0));
    else if (s.first == "reboot") r.bReboot = v == "1";
    else if (s.first == "force") r.bForce = v == "1";
    else if (s.first == "timeout") r.dwTimeout = DWORD(strtoul(v.c_str(), nullptr, 10));
    else if (s.first == "pid") r.dwProcessId = DWORD(strtoul(v.c_str(), nullptr, 10));
    else if (s.first == "user") CopyText(r.szUser, sizeof r.szUser, v);
    else if (s.first == "message") {
      std::string strMessage;
      for (size_t i = 0; i < v.size(); ++i) {
        // Undoes the writer's escapes: \n becomes CR LF and a doubled backslash a single one. A
        // lone backslash at the very end is kept as it is.
        if (v[i] == '\\' && i + 1 < v.size()) {
          ++i;
          strMessage += v[i] == 'n' ? "\r\n" : std::string(1, v[i]);
        } else {
          strMessage += v[i];
        }
      }
      CopyText(r.szMessage, sizeof r.szMessage, strMessage);
    }
  }
  *pOut = r;
  return true;
}

bool ClearShutdownRequest(const char *pszCaller) {
  W32ShutdownRequest r;
  if (!ReadShutdownRequest(&r)) return false;
  // A null pszCaller matches a request of any caller; otherwise the names must be equal, case
  // included, or the request stays.
  if (pszCaller && strcmp(r.szCaller, pszCaller) != 0) return false;
  return unlink((MachineRoot() + "/" + kFile).c_str()) == 0;
}

}  // namespace w32

using namespace w32;

W32API_FN BOOL W32GetShutdownRequest(W32ShutdownRequest *pRequest) {
  return pRequest && ReadShutdownRequest(pRequest) ? TRUE : FALSE;
}

W32API_FN BOOL W32ClearShutdownRequest(void) { return ClearShutdownRequest(nullptr) ? TRUE : FALSE; }
