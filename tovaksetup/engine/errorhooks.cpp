/*
 * Gives the error sink functions that read the language, strings and variables from g_Setup when
 * they are called, so error texts follow later changes to it.
 */
#include "errorhooks.h"

#include <string>

#include "../foundation/context.h"
#include "../foundation/errorsink.h"
#include "../foundation/textutil.h"
#include "../wizard/dialogs.h"

namespace {

LANGID UiLanguage() { return g_Setup.m_wLanguage; }

int GetContextString(UINT nId, char *pszBuffer, int cbBuffer, LANGID wLanguage) {
  return g_Setup.GetString(nId, pszBuffer, cbBuffer, wLanguage);
}

void ExpandVars(char *pszOut, DWORD cbOut, const char *pszText) {
  // The expanded text can outgrow the caller's buffer, so it is built in a string and then copied
  // within cbOut.
  std::string strOut;
  g_Setup.ExpandMessageVars(strOut, pszText);
  CopyTextCut(pszOut, cbOut, strOut.c_str());
}

}  // namespace

void InstallErrorHooks() {
  ErrorSinkHooks hooks = {UiLanguage, GetContextString, ExpandVars, dlgMessageBox};
  SetErrorSinkHooks(&hooks);
}
