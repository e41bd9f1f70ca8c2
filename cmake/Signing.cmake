# Signing of the system's deliverables: a program or library that checks its own signature, or
# whose signature another deliverable checks before running or loading it, carries a binary DSA
# trailer.  The trailer is appended as the target's last build step with the tools' signer and
# the test key (keys/), so the build's files are signed as the tests expect; a release signs
# with its own key instead.
#
#   tovak_sign_target(<target>)
# The signer is a host tool: built here, or in the Windows build the host build's (Windows.cmake).
# A target defined before the tools' folder (the setup program) sees no tvsign yet: that one is
# the signer built here, which the dependency may name before it is defined.
function(tovak_sign_target target)
  set(signer_imported FALSE)
  if(TARGET tvsign)
    get_target_property(signer_imported tvsign IMPORTED)
  endif()
  if(NOT signer_imported)
    add_dependencies(${target} tvsign)
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E env W32_MACHINE=${CMAKE_BINARY_DIR}/signing-machine
            $<TARGET_FILE:tvsign> --kind binary --replace $<TARGET_FILE:${target}> > /dev/null
    COMMENT "Signing ${target}"
    VERBATIM)
endfunction()
