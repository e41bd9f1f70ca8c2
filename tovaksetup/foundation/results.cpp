// Result codes: which are errors, their texts in a language, and the error display.
#include "results.h"

#include <stdio.h>
#include <string.h>
#include <vector>
#include "errorsink.h"
#include "setuplog.h"
#include "textutil.h"

namespace {

const LANGID kEnglish = 1033;
const LANGID kUserDefaultLanguage = 0x400;  // MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT)
// Buffers of the error display.
const DWORD kTextBuffer = 32768;
const int kTitleBuffer = 100;
const UINT kErrorIconStyle = 0x10;  // MB_ICONERROR: the error dialog with the "View log" button
const int kErrorBoxKind = 1;        // errors: dropped only in the very silent mode

bool IsOwnCode(DWORD dwCode) { return dwCode > RES_OWN_BASE && dwCode < RES_OWN_LIMIT; }

// Loads string 2800 ("Unknown error") into the buffer and returns the language to take the
// program's texts from: the requested one, or English when that language has no strings.  The
// buffer never keeps what the caller left in it.
LANGID LoadUnknownErrorText(char *pszBuffer, DWORD cbBuffer, LANGID wLanguage) {
  const ErrorSinkHooks &hooks = GetErrorSinkHooks();
  pszBuffer[0] = '\0';
  if (hooks.pfnGetString(IDS_ERROR_TEXT_BASE, pszBuffer, (int)cbBuffer, wLanguage) > 0) return wLanguage;
  pszBuffer[0] = '\0';
  if (hooks.pfnGetString(IDS_ERROR_TEXT_BASE, pszBuffer, (int)cbBuffer, kEnglish) == 0) {
    // A program without string tables at all still says something.
    CopyTextCut(pszBuffer, cbBuffer, "Unknown error");
  }
  return kEnglish;
}

// The system's message for a code, without its final line breaks; false when there is none.
bool GetSystemMessage(DWORD dwCode, char *pszBuffer, DWORD cbBuffer, LANGID wLanguage) {
  std::vector<char> message(cbBuffer, '\0');
  // Inserts are left as they are: a message with "%1" formatted against no arguments would
  // read arguments that were never passed.
  const DWORD dwFlags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  DWORD n = FormatMessageA(dwFlags, nullptr, dwCode, wLanguage, message.data(), cbBuffer, nullptr);
  if (n == 0) {
    n = FormatMessageA(dwFlags, nullptr, dwCode, kUserDefaultLanguage, message.data(), cbBuffer, nullptr);
  }
  if (n == 0) return false;
  if (n >= cbBuffer) n = cbBuffer - 1;
  message[n] = '\0';
  while (n > 1 && (message[n - 1] == '\r' || message[n - 1] == '\n')) message[--n] = '\0';
  memcpy(pszBuffer, message.data(), n + 1);
  return true;
}

}  // namespace

bool IsError(DWORD dwCode) {
  switch (dwCode) {
    case 0:
    case RES_DIR_NOT_EMPTY:
    case RES_SOMETHING_DONE:
    case RES_NOTHING_DONE:
    case RES_NEW_SETUP:
    case RES_RESTART_PENDING:
      return false;
    default:
      return true;
  }
}

bool IsServerError(DWORD dwCode) {
  return dwCode == ERROR_FILE_NOT_FOUND || dwCode == RES_TIMEOUT ||
         (dwCode >= RES_NO_INTERNET && dwCode <= RES_HTTP_ERROR);
}

char *GetErrorText(DWORD dwCode, char *pszBuffer, DWORD cbBuffer, LANGID wLanguage) {
  if (pszBuffer == nullptr || cbBuffer == 0) return pszBuffer;
  LANGID wTextLanguage = LoadUnknownErrorText(pszBuffer, cbBuffer, wLanguage);
  if (!IsOwnCode(dwCode)) {
    GetSystemMessage(dwCode, pszBuffer, cbBuffer, wLanguage);
    return pszBuffer;
  }
  DWORD n = dwCode - RES_OWN_BASE;
  if (n >= RES_TEXT_LIMIT) return pszBuffer;
  const ErrorSinkHooks &hooks = GetErrorSinkHooks();
  std::vector<char> text(kTextBuffer, '\0');
  if (hooks.pfnGetString(IDS_ERROR_TEXT_BASE + n, text.data(), (int)kTextBuffer, wTextLanguage) > 0) {
    hooks.pfnExpandMessageVars(pszBuffer, cbBuffer, text.data());
  }
  return pszBuffer;
}

char *GetErrorReasonText(DWORD dwCode, char *pszBuffer, DWORD cbBuffer, LANGID wLanguage) {
  if (pszBuffer == nullptr || cbBuffer == 0) return pszBuffer;
  pszBuffer[0] = '\0';
  if (!IsOwnCode(dwCode) || dwCode - RES_OWN_BASE >= RES_TEXT_LIMIT) return pszBuffer;
  // The reasons come from the same table as the texts: English for a language without strings.
  LANGID wTextLanguage = LoadUnknownErrorText(pszBuffer, cbBuffer, wLanguage);
  pszBuffer[0] = '\0';
  const ErrorSinkHooks &hooks = GetErrorSinkHooks();
  if (hooks.pfnGetString(IDS_ERROR_REASON_BASE + (dwCode - RES_OWN_BASE), pszBuffer, (int)cbBuffer,
                         wTextLanguage) == 0) {
    pszBuffer[0] = '\0';
  }
  return pszBuffer;
}

void ShowError(DWORD dwCode, bool bForce) {
  if (dwCode == RES_USER_CANCEL) return;
  if (!bForce && !IsError(dwCode)) return;
  const ErrorSinkHooks &hooks = GetErrorSinkHooks();
  LANGID wUiLanguage = hooks.pfnGetUiLanguage();

  char szTitle[kTitleBuffer] = "";
  if (hooks.pfnGetString(IDS_ERROR_TITLE, szTitle, kTitleBuffer, wUiLanguage) == 0 &&
      hooks.pfnGetString(IDS_ERROR_TITLE, szTitle, kTitleBuffer, kEnglish) == 0) {
    szTitle[0] = '\0';
  }
  if (dwCode != 0) {
    size_t nLen = strlen(szTitle);
    if (nLen < (size_t)kTitleBuffer - 1) {
      _snprintf(szTitle + nLen, kTitleBuffer - 1 - nLen, " (%08lX)", dwCode);
    }
    szTitle[kTitleBuffer - 1] = '\0';
  }

  std::vector<char> text(kTextBuffer, '\0');
  std::vector<char> reasons(kTextBuffer, '\0');
  // Every error handed here is logged in English, whether it is shown or not.
  GetErrorText(dwCode, text.data(), kTextBuffer, kEnglish);
  g_SetupLog.Printf(LOG_MIN, LOGCAT_GENERAL, "Err:%s", text.data());

  GetErrorText(dwCode, text.data(), kTextBuffer, wUiLanguage);
  GetErrorReasonText(dwCode, reasons.data(), kTextBuffer, wUiLanguage);
  hooks.pfnMessageBox(text.data(), szTitle, kErrorIconStyle, kErrorBoxKind, reasons.data());
}
