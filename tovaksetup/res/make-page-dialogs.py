#!/usr/bin/env python3
"""Writes dialogs_pages_<language>.rc: the templates of the wizard's pages (welcome, read me,
licence, destination, install type and components, installation information, finish, summary)
and the read-me and licence texts, one script per UI language in that language's code page.
The layout is the same in every language; the texts are in page_texts.py.  Run it in this folder
after a change; the scripts are kept beside it.

It refuses a Japanese text with a character whose second byte is 0x5C (windres would read it as
a backslash escape)."""
import os
import re
import sys

from page_texts import TEXTS

# Language, LANGUAGE statement, code page, dialog font.
LANGUAGES = [
    ('cs', 'LANG_CZECH, SUBLANG_DEFAULT', 1250),
    ('de', 'LANG_GERMAN, SUBLANG_NEUTRAL', 1252),
    ('en', 'LANG_ENGLISH, SUBLANG_ENGLISH_US', 1252),
    ('es', 'LANG_SPANISH, SUBLANG_NEUTRAL', 1252),
    ('hu', 'LANG_HUNGARIAN, SUBLANG_DEFAULT', 1250),
    ('it', 'LANG_ITALIAN, SUBLANG_NEUTRAL', 1252),
    ('ja', 'LANG_JAPANESE, SUBLANG_DEFAULT', 932),
    ('nl', 'LANG_DUTCH, SUBLANG_NEUTRAL', 1252),
    ('pl', 'LANG_POLISH, SUBLANG_NEUTRAL', 1250),
    ('pt-BR', 'LANG_PORTUGUESE, SUBLANG_PORTUGUESE_BRAZILIAN', 1252),
]

HERE = os.path.dirname(os.path.abspath(__file__))


def button_texts(language, codepage):
    """The wizard buttons' texts (strings 2100 to 2103) of the language's string table."""
    with open(os.path.join(HERE, 'strings_%s.rc' % language), 'rb') as f:
        text = f.read().decode('cp%d' % codepage)
    out = {}
    for sid in (2100, 2101, 2102, 2103):
        m = re.search(r'^\s*%d\s+"((?:[^"]|"")*)"' % sid, text, re.M)
        out[sid] = m.group(1)
    return out


def q(text):
    """A quoted resource-script string ("" for a quote)."""
    return '"' + text.replace('"', '""') + '"'


PAGE = 'DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU'
MULTILINE_TEXT = 'ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP'


def page(ident, comment, title, body, buttons, t, font):
    """A 320 x 244 page: banner, title, the page's own controls, the etched line, the buttons."""
    lines = ['// ' + comment,
             '%s DIALOGEX 0, 0, 320, 244' % ident,
             'STYLE ' + PAGE,
             'CAPTION ' + q(t['caption']),
             'FONT ' + font,
             'BEGIN',
             '  LTEXT "", IDC_BANNER, 0, 0, 56, 216',
             '  LTEXT %s, IDC_PAGE_TITLE, 66, 10, 246, 22' % q(title)]
    lines += ['  ' + b for b in body]
    lines.append('  CONTROL "", -1, "Static", SS_ETCHEDHORZ, 0, 216, 320, 1')
    lines += ['  ' + b for b in buttons]
    lines += ['END', '']
    return lines


def buttons(b, back='', next_default=True):
    out = []
    if back is not None:
        out.append('PUSHBUTTON %s, IDC_BACK, 148, 224, 50, 14%s' % (q(b[2100]), back))
    out.append('%s %s, IDC_NEXT, 198, 224, 50, 14' % ('DEFPUSHBUTTON' if next_default else 'PUSHBUTTON', q(b[2101])))
    out.append('PUSHBUTTON %s, IDCANCEL, 262, 224, 50, 14' % q(b[2103]))
    return out


def rcdata(ident, lines):
    out = ['%s RCDATA' % ident, 'BEGIN']
    items = [q(line.replace('\\', '\\\\') + '\\r\\n') for line in lines]
    out += ['  ' + item + (',' if i + 1 < len(items) else '') for i, item in enumerate(items)]
    out += ['END', '']
    return out


