// The wizard's window libraries, window title, next-page title and the message boxes of the
// whole setup program.
#ifndef TOVAKSETUP_WIZARD_DIALOGS_H
#define TOVAKSETUP_WIZARD_DIALOGS_H

#include <windows.h>

// Kinds of message boxes, filtered by the UI mode.
enum MsgBoxKind {
  MSGBOX_ALWAYS = 0,    // the restart question: shown in every mode
  MSGBOX_ERROR = 1,     // errors and the quit question: dropped in the very silent mode
  MSGBOX_QUESTION = 2   // questions and notices: shown in the wizard mode only
};

// At program start: the common controls and the rich-edit library.  Returns 0.
int dlgInit();
// At program end: frees the rich-edit library.  Returns 0.
int dlgDone();
// Builds the window title ("%s Setup", string 2150, with the product name) into the context.
void dlgInitTitle();
// The title of the next window that opens with a title control (a string id of the UI
// language, or a text); at most 255 characters.
void dlgSetPageTitleId(UINT nId);
void dlgSetPageTitle(const char *pszText);
const char *dlgGetNextPageTitle();

// True when a box of this kind is shown in the run's UI mode.
bool dlgIsBoxShown(int nKind);
// The message box of the setup program.  "\n" becomes "\r\n" and the message variables are
// replaced in the text and the details.  A box that its kind drops returns 0 at once.
int dlgMessageBox(const char *pszText, const char *pszCaption, UINT uStyle, int nKind, const char *pszDetails);
// The same with string ids of the UI language; a details id of 0 means no details.
int dlgMessageBoxId(UINT nTextId, UINT nCaptionId, UINT uStyle, int nKind, UINT nDetailsId);

#endif
