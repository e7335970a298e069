# Debian package of Ilvea (cpack -G DEB). Dependencies come from dpkg-shlibdeps.
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "ilvea")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "Ilvea Developers")
set(CPACK_PACKAGE_CONTACT "Ilvea Developers <ilvea@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "desktop chat companion who learns from you")
set(CPACK_PACKAGE_DESCRIPTION
    "Ilvea is a chat companion for one user. She answers typed messages from a
memory of question and answer lines, shows pictures, reads her answers
aloud with espeak-ng and learns every exchange. A console mode chats in
the terminal with the same files.")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "misc")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
# espeak-ng-data holds the voices the speech library loads at run time.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "espeak-ng-data")
# The desktop's speech service speaks with the user's voice (libspeechd2 comes
# in through the shared-library dependencies); the Wayland plugin runs the
# window in a Wayland session, without which Ilvea falls back to XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "speech-dispatcher, speech-dispatcher-espeak-ng, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
