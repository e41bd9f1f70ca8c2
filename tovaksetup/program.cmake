# The setup program tovaksetup: its entry and global objects over the engine, the wizard and
# the foundation, with the program's resources embedded.
# The setup-interface library and the update service run it only when its signature checks, so
# it is signed like them.
include(${CMAKE_SOURCE_DIR}/cmake/Resources.cmake)
include(${CMAKE_SOURCE_DIR}/cmake/Signing.cmake)
add_executable(tovaksetup ${CMAKE_CURRENT_SOURCE_DIR}/engine/winmain.cpp ${CMAKE_CURRENT_SOURCE_DIR}/engine/globals.cpp)
target_link_libraries(tovaksetup PRIVATE tsengine tswizard tsfoundation filesig w32main w32crt)
tovak_add_resources(tovaksetup ${TOVAKSETUP_RC_FILES})
tovak_sign_target(tovaksetup)

# The setup program of another build, for the tests of an update from one build to the next: the
# program's sources compiled once more with SETUP_BUILD set to that build and the tables of that
# release of the manifest (tvtables --release), so that a release of that version can carry a
# setup program that installs its own files.
function(tovak_setup_program_of_build nBuild)
  set(strTarget tovaksetup-${nBuild})
  set(strFolder ${CMAKE_BINARY_DIR}/tovaksetup/build-${nBuild})
  set(strTables ${strFolder}/tables_data.cpp)
  set(strManifest ${CMAKE_SOURCE_DIR}/tools/manifest/program-files.txt)
  file(MAKE_DIRECTORY ${strFolder})
  add_custom_command(
    OUTPUT ${strTables}
    COMMAND ${CMAKE_COMMAND} -E env W32_MACHINE=${strFolder}/machine
            $<TARGET_FILE:tvtables> --manifest ${strManifest} --release ${nBuild} --out ${strTables}
    DEPENDS tvtables ${strManifest} tvsvcstandin tvregsvr tvcomstandin tvhelper
    COMMENT "Generating the tables of release ${nBuild}")
  set(lSources)
  foreach(strLibrary tsfoundation tsupdate tswizard tsengine)
    get_target_property(lLibrary ${strLibrary} SOURCES)
    list(APPEND lSources ${lLibrary})
  endforeach()
  list(FILTER lSources EXCLUDE REGEX "tables_data\\.cpp$")
  set(strRoot ${CMAKE_SOURCE_DIR}/tovaksetup)
  add_executable(${strTarget} ${strRoot}/engine/winmain.cpp ${strRoot}/engine/globals.cpp ${lSources} ${strTables})
  target_compile_definitions(${strTarget} PRIVATE SETUP_BUILD=${nBuild})
  target_include_directories(${strTarget} PRIVATE ${strRoot} ${strRoot}/foundation ${strRoot}/update ${strRoot}/engine
                             ${strRoot}/wizard)
  target_link_libraries(${strTarget} PRIVATE filesig w32main w32crt)
  tovak_add_resources(${strTarget} ${TOVAKSETUP_RC_FILES})
  tovak_sign_target(${strTarget})
endfunction()