def script(language, langstmt, codepage):
    t = TEXTS[language]
    b = button_texts(language, codepage)
    font = '9, "MS UI Gothic", 0, 0, 0x80' if language == 'ja' else '8, "MS Shell Dlg", 0, 0, 0x1'
    out = ['// Templates of the wizard pages and the read-me and licence texts (%s), saved in code page %d.'
           % (language, codepage),
           '// Written by make-page-dialogs.py from page_texts.py: change those and run it again.',
           '#include <windows.h>',
           '#include <commctrl.h>',
           '#include "ids_core.h"',
           '#include "ids_pages.h"',
           '',
           '#pragma code_page(%d)' % codepage,
           '',
           'LANGUAGE ' + langstmt,
           '']
    out += page('IDD_WELCOME', 'Welcome: fixed texts only.', t['welcome_title'],
                ['LTEXT %s, IDC_WELCOME_TEXT, 66, 40, 246, 160' % q(t['welcome_text'])],
                buttons(b, back=None), t, font)
    out += page('IDD_README', 'Read me: the text of the read-me resource; Back disabled.', t['readme_title'],
                ['LTEXT %s, IDC_README_INTRO, 66, 36, 246, 18' % q(t['readme_intro']),
                 'EDITTEXT IDC_README_TEXT, 66, 56, 246, 154, ' + MULTILINE_TEXT],
                buttons(b, back=', WS_DISABLED'), t, font)
    out += page('IDD_LICENSE', 'Licence agreement: the licence text and the choice.', t['license_title'],
                ['LTEXT %s, IDC_LICENSE_INTRO, 66, 36, 246, 18' % q(t['license_intro']),
                 'EDITTEXT IDC_LICENSE_TEXT, 66, 56, 246, 124, ' + MULTILINE_TEXT,
                 'AUTORADIOBUTTON %s, IDC_LICENSE_AGREE, 66, 186, 246, 10, WS_GROUP | WS_TABSTOP' % q(t['agree']),
                 'AUTORADIOBUTTON %s, IDC_LICENSE_DISAGREE, 66, 199, 246, 10' % q(t['disagree'])],
                buttons(b), t, font)
    out += page('IDD_DESTINATION', 'Destination folder: the folder, typed or browsed; Back disabled.',
                t['dest_title'],
                ['LTEXT %s, IDC_DEST_INTRO, 66, 40, 246, 40' % q(t['dest_intro']),
                 'LTEXT "", IDC_DEST_LABEL, 66, 92, 246, 10',
                 'EDITTEXT IDC_DEST_FOLDER, 66, 104, 222, 14, ES_AUTOHSCROLL | WS_TABSTOP',
                 'PUSHBUTTON "...", IDC_DEST_BROWSE, 292, 104, 20, 14'],
                buttons(b, back=', WS_DISABLED'), t, font)
    out += page('IDD_CONFIGURATION', 'Install type and components (also the change page): the install types, '
                'the component tree, the connection speed and the download size and time.',
                t['cfg_title'],
                ['LTEXT %s, IDC_CFG_INTRO, 66, 34, 246, 16' % q(t['cfg_intro']),
                 'LISTBOX IDC_CFG_TYPES, 66, 52, 80, 138, LBS_OWNERDRAWVARIABLE | LBS_NOTIFY | '
                 'LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_TABSTOP',
                 'CONTROL "", IDC_CFG_TREE, WC_TREEVIEW, TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | '
                 'TVS_SHOWSELALWAYS | WS_BORDER | WS_TABSTOP, 152, 52, 160, 138',
                 'LTEXT %s, IDC_CFG_SPEED_LABEL, 66, 197, 60, 9' % q(t['speed']),
                 'COMBOBOX IDC_CFG_SPEED, 128, 195, 62, 100, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP',
                 'LTEXT "", IDC_CFG_SIZE, 196, 194, 116, 9, SS_NOPREFIX',
                 'LTEXT "", IDC_CFG_TIME, 196, 204, 116, 9, SS_NOPREFIX'],
                buttons(b), t, font)
    out += page('IDD_INSTALL_INFO', 'Installation information: what will be installed, where, and the space.',
                t['info_title'],
                ['LTEXT %s, IDC_INFO_INTRO, 66, 36, 246, 18' % q(t['info_intro']),
                 'EDITTEXT IDC_INFO_TEXT, 66, 56, 246, 154, ' + MULTILINE_TEXT],
                buttons(b), t, font)
    out += page('IDD_FINISH', 'Finish: the run\'s result, the restart choice; no Back, no Cancel.',
                t['finish_title'],
                ['LTEXT "", IDC_FINISH_MESSAGE, 66, 40, 246, 60, SS_NOPREFIX',
                 'AUTORADIOBUTTON %s, IDC_FINISH_RESTART, 66, 108, 246, 10, WS_GROUP | WS_TABSTOP | NOT WS_VISIBLE'
                 % q(t['restart']),
                 'AUTORADIOBUTTON %s, IDC_FINISH_LATER, 66, 121, 246, 10, NOT WS_VISIBLE' % q(t['later']),
                 'LTEXT %s, IDC_FINISH_WARNING, 66, 138, 246, 30, NOT WS_VISIBLE' % q(t['warning']),
                 'PUSHBUTTON %s, IDC_FINISH_OPEN_FOLDER, 66, 176, 130, 14, NOT WS_VISIBLE | WS_TABSTOP'
                 % q(t['open_folder'])],
                ['DEFPUSHBUTTON %s, IDC_FINISH, 262, 224, 50, 14' % q(b[2102])], t, font)
    out += ['// Summary of the last update: the text of summary.txt.',
            'IDD_SUMMARY DIALOGEX 0, 0, 268, 148',
            'STYLE ' + PAGE,
            'CAPTION ' + q(t['caption']),
            'FONT ' + font,
            'BEGIN',
            '  EDITTEXT IDC_SUMMARY_TEXT, 7, 7, 254, 113, ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | '
            'ES_AUTOHSCROLL | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP',
            '  DEFPUSHBUTTON %s, IDC_CLOSE_BUTTON, 211, 127, 50, 14' % q(t['close']),
            'END',
            '']
    out += ['// The read-me and licence texts: the bytes shown, without a terminating NUL.']
    out += rcdata('IDR_README', t['readme'])
    out += rcdata('IDR_LICENSE', t['license'])
    return '\n'.join(out)


def check_japanese(data, name):
    i = 0
    while i < len(data):
        c = data[i]
        if (0x81 <= c <= 0x9F or 0xE0 <= c <= 0xFC) and i + 1 < len(data):
            if data[i + 1] == 0x5C:
                line = data[:i].count(b'\n') + 1
                sys.exit('%s:%d: a character with a second byte 0x5C: %s' %
                         (name, line, data[i:i + 2].decode('cp932')))
            i += 2
        else:
            i += 1


def main():
    for language, langstmt, codepage in LANGUAGES:
        name = 'dialogs_pages_%s.rc' % language
        data = script(language, langstmt, codepage).encode('cp%d' % codepage)
        if codepage == 932:
            check_japanese(data, name)
        with open(os.path.join(HERE, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    main()
