// Ids of the wizard framework's resources: the controls every window shares, the progress
// windows and the program's icon and banner pictures.  Included by the resource scripts and by
// the code; page templates of the other kinds use the shared control ids from here.
#ifndef TOVAKSETUP_RES_IDS_CORE_H
#define TOVAKSETUP_RES_IDS_CORE_H

// The program's icon (every window's large and small icon) and the banner bitmaps: two pairs,
// each a tall and a narrow one.
#define IDI_SETUP 1
#define IDB_BANNER_TALL 24002
#define IDB_BANNER_NARROW 24003
#define IDB_BANNER2_TALL 24005
#define IDB_BANNER2_NARROW 24006

// Controls shared by the templates.
#define IDC_BANNER 5000         // static picture at the left edge
#define IDC_PAGE_TITLE 5001     // page title (embossed)
#define IDC_BACK 5051
#define IDC_NEXT 5052
#define IDC_FINISH 5053
#define IDC_CLOSE_BUTTON 8      // Close of the log viewer and the summary
#define IDC_VIEW_LOG 5112       // "View log" of the error dialog

// The progress windows: full (with banner) and small.
#define IDD_PROGRESS 256
#define IDD_PROGRESS_SMALL 263
#define IDC_PRG_TEXT 5013       // text line 1
#define IDC_PRG_BAR1 5014       // current item
#define IDC_PRG_BAR2 5015       // bytes of the whole transfer
#define IDC_PRG_BYTES 5016      // bytes line, also text line 2
#define IDC_PRG_TIME 5017       // elapsed and remaining time
#define IDC_PRG_SPEED 5018      // speed

// Window class of the wizard's own progress bar.
#define PROGRESS_BAR_CLASS "ProgressBarClass"

#endif
