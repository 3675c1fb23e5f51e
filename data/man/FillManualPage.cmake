# Writes a manual page's scdoc text from its template, with the parts that
# come from the program's own option table put in:
#   cmake -DPROGRAM=<korvex-cli> -DTEMPLATE=<page.scd.in> -DOUTPUT=<page.scd> -P FillManualPage.cmake
# The template's @SYNOPSIS@, @COMMANDS@ and @OPTIONS@ lines are replaced by
# what `PROGRAM --generate man-synopsis|man-commands|man-options` writes.
file(READ "${TEMPLATE}" text)
foreach(part SYNOPSIS COMMANDS OPTIONS)
    string(TOLOWER "${part}" name)
    execute_process(COMMAND "${PROGRAM}" --generate "man-${name}"
                    OUTPUT_VARIABLE generated RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${PROGRAM} --generate man-${name} failed (${status})")
    endif()
    string(REPLACE "@${part}@\n" "${generated}" text "${text}")
endforeach()
file(WRITE "${OUTPUT}" "${text}")
