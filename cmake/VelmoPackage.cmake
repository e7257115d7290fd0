# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package "velmo": the program, its launcher, their manual pages,
# the desktop entry, the icons, the AppStream metadata, the copyright file and
# the changelog, as the install rules place them. Made with `cpack -G DEB` in a
# build folder (tools/package.sh). The library dependencies are found by
# dpkg-shlibdeps (Debian packages dpkg-dev and file).
set(VELMO_PACKAGE_MAINTAINER "Velmo maintainers <velmo@example.org>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Velmo")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "POP3 mailbox watcher for the notification area")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The program is stripped as Debian strips its programs
# (cmake/VelmoPackageStrip.cmake).
set(CPACK_VELMO_STRIP ${CMAKE_STRIP})
set(CPACK_VELMO_STRIPPED_PROGRAMS ${CMAKE_INSTALL_BINDIR}/velmo)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/VelmoPackageStrip.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VELMO_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION mail)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The long description; CPack puts the summary before it and indents it.
set(CPACK_PACKAGE_DESCRIPTION "Velmo lives in the notification area (tray) and watches any number of POP3
mailboxes for new mail. Each mailbox is checked by its own background thread
at its own interval; the main window shows a coloured table of mailboxes over
a status bar of totals, and the tray icon blinks while new letters wait. It
only counts letters: no letter is ever downloaded. Port 995 speaks POP3 over
TLS. Its texts are Russian.

Started from the desktop menu, Velmo keeps its settings in
$XDG_DATA_HOME/velmo/velmo (by default ~/.local/share/velmo/velmo).")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt finds its display plugins (X11, Wayland) in qt6-qpa-plugins, which the
# program's libraries only recommend, and its Russian texts (context menus,
# standard buttons) in qt6-translations-l10n.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
# The trusted authorities that verify a TLS server's certificate.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "ca-certificates")

include(CPack)
