# Installs into a folder of its own, as `cmake --install --prefix` does, and has systemd
# check the door's units there as it would load them: any complaint fails, and so does a
# sandbox that systemd rates above 2.0 exposed (docs/door.md gives its figure). Then the
# uninstall leaves nothing behind, not even a folder.
#   cmake -DANALYZE=... -DBUILD=... -DWORK=... -P CheckDoorUnits.cmake
file(REMOVE_RECURSE ${WORK})
# The build folder's own manifest, of an install the developer made, is put back after.
set(manifest ${BUILD}/install_manifest.txt)
if(EXISTS ${manifest})
  file(RENAME ${manifest} ${manifest}.kept)
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${WORK}/prefix
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
file(RENAME ${manifest} ${WORK}/install_manifest.txt)
if(EXISTS ${manifest}.kept)
  file(RENAME ${manifest}.kept ${manifest})
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD} --prefix ${WORK} (status ${status}):\n${errors}")
endif()

# The door script runs the zyphgen installed beside it.
file(STRINGS ${WORK}/prefix/bin/zyphgen-door program REGEX "^program=")
if(NOT program STREQUAL "program=${WORK}/prefix/bin/zyphgen")
  message(FATAL_ERROR "${WORK}/prefix/bin/zyphgen-door has '${program}', not program=${WORK}/prefix/bin/zyphgen")
endif()

set(units ${WORK}/prefix/lib/systemd/system)
foreach(unit zyphgen-door.socket zyphgen-door@.service)
  if(NOT EXISTS ${units}/${unit})
    message(FATAL_ERROR "cmake --install put no ${unit} in ${units}")
  endif()
endforeach()
execute_process(COMMAND ${ANALYZE} verify --man=no ${units}/zyphgen-door.socket ${units}/zyphgen-door@.service
  RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
if(NOT status EQUAL 0 OR NOT said STREQUAL "")
  message(FATAL_ERROR "systemd-analyze verify (status ${status}):\n${said}")
endif()

# security rates an instance (a caller's unit), not the template; its 2.0 is a threshold of 20.
configure_file(${units}/zyphgen-door@.service ${WORK}/zyphgen-door@check.service COPYONLY)
execute_process(COMMAND ${ANALYZE} security --offline=yes --threshold=20 ${WORK}/zyphgen-door@check.service
  RESULT_VARIABLE status OUTPUT_VARIABLE said ERROR_VARIABLE said)
string(REGEX MATCH "Overall exposure level[^\n]*" overall "${said}")
message(STATUS "${overall}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "systemd-analyze security (status ${status}):\n${said}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -DMANIFEST=${WORK}/install_manifest.txt -P ${CMAKE_CURRENT_LIST_DIR}/Uninstall.cmake
  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE errors)
file(GLOB_RECURSE left LIST_DIRECTORIES true ${WORK}/prefix/*)
if(NOT status EQUAL 0 OR EXISTS ${WORK}/prefix)
  message(FATAL_ERROR "the uninstall (status ${status}) left ${WORK}/prefix: ${left}\n${errors}")
endif()
