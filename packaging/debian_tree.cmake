# Run by cpack on the package's tree before it is packed: what Debian asks
# of a package beyond the install (programs stripped as dh_strip strips
# them, the copyright file instead of LICENSE, a changelog, man pages compressed with gzip -9n
# as dh_compress would).
set(root ${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${root}/${CPACK_KAVORN_DOCDIR})

find_program(gzip gzip REQUIRED)
function(gzip_into source target)
  execute_process(COMMAND ${gzip} -9n -c ${source} OUTPUT_FILE ${target} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${source}: ${failed}")
  endif()
endfunction()

find_program(strip strip REQUIRED)
file(GLOB programs ${root}/${CPACK_KAVORN_BINDIR}/*)
foreach(program ${programs})
  execute_process(COMMAND ${strip} --remove-section=.comment --remove-section=.note --strip-unneeded ${program}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "strip ${program}: ${failed}")
  endif()
endforeach()

# The copyright file carries the licence; Debian wants no second copy.
file(COPY ${CPACK_KAVORN_PACKAGING_DIR}/copyright DESTINATION ${doc})
file(REMOVE ${doc}/LICENSE)

# The changelog of a native package: this version's entry, dated by
# SOURCE_DATE_EPOCH when set.
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(changelog ${CPACK_TEMPORARY_DIRECTORY}/changelog)
file(WRITE ${changelog}
  "kavorn (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n\n"
  "  * Kavorn ${CPACK_PACKAGE_VERSION}; its README tells what it holds.\n\n"
  " -- ${CPACK_PACKAGE_CONTACT}  ${date}\n")
gzip_into(${changelog} ${doc}/changelog.gz)
file(REMOVE ${changelog})

file(GLOB pages ${root}/${CPACK_KAVORN_MANDIR}/man1/*.1)
foreach(page ${pages})
  gzip_into(${page} ${page}.gz)
  file(REMOVE ${page})
endforeach()
