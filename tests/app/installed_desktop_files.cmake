# Installs the build into a fresh prefix and checks what the desktop reads there: the desktop
# entry, the AppStream metainfo and the icon, each where the desktop looks for it, and valid
# by the desktop's own validators (any hint or remark counts as a failure).
# Run with -DBUILD_DIR=... -DPREFIX=... -DAPPLICATION_ID=... -DDESKTOP_FILE_VALIDATE=...
# -DAPPSTREAMCLI=...
foreach(tool DESKTOP_FILE_VALIDATE APPSTREAMCLI)
    if(NOT EXISTS "${${tool}}")
        message(FATAL_ERROR "${tool} not found: scripts/install-deps installs it")
    endif()
endforeach()

file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}/usr"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

set(share "${PREFIX}/usr/share")
set(desktop_entry "${share}/applications/${APPLICATION_ID}.desktop")
set(metainfo "${share}/metainfo/${APPLICATION_ID}.metainfo.xml")
foreach(file "${PREFIX}/usr/bin/lamels" "${desktop_entry}" "${metainfo}"
             "${share}/icons/hicolor/scalable/apps/${APPLICATION_ID}.svg")
    if(NOT EXISTS "${file}")
        message(FATAL_ERROR "Not installed: ${file}")
    endif()
endforeach()

# Each command must end with status 0 and report nothing: no error, warning, hint (the
# desktop entry's validator) or info (AppStream's, which --strict also fails on).
function(expect_clean)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output
                    ERROR_VARIABLE output)
    if(NOT status EQUAL 0 OR output MATCHES "(^|\n) *[EWI]: |: (error|warning|hint):")
        list(JOIN ARGN " " command)
        message(FATAL_ERROR "${command}\nexit status ${status}:\n${output}")
    endif()
    message(STATUS "clean: ${ARGN}")
endfunction()

expect_clean("${DESKTOP_FILE_VALIDATE}" "${desktop_entry}")
expect_clean("${APPSTREAMCLI}" validate --no-net --strict "${metainfo}")
# The metainfo together with the desktop entry it names.
expect_clean("${APPSTREAMCLI}" validate-tree --no-net --strict "${PREFIX}")
