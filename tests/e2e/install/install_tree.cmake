# cmake -DBUILD=DIR -DPREFIX=DIR -DIMPORT=PROGRAM -DSTATIONS=DIR -DFCC_LIST=CSV
#       -P install_tree.cmake
# The build installed afresh into PREFIX, as a user installs it.  The lists
# in stations/ are the user's to edit, so the installed ones are then made
# anew from the FCC's list, as they ship, by the installed kavorn-import.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                OUTPUT_QUIET RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install ${BUILD} --prefix ${PREFIX} failed: ${result}")
endif()
execute_process(COMMAND ${IMPORT} -o ${STATIONS} ${FCC_LIST}
                OUTPUT_QUIET RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the installed kavorn-import failed on ${FCC_LIST}: ${result}")
endif()
