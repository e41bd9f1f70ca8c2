// What the error texts and the error display need from the rest of the program: the setup
// context's strings and UI language, the message variables and the program's message box.
// The program sets the hooks once at start; each one left null has the stated default, so the
// foundation works (and is tested) on its own.
#ifndef TOVAKSETUP_ERRORSINK_H
#define TOVAKSETUP_ERRORSINK_H

#include <windows.h>

struct ErrorSinkHooks {
  // The run's UI language (the context's m_wLanguage).  Default: 1033.
  LANGID (*pfnGetUiLanguage)(void);
  // Loads a string of the program's resources in a language, as the context's GetString:
  // returns its length in UTF-16 units, 0 when that language has no such string (the buffer
  // then stays as it was).  Default: LoadStringLang on the program's own module.
  int (*pfnGetString)(UINT nId, char *pszBuffer, int cbBuffer, LANGID wLanguage);
  // Replaces the message variables of pszText into pszOut (cbOut bytes, always terminated).
  // Default: the text unchanged.
  void (*pfnExpandMessageVars)(char *pszOut, DWORD cbOut, const char *pszText);
  // The program's message box (text, caption, style, kind, details), which also filters by
  // kind and UI mode.  Default: nothing is shown.
  int (*pfnMessageBox)(const char *pszText, const char *pszCaption, UINT uStyle, int nKind,
                       const char *pszDetails);
};

// Installs the hooks (copied); null restores every default.
void SetErrorSinkHooks(const ErrorSinkHooks *pHooks);
// The hooks now in force, with the defaults filled in.
const ErrorSinkHooks &GetErrorSinkHooks();

#endif
