// Ids of the wizard pages' resources: the templates of the simple pages and of the install-type
// and component page, their controls, the read-me and licence texts and the pictures of the
// component page.  Included by the resource scripts and by the pages' code.
#ifndef TOVAKSETUP_RES_IDS_PAGES_H
#define TOVAKSETUP_RES_IDS_PAGES_H

// Templates.
#define IDD_WELCOME 251
#define IDD_DESTINATION 252
#define IDD_INSTALL_INFO 253
#define IDD_FINISH 254
#define IDD_CONFIGURATION 255       // also the change page
#define IDD_LICENSE 258
#define IDD_README 259
#define IDD_SUMMARY 265

// Controls of the pages.
#define IDC_DEST_FOLDER 5002
#define IDC_DEST_BROWSE 5003
#define IDC_FINISH_RESTART 5004
#define IDC_FINISH_LATER 5005
#define IDC_FINISH_MESSAGE 5006
#define IDC_FINISH_WARNING 5007
#define IDC_DEST_LABEL 5008
#define IDC_CFG_TYPES 5010          // the install types (icon list)
#define IDC_CFG_TREE 5011           // the components
#define IDC_LICENSE_AGREE 5021
#define IDC_LICENSE_DISAGREE 5022
#define IDC_CFG_SPEED 5085
#define IDC_CFG_SIZE 5087           // download size
#define IDC_CFG_SPEED_LABEL 5089
#define IDC_CFG_TIME 5090           // download time
#define IDC_FINISH_OPEN_FOLDER 5127
#define IDC_README_TEXT 10005
#define IDC_LICENSE_TEXT 10008
#define IDC_INFO_TEXT 10009
#define IDC_SUMMARY_TEXT 10010
// The pages' fixed texts.
#define IDC_WELCOME_TEXT 1500
#define IDC_README_INTRO 1501
#define IDC_LICENSE_INTRO 1502
#define IDC_DEST_INTRO 1503
#define IDC_CFG_INTRO 1504
#define IDC_INFO_INTRO 1505

// The read-me and licence texts (RCDATA in each language's code page, without a NUL).
#define IDR_README 24000
#define IDR_LICENSE 24001

// The component tree's check-state strips (15-pixel images, white transparent) and the icons
// of the install types and of the change page's item.
#define IDB_STATES_CHANGE 130
#define IDB_STATES_CONFIG 131
#define IDI_TYPE_CUSTOM 135
#define IDI_TYPE_MINIMAL 136
#define IDI_TYPE_TYPICAL 137
#define IDI_CHANGE 139

#endif
