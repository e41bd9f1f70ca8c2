// The wizard's window libraries, window title, next-page title and the message boxes of the
// whole setup program.
#ifndef TOVAKSETUP_WIZARD_DIALOGS_H
#define TOVAKSETUP_WIZARD_DIALOGS_H

#include <windows.h>

#include "../res/ids_core.h"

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

// Runs one modal dialog from a template of the program's resources: language 0 is the UI
// language (exact match, else the neutral form of its primary language).  Returns the dialog's
// result, or -1 when the template is missing in that language (logged as an error, never taken
// for a button) or no window could be made.
int dlgRun(UINT nTemplate, HWND hParent, DLGPROC pfnProc, WORD wLanguage = 0);
// A page of the wizard: in the wizard mode runs the template and stores the button that closed
// it (5051 Back, 5052 Next, 2 Cancel, or the page's own result); a page that could not be shown
// counts as cancelled.  Outside the wizard mode it shows nothing and leaves the result.
// Returns 0.
int dlgRunPage(UINT nTemplate, DLGPROC pfnProc, int *pnResult);
// The common dialog procedure: every dialog procedure of the program returns its result.  It
// gives the windows their icon, caption, button texts, page title and banner, handles Back,
// Next, Cancel and Close clicks, the version menu over the banner and forwards owner-draw
// requests to the controls.
INT_PTR CALLBACK dlgBaseProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The quit question (by the run's operation); true when the window may close.  Sets the
// cancel request when the progress window is open.
bool dlgConfirmQuit();
// Centres a window without owner on the screen, by its client size.
void dlgCenterWindow(HWND hwnd);
// Both corners of a rectangle from screen to client coordinates (the second only when the
// first succeeded).
BOOL dlgScreenToClientRect(HWND hwnd, RECT *pRect);

// The error dialog (its template and procedure belong to the error page): result 1 OK, 2
// closed by Cancel.
void dlgError(int *pnResult, const char *pszCaption, const char *pszHeading, const char *pszDetails);
// The setup log viewer; returns 0 when it closes.
int dlgSetupLog();

// True when a box of this kind is shown in the run's UI mode.
bool dlgIsBoxShown(int nKind);
// The message box of the setup program.  "\n" becomes "\r\n" and the message variables are
// replaced in the text and the details.  A box that its kind drops returns 0 at once.
int dlgMessageBox(const char *pszText, const char *pszCaption, UINT uStyle, int nKind, const char *pszDetails);
// The same with string ids of the UI language; a details id of 0 means no details.
int dlgMessageBoxId(UINT nTextId, UINT nCaptionId, UINT uStyle, int nKind, UINT nDetailsId);

#endif
