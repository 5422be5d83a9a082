# Runs at install time, when the prefix is known (`cmake --install --prefix`,
# or CPack's /usr): writes the desktop entry with the installed executable's
# absolute path, so the entry works wherever the prefix is.
set(executable "${CMAKE_INSTALL_PREFIX}/bin/varqo")
if(executable MATCHES "^[A-Za-z0-9/._+-]+$")
  set(VARQO_EXEC "${executable}")
else()
  # Exec quoting: the path in double quotes with " ` $ \ escaped, then the
  # entry's own string escape doubles every backslash; % is the field code
  # escape.
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" quoted "${executable}")
  string(REPLACE "\\" "\\\\" quoted "${quoted}")
  string(REPLACE "%" "%%" quoted "${quoted}")
  set(VARQO_EXEC "\"${quoted}\"")
endif()
configure_file("${VARQO_DESKTOP_IN}" "${VARQO_DESKTOP_OUT}" @ONLY)
file(INSTALL "${VARQO_DESKTOP_OUT}" DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications")
