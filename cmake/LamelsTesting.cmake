# Registers one QtTest executable per tst_<unit>.cpp, linked with the shared test support
# (tests/support). Every test runs on the offscreen platform and with its own XDG directories,
# so no test can reach the user's real data.
set(LAMELS_TEST_HOME "${CMAKE_BINARY_DIR}/test-home")

# In a sanitizer build every report fails its test, leaks included, whatever the caller's
# environment says; stack traces make a report readable in the CI log.
set(LAMELS_SANITIZER_ENVIRONMENT)
if(LAMELS_SANITIZE)
    set(LAMELS_SANITIZER_ENVIRONMENT
        "ASAN_OPTIONS=detect_leaks=1:halt_on_error=1"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endif()

function(lamels_add_test source)
    cmake_parse_arguments(PARSE_ARGV 1 TEST "" "" "LIBRARIES;SOURCES")
    get_filename_component(name "${source}" NAME_WE)
    add_executable(${name} "${source}" ${TEST_SOURCES})
    target_link_libraries(${name} PRIVATE lamels_test_support ${TEST_LIBRARIES})
    add_test(NAME ${name} COMMAND ${name})
    set(home "${LAMELS_TEST_HOME}/${name}")
    set(environment
        QT_QPA_PLATFORM=offscreen
        XDG_DATA_HOME=${home}/data
        XDG_CONFIG_HOME=${home}/config
        XDG_CACHE_HOME=${home}/cache
        XDG_RUNTIME_DIR=${home}/runtime
        ${LAMELS_SANITIZER_ENVIRONMENT})
    set_tests_properties(${name} PROPERTIES TIMEOUT 300 ENVIRONMENT "${environment}")
    file(MAKE_DIRECTORY "${home}/runtime")
    file(CHMOD "${home}/runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()

# Every tst_*.cpp in the calling folder becomes a test linked against the given libraries.
function(lamels_add_tests_in_folder)
    file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp")
    foreach(source IN LISTS sources)
        lamels_add_test("${source}" LIBRARIES ${ARGN})
    endforeach()
endfunction()
