# The setup program's resource scripts, for the program and for the tests that need its strings.
set(TOVAKSETUP_RC_FILES
    ${CMAKE_CURRENT_LIST_DIR}/strings_en.rc
    CACHE INTERNAL "Resource scripts of the setup program")
