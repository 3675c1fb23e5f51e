# Fails when an include points from a lower layer of the source tree to a
# higher one. The layers, from the bottom:
#   io, archive, settings   the core: standard C++ only, no Qt
#   builder, cli            on the core alone
#   ui                      Qt Widgets, on the core
#   app                     the program's start, on the windows
# Usage: cmake -DSOURCE=<src folder> -P CheckLayers.cmake
if(NOT DEFINED SOURCE)
    message(FATAL_ERROR "pass -DSOURCE=<the src folder>")
endif()

# For each folder: the include patterns it must not use.
# Qt's headers: <QString>, <QtCore/QString>, <QtWidgets> ...
set(qt_include "#[ \t]*include[ \t]*<Q[A-Za-z]*[>/]")
set(forbidden_io       "${qt_include}" "\"(archive|settings|builder|cli|ui|app)/")
set(forbidden_archive  "${qt_include}" "\"(settings|builder|cli|ui|app)/")
set(forbidden_settings "${qt_include}" "\"(archive|builder|cli|ui|app)/")
set(forbidden_builder  "${qt_include}" "\"(cli|ui|app)/")
set(forbidden_cli      "${qt_include}" "\"(builder|ui|app)/")
set(forbidden_ui       "\"(builder|cli|app)/")
set(forbidden_app      "\"(builder|cli)/")

set(faults "")
set(checked 0)
foreach(layer io archive settings builder cli ui app)
    file(GLOB_RECURSE files "${SOURCE}/${layer}/*.h" "${SOURCE}/${layer}/*.cpp"
                            "${SOURCE}/${layer}/*.in")
    foreach(file IN LISTS files)
        math(EXPR checked "${checked} + 1")
        file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include")
        foreach(line IN LISTS lines)
            foreach(pattern IN LISTS forbidden_${layer})
                if(line MATCHES "${pattern}")
                    file(RELATIVE_PATH shown "${SOURCE}" "${file}")
                    string(APPEND faults "\n  ${shown}: ${line}")
                endif()
            endforeach()
        endforeach()
    endforeach()
endforeach()

if(checked EQUAL 0)
    message(FATAL_ERROR "no source files found under ${SOURCE}")
endif()
if(faults)
    message(FATAL_ERROR "includes that point up the layers:${faults}")
endif()
message(STATUS "${checked} files, every include points down the layers")
