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

# The documents a Debian package carries beside the program: the copyright (machine-readable,
# with the licence the AppStream metadata names), the changelog and the manual page, the last
# two compressed as Debian wants them (gzip at its best, without a time stamp).
set(VELLACORDE_MAINTAINER "Vellacorde Maintainers <maintainers@vellacorde.com>"
  CACHE STRING "The Maintainer of the Debian package (and of its changelog)")
set(VELLACORDE_HOMEPAGE "https://vellacorde.com/"
  CACHE STRING "The home page the Debian package names")
set(package_docs "${CMAKE_BINARY_DIR}/install/doc")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  "${CMAKE_SOURCE_DIR}/data/package/changelog.in" "${CMAKE_SOURCE_DIR}/data/package/vellacorde.1")
file(STRINGS "${CMAKE_SOURCE_DIR}/data/package/changelog.in" changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^${PROJECT_NAME} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "data/package/changelog.in must begin with the entry of version "
    "${PROJECT_VERSION}; it begins: ${changelog_top}")
endif()
configure_file("${CMAKE_SOURCE_DIR}/data/package/copyright.in" "${package_docs}/copyright" @ONLY)
configure_file("${CMAKE_SOURCE_DIR}/data/package/changelog.in" "${package_docs}/changelog" @ONLY)
foreach(doc IN ITEMS "${package_docs}/changelog" "${CMAKE_SOURCE_DIR}/data/package/vellacorde.1")
  get_filename_component(name "${doc}" NAME)
  execute_process(COMMAND gzip -9nc INPUT_FILE "${doc}" OUTPUT_FILE "${package_docs}/${name}.gz"
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "gzip failed (${rc}) on ${doc}")
  endif()
endforeach()
install(FILES "${package_docs}/copyright" "${package_docs}/changelog.gz"
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})
install(FILES "${package_docs}/vellacorde.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package: its library dependencies come from dpkg-shlibdeps; beside them the
# fonts the PDF writer measures and draws with, one for every script the PDFs print (found
# through fontconfig by what they cover): Liberation Sans for Helvetica's widths, DejaVu Sans
# for Greek, Cyrillic, Arabic and Hebrew, Noto Sans CJK for Chinese, Japanese and Korean, Lohit
# Devanagari, Loma for Thai and Symbola for monochrome emoji. The app works without a Secret
# Service (the app lock then stays on), so the keyring is recommended, not required.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ${VELLACORDE_PRODUCT_NAME})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${VELLACORDE_DESCRIPTION})
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Keeps the records of legal trusts on this computer: parties, assets,\n"
  "documents, meeting minutes, terms built from clause templates and\n"
  "amendments, with personal details stored encrypted under a key derived\n"
  "from a passphrase.")
set(CPACK_PACKAGE_CONTACT "${VELLACORDE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VELLACORDE_HOMEPAGE}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "fonts-noto-cjk, fonts-lohit-deva, fonts-tlwg-loma-ttf | fonts-tlwg-loma, fonts-symbola, gnome-keyring, default-dbus-session-bus | dbus-session-bus")
include(CPack)
