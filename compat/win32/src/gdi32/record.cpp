// The drawing record: a log of what GDI drew (texts, fills, blits), one line per call, that
// tests switch on to see what a window painted without looking at pixels.
#include "gdi.h"

#include <w32ui.h>

#include <stdio.h>
#include <string.h>

namespace w32::gdi {

namespace {

// Collects drawing calls as text in one log for the process, guarded by the GDI lock. W32GdiRecord
// switches it, callers format their lines with RecordColor and RecordQuote, Record adds the device
// context's name, and W32GdiRecording copies the log out.
bool g_bRecording = false;
std::string g_strRecord;

}  // namespace

bool Recording() {
  Guard lock(Lock());
  return g_bRecording;
}

std::string RecordDcName(const DC &dc) {
  if (dc.hwnd) return dc.strWindowName.empty() ? "window" : dc.strWindowName;
  if (dc.bMemory) return "mem";
  return "screen";
}

void Record(const DC &dc, const std::string &strLine) {
  Guard lock(Lock());
  // Checked again under the lock, as a caller's earlier Recording() may be out of date.
  if (!g_bRecording) return;
  // The name goes in after the first word: "text x=1" on a memory context becomes "text dc=mem
  // x=1".
  std::string::size_type n = strLine.find(' ');
  g_strRecord += strLine.substr(0, n) + " dc=" + RecordDcName(dc) + (n == std::string::npos ? "" : strLine.substr(n)) +
                 "\n";
}

std::string RecordColor(COLORREF cr) {
  char sz[16];
  snprintf(sz, sizeof sz, "#%02X%02X%02X", GetRValue(cr), GetGValue(cr), GetBValue(cr));
  return sz;
}

std::string RecordQuote(const std::u16string &text) {
  std::string utf8 = WideToUtf8Text(text);
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '"' || c == '\\') out += '\\';
    // Escaped line ends keep each call on one line.
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else out += c;
  }
  return out + "\"";
}

}  // namespace w32::gdi

using namespace w32::gdi;

W32API_FN void W32GdiRecord(BOOL bOn) {
  Guard lock(Lock());
  g_bRecording = bOn != FALSE;
  // Switching off keeps the log, so it can still be read.
  if (bOn) g_strRecord.clear();
}

// Returns the size needed with the final zero, even when the copy is cut: 10 bytes into a buffer
// of 8 copies 7 and returns 11.
W32API_FN DWORD W32GdiRecording(char *pszOut, DWORD cbOut) {
  Guard lock(Lock());
  DWORD n = DWORD(g_strRecord.size());
  if (pszOut && cbOut > 0) {
    DWORD nCopy = n < cbOut - 1 ? n : cbOut - 1;
    memcpy(pszOut, g_strRecord.data(), nCopy);
    pszOut[nCopy] = 0;
  }
  return n + 1;
}

W32API_FN DWORD W32LiveGdiObjects(DWORD dwType) { return LiveCount(dwType); }

W32API_FN DWORD W32BadGdiFrees(void) { return BadFrees(); }
