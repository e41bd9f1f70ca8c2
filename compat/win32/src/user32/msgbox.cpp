// Message boxes: a real box window (icon, text and buttons in the window system, so that it can
// be seen as a PNG image and a test's handler can click it), answered at once: by the test's
// handler, by the UI script ("msgbox" lines) or with its default button.  Every box is written to
// the UI transcript.  Nothing waits for a person.
#include <windows.h>
#include <winnls.h>

#include "kernel32/codepage.h"

#include "uidriver.h"
#include "driver.h"
#include "draw.h"
#include "dialog.h"

#include <w32ui.h>

#include <stdio.h>
#include <stdlib.h>
#include <strings.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace w32 {

namespace {

// The position in kButtonSets is the MB_TYPEMASK value itself (MB_YESNO is 4, the fifth row), so
// rows must not be reordered. Only the first nButtons entries of ids count.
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

// Indexed by the answer's number, from IDOK = 1 to IDCONTINUE = 11. ParseAnswer skips the first
// two characters to get the short form, so each name from IDOK on must begin with "ID".
const char *const kAnswerNames[] = {"0",       "IDOK", "IDCANCEL", "IDABORT", "IDRETRY",    "IDIGNORE",
                                    "IDYES",   "IDNO", "IDCLOSE",  "IDHELP",  "IDTRYAGAIN", "IDCONTINUE"};

std::string AnswerName(int nAnswer) {
  return nAnswer >= 0 && nAnswer <= IDCONTINUE ? kAnswerNames[nAnswer] : std::to_string(nAnswer);
}

// "IDYES", "yes" or a number; 0 for a word that names no answer.
int ParseAnswer(const std::string &strWord) {
  // Starts at IDOK, so the placeholder at index 0 is never compared, nor read from its third
  // character.
  for (int i = IDOK; i <= IDCONTINUE; ++i)
    if (strcasecmp(strWord.c_str(), kAnswerNames[i]) == 0 || strcasecmp(strWord.c_str(), kAnswerNames[i] + 2) == 0)
      return i;
  char *pEnd;
  long n = strtol(strWord.c_str(), &pEnd, 10);
  // The whole word must be a number from 1 to 0xFFFF: "6" gives 6 (IDYES), while "6x", "0" and
  // "-1" give 0.
  return !strWord.empty() && *pEnd == 0 && n > 0 && n <= 0xFFFF ? int(n) : 0;
}

// A style matches if its bits under uMask equal uValue. Choices that exclude each other, such as
// the icons, share a mask; independent bits have themselves as the mask.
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
  // Traced for 0x124: the button type 4 gives "MB_YESNO", the rest 0x120 matches MB_ICONQUESTION
  // (0x20) and then MB_DEFBUTTON2 (0x100), and nothing is left for the hexadecimal part.
  UINT uType0 = uType & MB_TYPEMASK;
  std::string str = uType0 < sizeof kButtonSets / sizeof kButtonSets[0] ? kButtonSets[uType0].pszName : "";
  UINT uRest = uType & ~MB_TYPEMASK;
  // A button type without a row has no name, so its bits go back into the rest and show up in the
  // hexadecimal number.
  if (str.empty()) uRest = uType;
  for (const Flag &flag : kFlags) {
    if ((uRest & flag.uMask) != flag.uValue) continue;
    str += (str.empty() ? "" : "|") + std::string(flag.pszName);
    // The named bits are taken out; what no row matches stays, so an icon value of 0x50 on an OK
    // box ends as "MB_OK|0x50".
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
  // The shift turns the flag into an index: MB_DEFBUTTON2 (0x100) gives 1. MB_DEFBUTTON3 gives 2,
  // which a Yes/No box does not have, so the answer there is IDYES.
  int nDefault = int((uType & MB_DEFMASK) >> 8);
  return set.ids[nDefault < set.nButtons ? nDefault : 0];
}

// The Help button belongs to no set, so it never counts as an answer here.
bool HasButton(const ButtonSet &set, int nAnswer) {
  for (int i = 0; i < set.nButtons; ++i)
    if (set.ids[i] == nAnswer) return true;
  return false;
}

// Null means that the box has no icon, and MakeBox then moves the text to the left. MB_USERICON
// ends here too.
const char *IconOf(UINT uType) {
  switch (uType & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    default: return nullptr;
  }
}

// The buttons' texts in the user's UI language, as a Windows of that language shows them:
// OK, Cancel, Abort, Retry, Ignore, Yes, No, Try Again, Continue, Help (UTF-8).
struct ButtonTexts {
  // The primary language alone, without the sublanguage. The order of the texts must match kIds in
  // ButtonText.
  WORD wPrimary;
  const char *texts[10];
};
// English must stay the first row: ButtonText starts from it and keeps it if no other row matches.
const ButtonTexts kButtonTexts[] = {
    {LANG_ENGLISH, {"OK", "Cancel", "&Abort", "&Retry", "&Ignore", "&Yes", "&No", "&Try Again", "&Continue", "Help"}},
    {LANG_CZECH, {"OK", "Storno", u8"&Přerušit", "&Opakovat", "&Ignorovat", "&Ano", "&Ne", "&Zkusit znovu",
                  u8"&Pokračovat", u8"Nápověda"}},
    {LANG_GERMAN, {"OK", "Abbrechen", "&Abbrechen", "&Wiederholen", "&Ignorieren", "&Ja", "&Nein", "&Erneut versuchen",
                   "&Weiter", "Hilfe"}},
    {LANG_SPANISH, {"Aceptar", "Cancelar", "&Anular", "&Reintentar", "&Omitir", u8"&Sí", "&No", "&Volver a intentar",
                    "&Continuar", "Ayuda"}},
    {LANG_HUNGARIAN, {"OK", u8"Mégse", u8"&Megszakítás", u8"Ú&jra", u8"&Kihagyás", "&Igen", "&Nem",
                      u8"Ú&jrapróbálás", u8"&Folytatás", u8"Súgó"}},
    {LANG_ITALIAN, {"OK", "Annulla", "&Interrompi", "&Riprova", "&Ignora", u8"&Sì", "&No", "&Riprova", "&Continua",
                    "Guida"}},
    {LANG_JAPANESE, {"OK", u8"キャンセル", u8"中止(&A)", u8"再試行(&R)",
                     u8"無視(&I)", u8"はい(&Y)", u8"いいえ(&N)", u8"再実行(&T)",
                     u8"続行(&C)", u8"ヘルプ"}},
    {LANG_DUTCH, {"OK", "Annuleren", "&Afbreken", "&Opnieuw", "&Negeren", "&Ja", "&Nee", "&Opnieuw proberen",
                  "&Doorgaan", "Help"}},
    {LANG_POLISH, {"OK", "Anuluj", "&Przerwij", u8"&Ponów", "&Ignoruj", "&Tak", "&Nie", u8"&Spróbuj ponownie",
                   "&Kontynuuj", "Pomoc"}},
    {LANG_PORTUGUESE, {"OK", "Cancelar", "&Anular", "&Repetir", "&Ignorar", "&Sim", u8"&Não", "&Tentar novamente",
                       "&Continuar", "Ajuda"}},
};

// A button's text in the ANSI code page; languages without a row of their own get English.
std::string ButtonText(int id) {
  // The position of an id here is the column of its text in kButtonTexts.
  static const int kIds[] = {IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO, IDTRYAGAIN, IDCONTINUE, IDHELP};
  const int *pId = std::find(std::begin(kIds), std::end(kIds), id);
  if (pId == std::end(kIds)) return std::string();
  // Dropping the sublanguage lets Austrian or Swiss German find the German row.
  WORD wPrimary = PRIMARYLANGID(GetUserDefaultUILanguage());
  const ButtonTexts *pRow = &kButtonTexts[0];
  for (const ButtonTexts &row : kButtonTexts)
    if (row.wPrimary == wPrimary) pRow = &row;
  // The table holds UTF-8, while the buttons are created through the ANSI functions, so the text
  // goes through UTF-16 into the code page.
  std::u16string wide = Utf8ToWide(pRow->texts[pId - kIds]);
  return WideToAnsi(wide.c_str(), ptrdiff_t(wide.size()));
}

INT_PTR CALLBACK BoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    // A click ends the dialog with the button's id as its result, which HandlerAnswer reads. Help
    // is taken as handled but leaves the box open and without a result.
    if (LOWORD(wParam) != IDHELP) EndDialog(hwnd, LOWORD(wParam));
    return TRUE;
  }
  // TRUE for WM_INITDIALOG leaves the initial focus to the dialog code; FALSE for the rest asks
  // for the default handling.
  return msg == WM_INITDIALOG;
}

