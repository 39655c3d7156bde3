# Installing benchLoft: the host in bin/, the app library in a private folder beside it (found
# through the host's run path, never on the system's library path), the desktop entry, the icon in
# the hicolor theme and the AppStream metainfo. `cpack -G DEB` in the build folder (or
# `scripts/dev package`) turns the same rules into a Debian package.
include(GNUInstallDirs)

set(BENCHLOFT_APP_ID dev.benchloft.benchLoft)
set(BENCHLOFT_PRIVATE_LIBDIR ${CMAKE_INSTALL_LIBDIR}/benchloft)

# The build tree keeps the same layout, so the host has one run path, the installed one, in both:
# a build-tree run path shorter than the installed one would be padded with empty entries for the
# rewrite at install, and the loader reads an empty entry as the current directory.
set_target_properties(benchloft_app PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${BENCHLOFT_PRIVATE_LIBDIR})
set_target_properties(benchloft PROPERTIES INSTALL_RPATH "$ORIGIN/../${BENCHLOFT_PRIVATE_LIBDIR}"
                                           BUILD_WITH_INSTALL_RPATH ON)
install(TARGETS benchloft RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS benchloft_app LIBRARY DESTINATION ${BENCHLOFT_PRIVATE_LIBDIR})

set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging/linux)
install(FILES ${packaging_dir}/${BENCHLOFT_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${packaging_dir}/${BENCHLOFT_APP_ID}.metainfo.xml
               ${CMAKE_CURRENT_BINARY_DIR}/${BENCHLOFT_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${BENCHLOFT_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The theme's icons: the drawing itself, and the logo at the usual pixel sizes.
install(FILES ${PROJECT_SOURCE_DIR}/assets/logo.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${BENCHLOFT_APP_ID}.svg)
set(icon_pixel_sizes 16 24 32 48 64 128 256 512)
set(icon_dir ${CMAKE_CURRENT_BINARY_DIR}/icons)
set(icon_files)
foreach(pixels IN LISTS icon_pixel_sizes)
  list(APPEND icon_files ${icon_dir}/logo-${pixels}.png)
  install(FILES ${icon_dir}/logo-${pixels}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${pixels}x${pixels}/apps RENAME ${BENCHLOFT_APP_ID}.png)
endforeach()
add_custom_command(
  OUTPUT ${icon_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
  COMMAND scale_logo --png ${BENCHLOFT_LOGO} ${icon_dir} ${icon_pixel_sizes}
  DEPENDS scale_logo ${BENCHLOFT_LOGO}
  COMMENT "Scaling the logo for the icon theme"
  VERBATIM)
add_custom_target(theme_icons ALL DEPENDS ${icon_files})

set(CPACK_PACKAGE_NAME benchloft)
set(CPACK_PACKAGE_VENDOR "benchLoft")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop workspace for software developers")
set(CPACK_PACKAGE_DESCRIPTION
    "An infinite canvas of Markdown notes, runnable command groups and pictures, a board of commands that run in a real terminal, and a Markdown editor, in one window.")
set(CPACK_PACKAGE_CONTACT "benchLoft developers <dev@benchloft.dev>")
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME})
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://benchloft.dev")
# Linked libraries come from dpkg-shlibdeps; what the program starts or loads at run time is named
# here: the shell tasks run in, Qt's window-system plugins, and libzip (loaded when a bundle is
# first read or written; Debian names its package after the library's SONAME: libzip.so.4 is in
# libzip4).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_INSTALL_PREFIX}/${BENCHLOFT_PRIVATE_LIBDIR})
string(REGEX REPLACE "^lib(.+)\\.so\\.([0-9]+)$" "lib\\1\\2" libzip_package ${BENCHLOFT_LIBZIP_SONAME})
set(CPACK_DEBIAN_PACKAGE_DEPENDS "zsh, qt6-qpa-plugins, ${libzip_package}")
include(CPack)
