# SPDX-License-Identifier: GPL-3.0-or-later
# Installation and the Debian package: the program, the command line, the
# libraries they load when first needed, the virtual module, a desktop entry
# with its icon and its AppStream description, the manual pages, the command
# line's bash completion and the licence.
include(GNUInstallDirs)

install(TARGETS daxo-eval daxo-cli daxo-module-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The libraries loaded when first needed, where the programs look for them.
install(TARGETS daxo_charts daxo_port_usb LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/daxo-eval)
install(FILES packaging/daxo-eval.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES packaging/daxo-eval.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
# AppStream looks the description up by its component's id.
install(FILES packaging/daxo-eval.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        RENAME invalid.daxo.eval.metainfo.xml)
# The licence where Debian keeps a package's (machine-readable format).
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/daxo-eval)
install(FILES packaging/daxo-eval.1 packaging/daxo-module-sim.1 packaging/daxo-cli.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# Where bash-completion looks for a command's completion when it is first used.
install(FILES packaging/daxo-cli.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME daxo-cli)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME daxo-eval)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR DAXO)
set(CPACK_PACKAGE_CONTACT "DAXO evaluation software team <eval@daxo.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Evaluation and configuration tool for DAXO Tavimo radio modules")
# Lines of at most 80 characters, as Debian's control files want them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Configures and tests DAXO Tavimo low-power radio modules on a serial\n"
    "port: module settings one command at a time, a radio link test, the\n"
    "module's memory and its CC1000 channel tables. Includes daxo-cli, the\n"
    "command line, and daxo-module-sim, a virtual module on a pseudo-terminal.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # the Qt and C++ runtime packages, found from the binaries
# libpq is loaded when a production record on PostgreSQL is opened, so the
# binaries do not name it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS libpq5)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Compressed manual pages and a change log in the package (Debian's rules).
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebianPackageFiles.cmake)
set(CPACK_DAXO_CHANGELOG ${PROJECT_SOURCE_DIR}/packaging/changelog)  # for that script
include(CPack)
