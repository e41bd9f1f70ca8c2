# The tests of the Windows build.  Each test runs under Wine in a fresh prefix of its own
# (wine-run.sh), as each test on Linux gets a fresh machine: a prefix set to Windows XP, the
# layer's default profile.  Tests that need a control of the layer's machine are skipped there
# with the reason (support/machine_control.h).

set(TOVAK_WINDOWS_TESTS_DIR ${CMAKE_CURRENT_LIST_DIR})
set(TOVAK_WINE_RUN ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
set(TOVAK_WINE_TEMPLATE ${CMAKE_BINARY_DIR}/wine-template)

# Test sources that cannot take part, with the reason.
set(TOVAK_WINDOWS_EXCLUDED_TESTS
  # The HTTP client's and the downloads' tests talk to the test servers, which the tests start
  # and stop on the host (tests/servers/start.sh), and to sockets of the host.
  update/movrel_test.cpp
  update/download_test.cpp
  # Whole runs of the setup program as children started through the layer's w32run on the host,
  # read back through the layer's UI transcript, with its fixed clock; the run-level checks below
  # run the program under Wine instead.
  engine/run_test.cpp
  # The release builder's own tests: a host tool, run as a host program.
  update/release_test.cpp
  # The restart operations, the program-file installation, the single files, the update
  # operations and their summary: they make releases with the release builder (a host tool),
  # machines of other profiles (98), the simulated restart, a full disk and the fixed clock, and
  # hold files open with the layer's test program.
  engine/rebootops_test.cpp
  engine/install_test.cpp
  engine/singlefiles_test.cpp
  engine/updateops_test.cpp
  engine/summary_test.cpp
  # Updates end to end: the test servers on the host, the release builder and the setup program
  # of build 344, run through the layer.
  engine/update_e2e_test.cpp
  # The shell, COM and service helpers' tests install the product's stand-ins (programs of the
  # layer's build), run the machine tool's restart and read the layer's shutdown request.
  foundation/shl_test.cpp
  foundation/svc_test.cpp
  # The product's installation steps and its installation end to end: they read back what the
  # steps left on a machine of the layer (other Windows versions, accounts, the stand-ins of the
  # product's programs built for the layer, the machine tool's restart).
  engine/install_e2e_test.cpp
  engine/instlink_e2e_test.cpp
  engine/installsteps_test.cpp
  engine/mailplugins_test.cpp
  engine/pageflow_test.cpp
  engine/pretests_test.cpp
  engine/productini_test.cpp
  engine/registration_test.cpp
  engine/services_test.cpp
  # The wizard's windows, pages and progress window, walked by the layer's UI driver (its
  # script, transcript and recording of GDI objects), which Windows has no counterpart of.
  engine/controls_test.cpp
  engine/progress_test.cpp
  engine/wizard_test.cpp
  engine/wizardpages_test.cpp
  engine/errordlg_test.cpp
  engine/logviewer_test.cpp
  engine/maintpage_test.cpp
  engine/proxypage_test.cpp
  # The setup-interface library called by the stand-ins of the product's modules and of the setup
  # program, and by the layer's rundll32, as programs of a machine the tests make and read back
  # (its registry, its files, the stand-ins' journal); the protocol pieces run under Wine.
  instlink/settings_test.cpp
  instlink/launcher_test.cpp
  instlink/rundll32_test.cpp
  instlink/service_road_test.cpp
)

function(tovak_windows_test_sources var)
  set(kept "")
  foreach(src IN LISTS ${var})
    file(RELATIVE_PATH rel ${CMAKE_CURRENT_SOURCE_DIR} ${src})
    if(NOT rel IN_LIST TOVAK_WINDOWS_EXCLUDED_TESTS)
      list(APPEND kept ${src})
    endif()
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()

# The Windows side of a test binary: the layer's test interface over Windows, the fixtures'
# POSIX functions, and each test registered to run under Wine.
function(tovak_windows_test target)
  target_sources(${target} PRIVATE ${TOVAK_WINDOWS_TESTS_DIR}/../support/windows/machine.cpp)
  target_include_directories(${target} BEFORE PRIVATE ${TOVAK_WINDOWS_TESTS_DIR}/../support/windows)
  target_compile_options(${target} PRIVATE -include ${TOVAK_WINDOWS_TESTS_DIR}/../support/windows/posix.h)
  set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR
    "env;TOVAK_SOURCE_DIR=${CMAKE_SOURCE_DIR};TOVAK_BINARY_DIR=${CMAKE_BINARY_DIR};${TOVAK_WINE_RUN};${TOVAK_WINE_TEMPLATE}")
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
endfunction()

# Run-level checks of the deliverables, each in a fresh prefix: a script of checks/ runs the
# programs with "wine" and looks at what they left ("wine reg query", the prefix's drive C:).
# The launcher prints a program's full 32-bit exit code, which Wine's Unix exit status cuts to
# 8 bits.
add_executable(exitcode ${CMAKE_CURRENT_LIST_DIR}/exitcode.cpp)
target_link_libraries(exitcode PRIVATE w32crt)

function(tovak_wine_check name script)
  add_test(NAME ${name} COMMAND ${TOVAK_WINE_RUN} ${TOVAK_WINE_TEMPLATE}
           --script ${TOVAK_WINDOWS_TESTS_DIR}/checks/${script} ${ARGN})
endfunction()

tovak_wine_check(windows.tovaksetup.version version_query.sh
                 $<TARGET_FILE:exitcode> Z:$<TARGET_FILE:tovaksetup>)

# The product's silent installation from a self-extracting folder that the release builder (a
# host tool of the host build) made with this build's setup program and this build's stand-ins of
# the product's programs (Windows programs: the services run as services of Windows, the
# libraries register themselves), the restart, and the uninstallation leaving Windows as before.
tovak_wine_check(windows.tovaksetup.install_uninstall install_uninstall.sh
                 $<TARGET_FILE:exitcode> $<TARGET_FILE:tovaksetup> ${CMAKE_BINARY_DIR}/tools/standins
                 ${TOVAK_HOST_BUILD_DIR}/tools/tvrelease)

# A virus-database package applied by dbpatch through instlink.dll and the signed setup
# stand-in, on a release folder of the release builder (a host tool of the host build).
if(TARGET dbpatch AND TARGET instlink)
  tovak_wine_check(windows.dbpatch.database_update dbpatch_update.sh
                   $<TARGET_FILE:exitcode> $<TARGET_FILE:dbpatch> $<TARGET_FILE:instlink>
                   $<TARGET_FILE:setupstandin> ${TOVAK_HOST_BUILD_DIR}/tools/tvrelease)
endif()

# The libraries' exports keep their plain names.
foreach(library instlink imguard)
  if(TARGET ${library})
    add_test(NAME windows.${library}.exports
             COMMAND ${TOVAK_WINDOWS_TESTS_DIR}/checks/exports.sh $<TARGET_FILE:${library}>)
  endif()
endforeach()
