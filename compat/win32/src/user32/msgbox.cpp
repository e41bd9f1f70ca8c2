// Message boxes, headless: a box is answered at once, by the UI script ("msgbox" lines) or with
// its default button, and every box is written to the UI transcript.  Nothing waits for a person.
#include <windows.h>
#include <winnls.h>

#include "uidriver.h"

#include <stdio.h>
#include <stdlib.h>
#include <strings.h>

#include <optional>
#include <string>
#include <vector>

namespace w32 {

namespace {

struct ButtonSet {
  const char *pszName;
  int nButtons;
  int ids[3];
};

// The buttons of each MB_TYPEMASK value, left to right.
const ButtonSet kButtonSets[] = {
    {"MB_OK", 1, {IDOK}},
    {"MB_OKCANCEL", 2, {IDOK, IDCANCEL}},
    {"MB_ABORTRETRYIGNORE", 3, {IDABORT, IDRETRY, IDIGNORE}},
    {"MB_YESNOCANCEL", 3, {IDYES, IDNO, IDCANCEL}},
    {"MB_YESNO", 2, {IDYES, IDNO}},
    {"MB_RETRYCANCEL", 2, {IDRETRY, IDCANCEL}},
    {"MB_CANCELTRYCONTINUE", 3, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}},
};

const char *const kAnswerNames[] = {"0",       "IDOK", "IDCANCEL", "IDABORT", "IDRETRY",    "IDIGNORE",
                                    "IDYES",   "IDNO", "IDCLOSE",  "IDHELP",  "IDTRYAGAIN", "IDCONTINUE"};

std::string AnswerName(int nAnswer) {
  return nAnswer >= 0 && nAnswer <= IDCONTINUE ? kAnswerNames[nAnswer] : std::to_string(nAnswer);
}

// "IDYES", "yes" or a number; 0 for a word that names no answer.
int ParseAnswer(const std::string &strWord) {
  for (int i = IDOK; i <= IDCONTINUE; ++i)
    if (strcasecmp(strWord.c_str(), kAnswerNames[i]) == 0 || strcasecmp(strWord.c_str(), kAnswerNames[i] + 2) == 0)
      return i;
  char *pEnd;
  long n = strtol(strWord.c_str(), &pEnd, 10);
  return !strWord.empty() && *pEnd == 0 && n > 0 && n <= 0xFFFF ? int(n) : 0;
}

struct Flag {
  UINT uValue, uMask;
  const char *pszName;
};

// Named style bits beyond the button set; MB_ICONHAND and the like under their newer names.
const Flag kFlags[] = {
    {MB_USERICON, MB_USERICON, "MB_USERICON"},
    {MB_ICONERROR, 0x70, "MB_ICONERROR"},
    {MB_ICONQUESTION, 0x70, "MB_ICONQUESTION"},
    {MB_ICONWARNING, 0x70, "MB_ICONWARNING"},
    {MB_ICONINFORMATION, 0x70, "MB_ICONINFORMATION"},
    {MB_DEFBUTTON2, MB_DEFMASK, "MB_DEFBUTTON2"},
    {MB_DEFBUTTON3, MB_DEFMASK, "MB_DEFBUTTON3"},
    {MB_DEFBUTTON4, MB_DEFMASK, "MB_DEFBUTTON4"},
    {MB_SYSTEMMODAL, MB_MODEMASK, "MB_SYSTEMMODAL"},
    {MB_TASKMODAL, MB_MODEMASK, "MB_TASKMODAL"},
    {MB_HELP, MB_HELP, "MB_HELP"},
    {MB_NOFOCUS, MB_NOFOCUS, "MB_NOFOCUS"},
    {MB_SETFOREGROUND, MB_SETFOREGROUND, "MB_SETFOREGROUND"},
    {MB_DEFAULT_DESKTOP_ONLY, MB_DEFAULT_DESKTOP_ONLY, "MB_DEFAULT_DESKTOP_ONLY"},
    {MB_TOPMOST, MB_TOPMOST, "MB_TOPMOST"},
    {MB_RIGHT, MB_RIGHT, "MB_RIGHT"},
    {MB_RTLREADING, MB_RTLREADING, "MB_RTLREADING"},
    {MB_SERVICE_NOTIFICATION, MB_SERVICE_NOTIFICATION, "MB_SERVICE_NOTIFICATION"},
};

// "MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2"; bits without a name as one hexadecimal rest.
std::string StyleNames(UINT uType) {
  UINT uType0 = uType & MB_TYPEMASK;
  std::string str = uType0 < sizeof kButtonSets / sizeof kButtonSets[0] ? kButtonSets[uType0].pszName : "";
  UINT uRest = uType & ~MB_TYPEMASK;
  if (str.empty()) uRest = uType;
  for (const Flag &flag : kFlags) {
    if ((uRest & flag.uMask) != flag.uValue) continue;
    str += (str.empty() ? "" : "|") + std::string(flag.pszName);
    uRest &= ~flag.uMask;
  }
  if (uRest) {
    char sz[16];
    snprintf(sz, sizeof sz, "0x%X", uRest);
    str += (str.empty() ? "" : "|") + std::string(sz);
  }
  return str;
}

// The answer of the default button: MB_DEFBUTTONn among the box's buttons, else the first
// (a default on the Help button, or past the last button, falls back to the first).
int DefaultAnswer(const ButtonSet &set, UINT uType) {
  int nDefault = int((uType & MB_DEFMASK) >> 8);
  return set.ids[nDefault < set.nButtons ? nDefault : 0];
}

bool HasButton(const ButtonSet &set, int nAnswer) {
  for (int i = 0; i < set.nButtons; ++i)
    if (set.ids[i] == nAnswer) return true;
  return false;
}

int ShowMessageBox(const char *pszText, const char *pszCaption, UINT uType) {
  std::string strText = ui::FromAnsi(pszText);
  std::string strCaption = pszCaption ? ui::FromAnsi(pszCaption) : std::string("Error");
  UINT uButtons = uType & MB_TYPEMASK;
  std::vector<ui::Field> fields = {{"caption", strCaption, true}, {"text", strText, true},
                                   {"style", StyleNames(uType)}};
  if (uButtons >= sizeof kButtonSets / sizeof kButtonSets[0]) {
    fields.push_back({"answer", "0"});
    fields.push_back({"by", "error"});
    ui::WriteTranscript("msgbox", fields);
    SetLastError(ERROR_INVALID_MSGBOX_STYLE);
    return 0;
  }
  const ButtonSet &set = kButtonSets[uButtons];
  int nAnswer = DefaultAnswer(set, uType);
  // A line answers a box that has its button; "default" takes the default button.
  std::optional<ui::ScriptLine> line = ui::TakeScriptLine("msgbox", [&](const ui::ScriptLine &candidate) {
    if (candidate.words.size() != 1 || !ui::MatchesTexts(candidate, {&strCaption, &strText})) return false;
    if (strcasecmp(candidate.words[0].c_str(), "default") == 0) return true;
    return HasButton(set, ParseAnswer(candidate.words[0]));
  });
  if (line && strcasecmp(line->words[0].c_str(), "default") != 0) nAnswer = ParseAnswer(line->words[0]);
  fields.push_back({"answer", AnswerName(nAnswer)});
  fields.push_back({"by", ui::AnswerSource(line)});
  ui::WriteTranscript("msgbox", fields);
  return nAnswer;
}

// A text of MSGBOXPARAMS: a string, or the id of a string of the image hInstance.
std::string IndirectText(HINSTANCE hInstance, LPCSTR psz) {
  if (!IS_INTRESOURCE(psz)) return psz;
  if (!psz) return std::string();
  const WCHAR *pwsz = nullptr;
  int cch = LoadStringW(hInstance, UINT(LOWORD(psz)), reinterpret_cast<LPWSTR>(&pwsz), 0);
  if (cch <= 0) return std::string();
  std::string str(size_t(cch) * 2 + 1, '\0');
  int cb = LoadStringA(hInstance, UINT(LOWORD(psz)), &str[0], int(str.size()));
  str.resize(size_t(cb > 0 ? cb : 0));
  return str;
}

}  // namespace

}  // namespace w32

using namespace w32;

W32API_FN int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  return ShowMessageBox(lpText, lpCaption, uType);
}

W32API_FN int WINAPI MessageBoxExA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType, WORD wLanguageId) {
  return ShowMessageBox(lpText, lpCaption, uType);
}

W32API_FN int WINAPI MessageBoxIndirectA(const MSGBOXPARAMSA *lpMsgBoxParams) {
  if (!lpMsgBoxParams || lpMsgBoxParams->cbSize != sizeof(MSGBOXPARAMSA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string strText = IndirectText(lpMsgBoxParams->hInstance, lpMsgBoxParams->lpszText);
  bool bCaption = lpMsgBoxParams->lpszCaption != nullptr;
  std::string strCaption = bCaption ? IndirectText(lpMsgBoxParams->hInstance, lpMsgBoxParams->lpszCaption) : "";
  return ShowMessageBox(strText.c_str(), bCaption ? strCaption.c_str() : nullptr, lpMsgBoxParams->dwStyle);
}
