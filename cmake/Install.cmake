# What `cmake --install` puts beside the programs, and the Debian package.
#
#   bin/quillary, bin/quillary-open           (the targets' own install rules)
#   share/applications/app.quillary.Quillary.desktop
#   share/icons/hicolor/scalable/apps/app.quillary.Quillary.svg
#   share/metainfo/app.quillary.Quillary.metainfo.xml
#   share/man/man1/quillary.1.gz, quillary-open.1.gz
#   share/doc/quillary/copyright, changelog.gz
#
# The desktop entry names the installed program by its absolute path, made
# at install time from the prefix in force then (`cmake --install --prefix`,
# DESTDIR staging included), so that its Exec runs that very program
# whatever PATH holds; the program tells an installation from a build folder
# by that entry's TryExec.

set(QY_DATA ${CMAKE_SOURCE_DIR}/data)
set(QY_DATA_OUT ${CMAKE_BINARY_DIR}/data)
set(QY_RELEASE_DATE 2027-01-03)
# The X11 class of the program's windows (WM_CLASS), which the entry's
# StartupWMClass names.
set(QY_WMCLASS quillary)
set(QY_PACKAGE_MAINTAINER "Quillary developers <developers@quillary.app>" CACHE STRING
    "The maintainer the Debian package names")

configure_file(${QY_DATA}/app.quillary.Quillary.metainfo.xml.in ${QY_DATA_OUT}/app.quillary.Quillary.metainfo.xml @ONLY)
set(QY_CHANGELOG_DATE "Sun, 03 Jan 2027 12:00:00 +0000")
configure_file(${QY_DATA}/changelog.in ${QY_DATA_OUT}/changelog @ONLY)

# Manual pages and the changelog, compressed as Debian ships them (-n: no
# name or time stamp in the header, so the same input gives the same file).
set(QY_COMPRESSED)
foreach(file quillary.1 quillary-open.1)
  configure_file(${QY_DATA}/${file} ${QY_DATA_OUT}/${file} @ONLY)
endforeach()
foreach(file quillary.1 quillary-open.1 changelog)
  add_custom_command(OUTPUT ${QY_DATA_OUT}/${file}.gz
                     COMMAND gzip -9nkf ${file}
                     DEPENDS ${QY_DATA_OUT}/${file}
                     WORKING_DIRECTORY ${QY_DATA_OUT} VERBATIM)
  list(APPEND QY_COMPRESSED ${QY_DATA_OUT}/${file}.gz)
endforeach()
add_custom_target(qy_install_data ALL DEPENDS ${QY_COMPRESSED})

install(CODE "
  set(QY_DESKTOP_TEMPLATE \"${QY_DATA}/app.quillary.Quillary.desktop.in\")
  set(QY_DESKTOP_STAGING \"${QY_DATA_OUT}/staging\")
  set(QY_WMCLASS \"${QY_WMCLASS}\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/InstallDesktopEntry.cmake\")
")
install(FILES ${QY_DATA}/app.quillary.Quillary.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES ${QY_DATA_OUT}/app.quillary.Quillary.metainfo.xml DESTINATION share/metainfo)
install(FILES ${QY_DATA_OUT}/quillary.1.gz ${QY_DATA_OUT}/quillary-open.1.gz DESTINATION share/man/man1)
install(FILES ${QY_DATA}/copyright ${QY_DATA_OUT}/changelog.gz DESTINATION share/doc/quillary)

# `make package`: a Debian package of the install above, under /usr. Its
# dependencies are computed from the libraries the binaries link
# (dpkg-shlibdeps), not listed by hand.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillary)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quillary developers")
set(CPACK_PACKAGE_CONTACT ${QY_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QY_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://quillary.app)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "switch between groups of applications and their windows")
set(CPACK_PACKAGE_DESCRIPTION "Quillary gathers applications into named groups and switches between whole
groups. A group remembers each application's documents, folders or browser
tabs and the frame of each window; switching to a group launches or reaches
its applications, opens their documents, puts every window back where it
was, un-minimises it and activates it.

It sits in the system tray of an X11 desktop with an EWMH window manager.")
include(CPack)