// The box's window, laid out as Windows lays out a message box: the icon at the left, the text
// beside it, the buttons centred below.
HWND MakeBox(HWND hOwner, const char *pszText, const char *pszCaption, UINT uType, const ButtonSet &set, int nDefault) {
  NONCLIENTMETRICSA ncm{};
  // Must be set before the call: SystemParametersInfoA refuses a structure whose size is too
  // small.
  ncm.cbSize = sizeof ncm;
  SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
  HFONT hFont = CreateFontIndirectA(&ncm.lfMessageFont);
  std::u16string text = CodePageToWide(pszText ? pszText : "", -1, CP_ACP);
  HDC hdc = GetDC(nullptr);
  HGDIOBJ hOld = SelectObject(hdc, hFont);
  // The text wraps at 400 pixels. DT_CALCRECT draws nothing and puts the size needed into rcText,
  // on which the whole layout rests.
  RECT rcText{0, 0, 400, 0};
  ws::DrawTextWide(hdc, text, &rcText, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  // The font must be out of the device context before that is released, or it could not be deleted
  // later.
  SelectObject(hdc, hOld);
  ReleaseDC(nullptr, hdc);
  const char *pszIcon = IconOf(uType);
  bool bHelp = (uType & MB_HELP) != 0;
  int nButtons = set.nButtons + (bHelp ? 1 : 0);
  // With an icon the text starts at 10 + 32 + 12 = 54, without one at 14.
  int xText = pszIcon ? 10 + 32 + 12 : 14, yText = 10;
  // The top of the button row. An icon beside text 26 pixels high gives max(32, 26) + 20 = 52, and
  // below that a client height of 52 + 23 + 12 = 87.
  int cyTop = std::max(pszIcon ? 32 : 0, int(rcText.bottom)) + 20;
  int cxButtons = nButtons * 75 + (nButtons - 1) * 6;
  // The wider of text and buttons wins. With an icon, text 100 wide needs 54 + 100 + 14 = 168, but
  // two buttons need 2 * 75 + 6 + 24 = 180, so the box is 180 wide.
  int cx = std::max(xText + int(rcText.right) + 14, cxButtons + 24);
  int cy = cyTop + 23 + 12;
  RECT rc{0, 0, cx, cy};
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  // So far the sizes are those of the client area; this adds the caption and the frame around it.
  AdjustWindowRectEx(&rc, style, FALSE, WS_EX_DLGMODALFRAME);
  ws::CreateParams p;
  p.dwExStyle = WS_EX_DLGMODALFRAME | ((uType & MB_TOPMOST) ? WS_EX_TOPMOST : 0);
  p.pszClass = "#32770";
  // Only a null caption becomes "Error"; an empty one stays empty.
  p.text = CodePageToWide(pszCaption ? pszCaption : "Error", -1, CP_ACP);
  p.dwStyle = style;
  p.cx = rc.right - rc.left;
  p.cy = rc.bottom - rc.top;
  p.x = (GetSystemMetrics(SM_CXSCREEN) - p.cx) / 2;
  p.y = (GetSystemMetrics(SM_CYSCREEN) - p.cy) / 2;
  p.hParent = hOwner;
  p.bDialog = true;
  p.dlgProc = BoxProc;
  HWND hBox = ws::CreateWindowInternal(p);
  if (!hBox) {
    // Until the box exists the font belongs to this function, so it has to be deleted on this way
    // out.
    DeleteObject(hFont);
    return nullptr;
  }
  {
    ws::Guard g;
    if (ws::Window *w = ws::FindQuiet(hBox)) {
      w->pDialog->hFont = hFont;
      // From here the font belongs to the dialog, and MakeBox must not delete it any more.
      w->pDialog->bOwnFont = true;
      w->pDialog->bModal = true;
    }
  }
  if (pszIcon) {
    HWND hIcon = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_ICON, 10, 10, 32, 32, hBox, (HMENU)20,
                                 nullptr, nullptr);
    SendMessageA(hIcon, STM_SETICON, (WPARAM)LoadIconA(nullptr, pszIcon), 0);
  }
  // Text lower than the icon is centred beside it: a height of 13 moves it down by (32 - 13) / 2 =
  // 9, to y = 19. The two extra pixels in each direction leave some room around the measured size.
  HWND hText = CreateWindowExA(0, "Static", pszText ? pszText : "", WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                               xText, yText + (pszIcon && rcText.bottom < 32 ? (32 - int(rcText.bottom)) / 2 : 0),
                               int(rcText.right) + 2, int(rcText.bottom) + 2, hBox, (HMENU)0xFFFF, nullptr, nullptr);
  SendMessageA(hText, WM_SETFONT, (WPARAM)hFont, FALSE);
  // The row is centred in the client width cx, not in the outer width p.cx, because child windows
  // are placed in client coordinates.
  int x = (cx - cxButtons) / 2;
  for (int i = 0; i < nButtons; ++i) {
    // Help comes last, after the set's own buttons, so nDefault remains an index into the set.
    int id = i < set.nButtons ? set.ids[i] : IDHELP;
    DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == 0 ? WS_GROUP : 0) | (i == nDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    HWND hButton = CreateWindowExA(0, "Button", ButtonText(id).c_str(), dwStyle, x, cyTop, 75, 23, hBox, (HMENU)(UINT_PTR)id,
                                   nullptr, nullptr);
    SendMessageA(hButton, WM_SETFONT, (WPARAM)hFont, FALSE);
    x += 75 + 6;
  }
  ShowWindow(hBox, SW_SHOWNORMAL);
  if (HWND hDefault = GetDlgItem(hBox, nDefault < set.nButtons ? set.ids[nDefault] : set.ids[0])) SetFocus(hDefault);
  return hBox;
}

