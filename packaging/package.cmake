# The Debian package, made by ./package through CPack from an install into
# /usr: the programs, the lists, the man pages (compressed) and the
# documents, with a copyright file and a changelog (debian_tree.cmake adds
# them to the package's tree).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kavorn)
set(CPACK_PACKAGE_VENDOR "Kavorn maintainers")
set(CPACK_PACKAGE_CONTACT "Kavorn maintainers <maintainers@users.noreply.c-seed-a386987a.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text-mode menu of US television stations by state")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A full-screen menu over 51 lists of the full-power and Class A TV\n"
    "stations of the U.S. states and the District of Columbia, as the FCC\n"
    "listed them in 2017: call sign, RF channel, city of license, power,\n"
    "antenna height and transmitter site. Pick a state by number to page\n"
    "through its list, print one page or every list, or find a station by\n"
    "name or by distance from a place.\n"
    ".\n"
    "Kavorn began as a DOS program and keeps its screens, tones and printing\n"
    "exactly; it runs in a terminal, plays its tones through ALSA (or the\n"
    "terminal's bell), prints to a printer or a print queue, and runs its\n"
    "state batch files through its own DOS-style command interpreter.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# What the programs link, as dpkg-shlibdeps finds it in the binaries.  ALSA
# is loaded only when there is sound to play: a recommendation.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libasound2t64 | libasound2")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/debian_tree.cmake)
# For debian_tree.cmake, which runs inside cpack and sees only CPACK_*.
set(CPACK_KAVORN_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(CPACK_KAVORN_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_KAVORN_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_KAVORN_BINDIR ${CMAKE_INSTALL_BINDIR})
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
