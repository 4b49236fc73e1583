# Installing the application and packaging it for Debian. Included from cmake/shell.cmake,
# after the `vellacorde` target exists.
#
#   cmake --install build/default --prefix ~/.local     # any prefix
#   cpack -G DEB --config build/default/CPackConfig.cmake
#
# Installs the binary, the desktop entry, the icons of the hicolor theme and the AppStream
# metadata, all named by the application's identifier so that the desktop groups the running
# window (whose class is that identifier) under its entry.
include(GNUInstallDirs)

install(TARGETS vellacorde RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The icons of icons/, by their pixel size (the 128 x 128 icon at double resolution is 256).
foreach(icon IN ITEMS "32x32.png:32x32" "128x128.png:128x128" "128x128@2x.png:256x256")
  string(REPLACE ":" ";" icon "${icon}")
  list(GET icon 0 file)
  list(GET icon 1 size)
  install(FILES "${CMAKE_SOURCE_DIR}/icons/${file}"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps
    RENAME ${VELLACORDE_APP_ID}.png)
endforeach()

configure_file("${CMAKE_SOURCE_DIR}/data/metainfo.xml.in"
  "${CMAKE_BINARY_DIR}/install/${VELLACORDE_APP_ID}.metainfo.xml" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/install/${VELLACORDE_APP_ID}.metainfo.xml"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The desktop entry starts the binary by its full path, which is only known when installing
# (`cmake --install --prefix` and the package choose it then), so it is written then.
install(CODE "
  set(VELLACORDE_PRODUCT_NAME [[${VELLACORDE_PRODUCT_NAME}]])
  set(VELLACORDE_DESCRIPTION [[${VELLACORDE_DESCRIPTION}]])
  set(VELLACORDE_APP_ID [[${VELLACORDE_APP_ID}]])
  set(VELLACORDE_INSTALLED_BINARY \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vellacorde\")
  configure_file([[${CMAKE_SOURCE_DIR}/data/desktop-entry.in]]
    [[${CMAKE_BINARY_DIR}/install/desktop/${VELLACORDE_APP_ID}.desktop]] @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\"
    TYPE FILE FILES [[${CMAKE_BINARY_DIR}/install/desktop/${VELLACORDE_APP_ID}.desktop]])
")

# The Debian package: its library dependencies come from dpkg-shlibdeps; beside them the
# fonts the PDF writer measures and draws with (Liberation Sans for Helvetica's widths,
# DejaVu Sans for Greek and Cyrillic, Noto Sans CJK recommended for Chinese, Japanese and
# Korean) and a Secret Service on the session bus for the persisted data key.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ${VELLACORDE_PRODUCT_NAME})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${VELLACORDE_DESCRIPTION})
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Keeps the records of legal trusts on this computer: parties, assets, documents,\n"
  "meeting minutes, terms built from clause templates and amendments, with personal\n"
  "details stored encrypted under a key derived from a passphrase.")
set(VELLACORDE_PACKAGE_CONTACT "Vellacorde maintainers <maintainers@vellacorde.invalid>"
  CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${VELLACORDE_PACKAGE_CONTACT}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "fonts-liberation, fonts-dejavu-core, gnome-keyring, default-dbus-session-bus | dbus-session-bus")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk")
include(CPack)
