// The progress window and the progress callback that long steps report to.
//
// The window runs on a thread of its own (dialog 256, or the small 263 in the progress-window
// mode).  Everything here is called from the main thread, which changes the window only by
// window messages; the window's own objects (its bars) live and die on the progress thread,
// and the window handle both threads read is an atomic that the window clears as it goes.
#ifndef TOVAKSETUP_WIZARD_PROGRESS_H
#define TOVAKSETUP_WIZARD_PROGRESS_H

#include <windows.h>

// Event codes of prgCallback.
enum ProgressEvent {
  PRG_EV_BAR1_TOTAL = 0,        // value: bar 1's total
  PRG_EV_BAR1_POS = 1,          // value: position in units of that total
  PRG_EV_BAR1_DONE = 2,
  PRG_EV_TEXT1 = 3,             // text line 1; a positive value also moves bar 1
  PRG_EV_TEXT2 = 4,             // the bytes line; a positive value also sets bar 2
  PRG_EV_TOTAL_BYTES = 5,
  PRG_EV_BYTES_ADDED = 6,
  PRG_EV_BAR2_POS = 7,
  PRG_EV_BAR2_DONE = 8,
  PRG_EV_REMEMBER_BYTES = 9,
  PRG_EV_SHOW_REMEMBERED = 10,
  PRG_EV_TIMING_ON = 11,
  PRG_EV_TIMING_OFF = 12,
  PRG_EV_SHOW = 13,             // value: show flags, as prgShow
  PRG_EV_BAR2_MARQUEE_ON = 14,
  PRG_EV_BAR2_MARQUEE_OFF = 15,
  PRG_EV_BAR1_MARQUEE_ON = 16,
  PRG_EV_BAR1_MARQUEE_OFF = 17
};

// Show flags of prgShow and event 13: the controls, and whether they are shown or hidden.
#define PRG_SHOW_BYTES 0x1
#define PRG_SHOW_TIME 0x2
#define PRG_SHOW_SPEED 0x4
#define PRG_SHOW_BAR2 0x8
#define PRG_SHOW_BAR1 0x10
#define PRG_SHOW_ON 0x10000000

// Reports one event (event code, value, text); returns -1 once the user has asked to cancel,
// else 0.
int prgCallback(int nEvent, int nValue, const char *pszText);

// Opens the progress window, or nests once more (UI modes 0 and 1 only).
void prgStart();
// Leaves one nesting level (all when forced) and closes the window when none is left.
void prgEnd(bool bForce);
// The window, null when none.
HWND prgGetWindow();
void prgSetTitle(const char *pszText);
void prgSetTitleId(UINT nId);
void prgShow(DWORD dwFlags);
// Bar 1 or 2 to the running block, or back.
void prgSetBarMarquee(int nBar, bool bOn);
// Enables or disables Cancel; returns whether it was enabled (false without a window).
bool prgEnableCancel(bool bEnable);
// Shows or hides the whole window (while another program has the screen).
void prgShowWindow(bool bShow);

// For the common dialog procedure: whether the caller runs on the progress thread; the cancel
// request of a confirmed quit; the exit status of a Cancel (1223), which a Cancel on the
// progress thread hands to the main thread's next progress call.
bool prgOnProgressThread();
void prgRequestCancel();
void prgSetCancelledStatus();
// True once the cancel request is given (the main thread's view; takes a pending Cancel over).
bool prgCancelRequested();

#endif
