/* Ids of the dialog fixtures, shared by the dialog scripts and the window system's tests. */
#ifndef TESTS_COMPAT_RES_DIALOG_IDS_H
#define TESTS_COMPAT_RES_DIALOG_IDS_H

#define IDD_FORM 300       /* every standard control */
#define IDD_PAGE 301       /* a wizard-like page: Back and Next, no Cancel button (DIALOG) */
#define IDD_COMMON 302     /* tree view, progress bar and rich edit */
#define IDD_OWNERDRAW 303  /* owner-drawn list boxes */
#define IDD_MISSING 399    /* no such template */

#define IDC_NAME_LABEL 1000
#define IDC_NAME 1001
#define IDC_REMEMBER 1002
#define IDC_KIND_GROUP 1003
#define IDC_FULL 1004
#define IDC_MINIMAL 1005
#define IDC_LIST 1006
#define IDC_COMBO 1007
#define IDC_ICON 1008
#define IDC_BANNER 1009
#define IDC_PASSWORD 1010
#define IDC_NOTES 1011
#define IDC_HINT 1012

#define IDC_BACK 5051
#define IDC_NEXT 5052
#define IDC_FINISH 5053
#define IDC_WELCOME 5054
#define IDC_PAGE_EDIT 5055

#define IDC_TREE 1100
#define IDC_PROGRESS 1101
#define IDC_RICH 1102

#define IDC_FIXED 1200
#define IDC_VARIABLE 1201

#define IDI_APP 100
#define IDB_BANNER 110
#define IDB_STRIP 111

#define IDM_POPUP 400
#define IDM_COPY 401
#define IDM_SELECT_ALL 402
#define IDM_DISABLED 403
#define IDM_MORE 404

#endif
