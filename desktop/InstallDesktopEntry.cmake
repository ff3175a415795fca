# Runs at install time: fills in the entry's Exec line and installs the entry.
set(exe "${CMAKE_INSTALL_PREFIX}/bin/tarlowen")
# An Exec argument with characters outside this set is quoted, and inside the quotes
# ", `, $ and \ are escaped; then the entry's own string escaping doubles each \ and
# a field code's % is written %%.
if(exe MATCHES "^[A-Za-z0-9/._+-]+$")
  set(TARLOWEN_EXEC "${exe}")
else()
  string(REPLACE "\\" "\\\\" quoted "${exe}")
  string(REPLACE "\"" "\\\"" quoted "${quoted}")
  string(REPLACE "`" "\\`" quoted "${quoted}")
  string(REPLACE "$" "\\$" quoted "${quoted}")
  string(REPLACE "\\" "\\\\" quoted "\"${quoted}\"")
  string(REPLACE "%" "%%" TARLOWEN_EXEC "${quoted}")
endif()
# Written straight into place: installs into several prefixes may run at once.
set(entry "${CMAKE_INSTALL_PREFIX}/share/applications/${TARLOWEN_DESKTOP_ID}.desktop")
message(STATUS "Installing: $ENV{DESTDIR}${entry}")
configure_file("${TARLOWEN_DESKTOP_TEMPLATE}" "$ENV{DESTDIR}${entry}" @ONLY)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")
