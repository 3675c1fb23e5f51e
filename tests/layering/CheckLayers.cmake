# Fails when an include points from a lower layer of the source tree to a
# higher one. The layers, from the bottom:
#   io                      POSIX file helpers
#   format                  the archive's records and tables, the archive file
#   operations              load, extract, batch, rewrite, inspect
#   viewing                 the viewers' models
#   media                   decoding of the blocks' videos, sound, pictures and
#                           palettes (FFmpeg's libraries, no Qt), beside viewing
#   settings                korvex.ini (beside the rest of the core, on io)
#   cli                     korvex-cli, on the core alone
#   ui                      Qt Widgets, on the core
#   app                     the program's start, on the windows
# The core (io to settings) is standard C++ only, no Qt. Every include of the
# project's own files names its folder from the top of the tree, so that an
# include by a bare file name cannot hide a step up.
# Usage: cmake -DSOURCE=<src folder> -P CheckLayers.cmake
if(NOT DEFINED SOURCE)
    message(FATAL_ERROR "pass -DSOURCE=<the src folder>")
endif()

set(layers io format operations viewing media settings cli ui app)
# For each folder: the include patterns it must not use.
# Qt's headers: <QString>, <QtCore/QString>, <QtWidgets> ...
set(qt_include "#[ \t]*include[ \t]*<Q[A-Za-z]*[>/]")
set(forbidden_io         "${qt_include}" "\"(format|operations|viewing|media|settings|cli|ui|app)/")
set(forbidden_format     "${qt_include}" "\"(operations|viewing|media|settings|cli|ui|app)/")
set(forbidden_operations "${qt_include}" "\"(viewing|media|settings|cli|ui|app)/")
set(forbidden_viewing    "${qt_include}" "\"(media|settings|cli|ui|app)/")
set(forbidden_media      "${qt_include}" "\"(settings|cli|ui|app)/")
set(forbidden_settings   "${qt_include}" "\"(format|operations|viewing|media|cli|ui|app)/")
set(forbidden_cli        "${qt_include}" "\"(ui|app)/")
set(forbidden_ui         "\"(cli|app)/")
set(forbidden_app        "\"cli/")
# A quoted include must start with one of the layers' folders.
list(JOIN layers "|" layer_names)
set(unprefixed "#[ \t]*include[ \t]*\"(${layer_names})/")

set(faults "")
set(checked 0)
foreach(layer IN LISTS layers)
    file(GLOB_RECURSE files "${SOURCE}/${layer}/*.h" "${SOURCE}/${layer}/*.cpp"
                            "${SOURCE}/${layer}/*.in")
    foreach(file IN LISTS files)
        math(EXPR checked "${checked} + 1")
        file(RELATIVE_PATH shown "${SOURCE}" "${file}")
        file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include")
        foreach(line IN LISTS lines)
            foreach(pattern IN LISTS forbidden_${layer})
                if(line MATCHES "${pattern}")
                    string(APPEND faults "\n  ${shown}: ${line}")
                endif()
            endforeach()
            if(line MATCHES "\"" AND NOT line MATCHES "${unprefixed}")
                string(APPEND faults "\n  ${shown}: ${line} (name the folder)")
            endif()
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
