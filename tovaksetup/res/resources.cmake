# The setup program's resource scripts, for the program and for the tests that need its strings.
# Every UI language has one script of each kind, <kind>_<language>.rc, saved in that language's
# code page; strings_en.rc says how to add texts.  A new kind of resource (dialog templates, say)
# is one more entry in TOVAKSETUP_RC_KINDS and its ten scripts.
set(TOVAKSETUP_UI_LANGUAGES cs de en es hu it ja nl pl pt-BR)
set(TOVAKSETUP_RC_KINDS strings dialogs_core)
set(rc_files "")
foreach(kind IN LISTS TOVAKSETUP_RC_KINDS)
  foreach(language IN LISTS TOVAKSETUP_UI_LANGUAGES)
    list(APPEND rc_files ${CMAKE_CURRENT_LIST_DIR}/${kind}_${language}.rc)
  endforeach()
endforeach()
# The pictures are the same in every language: one script.
list(APPEND rc_files ${CMAKE_CURRENT_LIST_DIR}/images.rc)
set(TOVAKSETUP_RC_FILES ${rc_files}
    CACHE INTERNAL "Resource scripts of the setup program")
unset(rc_files)
