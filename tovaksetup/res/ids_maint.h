// Ids of the proxy settings page, the maintenance page, the language choice, the error dialog
// and the log viewer.  Included by the resource scripts dialogs_maint_<language>.rc and by the
// code; the controls every window shares come from ids_core.h.
#ifndef TOVAKSETUP_RES_IDS_MAINT_H
#define TOVAKSETUP_RES_IDS_MAINT_H

// Templates.
#define IDD_PROXY 257
#define IDD_MAINTENANCE 268
#define IDD_ERROR 271
#define IDD_SETUP_LOG 272
#define IDD_LANGUAGE 273

// Icons of the maintenance choices (Change has the change page's icon, IDI_CHANGE of
// ids_pages.h) and of the error dialog.
#define IDI_MAINT_UNINSTALL 138
#define IDI_MAINT_REPAIR 140
#define IDI_ERROR_STOP 141
#define IDI_MAINT_UPDATE 145

// Proxy settings page.
#define IDC_PROXY_DIRECT 5029
#define IDC_PROXY_SYSTEM 5030
#define IDC_PROXY_SPECIFY 5031
#define IDC_PROXY_TYPE_LABEL 5032
#define IDC_PROXY_TYPE 5033
#define IDC_PROXY_ADDRESS_LABEL 5034
#define IDC_PROXY_PORT_LABEL 5035
#define IDC_PROXY_ADDRESS 5036
#define IDC_PROXY_PORT 5037
#define IDC_PROXY_AUTH_NONE 5038
#define IDC_PROXY_AUTH_NTLM 5039
#define IDC_PROXY_AUTH_USER 5040
#define IDC_PROXY_USER_LABEL 5041
#define IDC_PROXY_PASSWORD_LABEL 5042
#define IDC_PROXY_USER 5043
#define IDC_PROXY_PASSWORD 5044
#define IDC_PROXY_TEST 5046
#define IDC_PROXY_BAR 5047
#define IDC_PROXY_CONNECTION_GROUP 2000   // frame around the three connection choices
#define IDC_PROXY_AUTH_GROUP 2001         // frame around the authentication choices
#define IDC_PROXY_INTRO 2002              // the page's explanation

// Maintenance page.
#define IDC_MAINT_CHECK 5099
#define IDC_MAINT_PROXY 5098
#define IDC_MAINT_LIST 5115
#define IDC_MAINT_INFO 5116
#define IDC_MAINT_INTRO 2010              // "Select what you want to do"
#define IDC_MAINT_INFO_LABEL 2011         // "More information"

// Language choice.
#define IDC_LANGUAGE_LIST 2020
#define IDC_LANGUAGE_PROMPT 2021

// Error dialog.
#define IDC_ERROR_DETAILS 5113
#define IDC_ERROR_HEADING 5114
#define IDC_ERROR_ICON 2030

// Log viewer.
#define IDC_LOG_TEXT 5117
#define IDC_LOG_LEVEL 5118
#define IDC_LOG_GENERAL 5119              // 5119 to 5124: the categories general to package
#define IDC_LOG_FILE 5120
#define IDC_LOG_REGISTRY 5121
#define IDC_LOG_INI 5122
#define IDC_LOG_SYSTEM 5123
#define IDC_LOG_PACKAGE 5124
#define IDC_LOG_COPY 5125
#define IDC_LOG_LEVEL_LABEL 2040          // "Verbosity:"

#endif