// The test's handler gets the box first; its answer is the button it clicked.
int HandlerAnswer(HWND hBox, const char *pszCaption) {
  W32UiWindow info{hBox, 0, 0, TRUE, 1, pszCaption, "#32770"};
  // A 0 from this function means that the handler gave no answer, and ShowMessageBox then goes on
  // to the script.
  if (!driver::CallHandler(&info)) return 0;
  ws::Guard g;
  // The handler may have destroyed the box, so it is looked up again. A result counts only if the
  // dialog has really been ended.
  ws::Window *w = ws::FindQuiet(hBox);
  return w && w->pDialog && w->pDialog->bEnded ? int(w->pDialog->nResult) : 0;
}

int ShowMessageBox(HWND hOwner, const char *pszText, const char *pszCaption, UINT uType) {
  // The converted texts are for the transcript and for matching script lines; the window itself is
  // made from the caller's ANSI strings.
  std::string strText = ui::FromAnsi(pszText);
  std::string strCaption = pszCaption ? ui::FromAnsi(pszCaption) : std::string("Error");
  UINT uButtons = uType & MB_TYPEMASK;
  std::vector<ui::Field> fields = {{"caption", strCaption, true}, {"text", strText, true},
                                   {"style", StyleNames(uType)}};
  // This must come before kButtonSets is indexed. A box with an unknown button type is still
  // written to the transcript, but no window is made and the script is not asked.
  if (uButtons >= sizeof kButtonSets / sizeof kButtonSets[0]) {
    fields.push_back({"answer", "0"});
    fields.push_back({"by", "error"});
    ui::WriteTranscript("msgbox", fields);
    SetLastError(ERROR_INVALID_MSGBOX_STYLE);
    return 0;
  }
  const ButtonSet &set = kButtonSets[uButtons];
  // This answer stands unless the handler or a script line replaces it below.
  int nAnswer = DefaultAnswer(set, uType);
  int nDefault = int((uType & MB_DEFMASK) >> 8);
  // The same fallback as in DefaultAnswer, so that the button drawn as the default is the one
  // whose answer is given.
  if (nDefault >= set.nButtons) nDefault = 0;
  // An owner that no longer exists is dropped, and the box appears without one.
  if (hOwner && !IsWindow(hOwner)) hOwner = nullptr;
  // EnableWindow returns whether the window was disabled before, so FALSE means that this call
  // disabled it. An owner that was already disabled is not enabled at the end.
  bool bDisabledOwner = hOwner && EnableWindow(hOwner, FALSE) == FALSE;
  HWND hBox = MakeBox(hOwner, pszText, pszCaption, uType, set, nDefault);
  if (hBox) driver::WriteInitialPng(hBox, "msgbox");
  std::string strBy;
  // If the window could not be made, the handler is left out and the script or the default still
  // gives an answer.
  int nHandler = hBox ? HandlerAnswer(hBox, strCaption.c_str()) : 0;
  // When the handler answers, no script line is taken, so the lines remain for later boxes.
  if (nHandler) {
    nAnswer = nHandler;
    strBy = "handler";
  } else {
    // A line answers a box that has its button; "default" takes the default button.
    std::optional<ui::ScriptLine> line = ui::TakeScriptLine("msgbox", [&](const ui::ScriptLine &candidate) {
      // A line must have exactly one word and match the texts. One whose answer the box lacks is
      // passed over: "yes" does not fit an OK/Cancel box, and a misspelt word parses to 0, which
      // is no button.
      if (candidate.words.size() != 1 || !ui::MatchesTexts(candidate, {&strCaption, &strText})) return false;
      if (strcasecmp(candidate.words[0].c_str(), "default") == 0) return true;
      return HasButton(set, ParseAnswer(candidate.words[0]));
    });
    // The word was checked when the line was chosen, so ParseAnswer cannot give 0 here.
    if (line && strcasecmp(line->words[0].c_str(), "default") != 0) nAnswer = ParseAnswer(line->words[0]);
    strBy = ui::AnswerSource(line);
  }
  // Ending the dialog does not replace this step: the window is destroyed here unless the handler
  // has already done so.
  if (hBox && IsWindow(hBox)) DestroyWindow(hBox);
  // The owner is checked again because the handler may have destroyed it in the meantime.
  if (bDisabledOwner && IsWindow(hOwner)) EnableWindow(hOwner, TRUE);
  fields.push_back({"answer", AnswerName(nAnswer)});
  fields.push_back({"by", strBy});
  ui::WriteTranscript("msgbox", fields);
  return nAnswer;
}

