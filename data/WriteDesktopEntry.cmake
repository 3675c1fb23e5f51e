# Run at install time, after KORVEX_ENTRY_TEMPLATE, KORVEX_ENTRY and
# KORVEX_BINDIR were set: writes the desktop entry for the prefix being
# installed to. Its Exec names the program by its full path, quoted when the
# path holds a blank; under /usr by its name.
set(program "${CMAKE_INSTALL_PREFIX}/${KORVEX_BINDIR}/korvex")
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(KORVEX_DESKTOP_EXEC korvex)
elseif(program MATCHES "[\"`$\\\\%]")
    message(FATAL_ERROR "The desktop entry cannot name ${program}: choose a prefix without "
                        "quotes, backslashes, dollar or percent signs")
elseif(program MATCHES " ")
    set(KORVEX_DESKTOP_EXEC "\"${program}\"")
else()
    set(KORVEX_DESKTOP_EXEC "${program}")
endif()
configure_file("${KORVEX_ENTRY_TEMPLATE}" "${KORVEX_ENTRY}" @ONLY)
