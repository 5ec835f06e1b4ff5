# Run at install time (install(CODE)): writes the desktop entry for the
# prefix in force and installs it. Needs QY_DESKTOP_TEMPLATE,
# QY_DESKTOP_STAGING and QY_WMCLASS.
get_filename_component(qy_prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(qy_program "${qy_prefix}/bin/quillary")
# Characters that an Exec line takes inside quotes; anything else (a quote,
# a backslash, a dollar, a percent sign, a line break) cannot be named there
# without escapes that not every desktop reads alike.
if(NOT qy_program MATCHES "^[A-Za-z0-9_./+,@=:~ -]+$")
  message(FATAL_ERROR "The install prefix ${qy_prefix} holds characters that a desktop entry's Exec line cannot name; "
                      "install to a prefix made of letters, digits, spaces and _./+,@=:~-")
endif()
if(qy_program MATCHES "[ ~]")
  set(QY_EXEC "\"${qy_program}\"")
else()
  set(QY_EXEC "${qy_program}")
endif()
# A string value keeps its spaces, only a leading one would need \s.
set(QY_TRYEXEC "${qy_program}")
configure_file("${QY_DESKTOP_TEMPLATE}" "${QY_DESKTOP_STAGING}/app.quillary.Quillary.desktop" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE
     FILES "${QY_DESKTOP_STAGING}/app.quillary.Quillary.desktop")
