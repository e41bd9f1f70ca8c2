// Stand-ins for the error dialog and the log viewer until their windows are built: an error
// shows in the system's box with its details below the text, and the viewer shows nothing.
#include <string>

#include "dialogs.h"

void dlgError(int *pnResult, const char *pszCaption, const char *pszHeading, const char *pszDetails) {
  std::string strText = pszHeading ? pszHeading : "";
  if (pszDetails && *pszDetails) strText += std::string("\r\n\r\n") + pszDetails;
  MessageBoxA(nullptr, strText.c_str(), pszCaption, MB_OK | MB_ICONHAND);
  *pnResult = IDOK;
}

int dlgSetupLog() { return 0; }