// A text of MSGBOXPARAMS: a string, or the id of a string of the image hInstance.
std::string IndirectText(HINSTANCE hInstance, LPCSTR psz) {
  // A null pointer also passes for a resource id, so it gets past this line and is caught by the
  // next one.
  if (!IS_INTRESOURCE(psz)) return psz;
  if (!psz) return std::string();
  const WCHAR *pwsz = nullptr;
  // With a buffer size of 0, LoadStringW copies nothing and returns the length of the string,
  // which is used to size the buffer below.
  int cch = LoadStringW(hInstance, UINT(LOWORD(psz)), reinterpret_cast<LPWSTR>(&pwsz), 0);
  if (cch <= 0) return std::string();
  // Two bytes for each UTF-16 unit, as double-byte code pages may need, and one for the
  // terminator: 10 units give 21 bytes.
  std::string str(size_t(cch) * 2 + 1, '\0');
  int cb = LoadStringA(hInstance, UINT(LOWORD(psz)), &str[0], int(str.size()));
  // Cuts the buffer to the bytes really written, so no zero bytes remain at the end.
  str.resize(size_t(cb > 0 ? cb : 0));
  return str;
}

}  // namespace

}  // namespace w32

using namespace w32;

W32API_FN int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
  return ShowMessageBox(hWnd, lpText, lpCaption, uType);
}

W32API_FN int WINAPI MessageBoxExA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType, WORD wLanguageId) {
  return ShowMessageBox(hWnd, lpText, lpCaption, uType);
}

W32API_FN int WINAPI MessageBoxIndirectA(const MSGBOXPARAMSA *lpMsgBoxParams) {
  // The size must match exactly here; a larger structure is refused too.
  if (!lpMsgBoxParams || lpMsgBoxParams->cbSize != sizeof(MSGBOXPARAMSA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string strText = IndirectText(lpMsgBoxParams->hInstance, lpMsgBoxParams->lpszText);
  // A null caption must stay apart from an empty one: null becomes "Error", while a string id that
  // is not found gives an empty caption.
  bool bCaption = lpMsgBoxParams->lpszCaption != nullptr;
  std::string strCaption = bCaption ? IndirectText(lpMsgBoxParams->hInstance, lpMsgBoxParams->lpszCaption) : "";
  // The pointers passed on point into the local strings, which live until the box has been
  // answered.
  return ShowMessageBox(lpMsgBoxParams->hwndOwner, strText.c_str(), bCaption ? strCaption.c_str() : nullptr,
                        lpMsgBoxParams->dwStyle);
}
