# The Debian package, made by `cpack -G DEB` from the install rules. Its
# dependencies are computed from the libraries the programs link
# (dpkg-shlibdeps). scripts/package.sh configures a build for it: the prefix
# /usr and KORVEX_INSTALL_SETTINGS, so /etc/korvex/korvex.ini ships as a
# conffile.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korvex)
set(CPACK_PACKAGE_VENDOR "The Korvex developers")
set(CPACK_PACKAGE_CONTACT "${KORVEX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "look inside the data archives of a game")
# Absolute destinations (/etc) go into the package's tree as well.
set(CPACK_SET_DESTDIR ON)
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_PACKAGE_NAME korvex)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KORVEX_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# cpack puts the summary above this extended description.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Korvex lists the blocks of a game's data archive (audio, sprites,
palettes, videos, level descriptions and text) with their names, block
numbers and sizes, copies one block's bytes out to a file of its own and
shows a text block in a viewer window. It never writes to an archive.
.
Archives (*.cfs) open from the file manager or the command line. The
settings are read from ~/.config/korvex/korvex.ini when the user has one,
otherwise from /etc/korvex/korvex.ini.")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# No maintainer scripts: the MIME database (shared-mime-info), the desktop
# entries' cache (desktop-file-utils) and the icon cache are refreshed by the
# file triggers those packages hold on the folders this package installs
# into, whenever it is installed, upgraded or removed.
if(DEFINED KORVEX_CONFFILE)
    file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/conffiles" "${KORVEX_CONFFILE}\n")
    set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${CMAKE_CURRENT_BINARY_DIR}/conffiles")
endif()

# Read by cpack: a package of a build that is not configured for the system
# installs where Debian does not want it, or without its settings file.
set(cpack_warnings "${CMAKE_CURRENT_BINARY_DIR}/CPackWarnings.cmake")
if(NOT CMAKE_INSTALL_PREFIX STREQUAL "/usr" OR NOT KORVEX_INSTALL_SETTINGS)
    file(WRITE "${cpack_warnings}"
         "message(WARNING \"This build installs under ${CMAKE_INSTALL_PREFIX} "
         "(KORVEX_INSTALL_SETTINGS=${KORVEX_INSTALL_SETTINGS}); "
         "scripts/package.sh configures a build for the Debian package.\")\n")
else()
    file(WRITE "${cpack_warnings}" "")
endif()
set(CPACK_PROJECT_CONFIG_FILE "${cpack_warnings}")

include(CPack)
