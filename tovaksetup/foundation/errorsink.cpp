// The hooks through which the error texts and the error display reach the rest of the program.
#include "errorsink.h"

#include "textutil.h"

namespace {

LANGID DefaultUiLanguage() { return 1033; }

int DefaultGetString(UINT nId, char *pszBuffer, int cbBuffer, LANGID wLanguage) {
  return LoadStringLang(GetModuleHandleA(nullptr), nId, pszBuffer, cbBuffer, wLanguage);
}

void DefaultExpandMessageVars(char *pszOut, DWORD cbOut, const char *pszText) {
  CopyTextCut(pszOut, cbOut, pszText);
}

int DefaultMessageBox(const char *, const char *, UINT, int, const char *) { return 0; }

const ErrorSinkHooks kDefaults = {DefaultUiLanguage, DefaultGetString, DefaultExpandMessageVars,
                                  DefaultMessageBox};

// Constant-initialised, so the hooks answer even while the program's globals are being built.
ErrorSinkHooks g_hooks = kDefaults;

}  // namespace

void SetErrorSinkHooks(const ErrorSinkHooks *pHooks) {
  g_hooks = kDefaults;
  if (pHooks == nullptr) return;
  if (pHooks->pfnGetUiLanguage) g_hooks.pfnGetUiLanguage = pHooks->pfnGetUiLanguage;
  if (pHooks->pfnGetString) g_hooks.pfnGetString = pHooks->pfnGetString;
  if (pHooks->pfnExpandMessageVars) g_hooks.pfnExpandMessageVars = pHooks->pfnExpandMessageVars;
  if (pHooks->pfnMessageBox) g_hooks.pfnMessageBox = pHooks->pfnMessageBox;
}

const ErrorSinkHooks &GetErrorSinkHooks() { return g_hooks; }
