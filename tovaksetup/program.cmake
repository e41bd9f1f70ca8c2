# The setup program tovaksetup: its entry and global objects over the engine, the wizard and
# the foundation, with the program's resources embedded.
include(${CMAKE_SOURCE_DIR}/cmake/Resources.cmake)
add_executable(tovaksetup ${CMAKE_CURRENT_SOURCE_DIR}/engine/winmain.cpp ${CMAKE_CURRENT_SOURCE_DIR}/engine/globals.cpp)
target_link_libraries(tovaksetup PRIVATE tsengine tswizard tsfoundation filesig w32main w32crt)
tovak_add_resources(tovaksetup ${TOVAKSETUP_RC_FILES})
