# The Debian package (scripts/package.sh): the same files under /usr. Depends
# holds the shared libraries dpkg-shlibdeps finds in the executable, plus what
# it loads at run time: the GStreamer plug-ins that play the onboarding videos
# (MP4 demuxing in -good, H.264 in -libav). The credential store needs a
# Secret Service; GNOME Keyring is one.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varqo)
set(CPACK_PACKAGE_VENDOR varqo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Visual Node-Based API Client")
set(CPACK_PACKAGE_CONTACT "varqo <packages@varqo.invalid>"
    CACHE STRING "Maintainer field of the Debian package")
# Installed with DESTDIR and the real prefix, which the desktop entry names.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Draw HTTP requests as nodes on a canvas, run them, chain them with
templates, and run local mock APIs on loopback ports.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gstreamer1.0-plugins-good, gstreamer1.0-libav")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-keyring")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
