# Shared build settings and helpers for every target of the project.

set(ZORVELT_WARNINGS
    -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Woverloaded-virtual
    -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)

add_library(zorvelt_options INTERFACE)
target_compile_options(zorvelt_options INTERFACE ${ZORVELT_WARNINGS})
if(ZORVELT_WARNINGS_AS_ERRORS)
    target_compile_options(zorvelt_options INTERFACE -Werror)
endif()
if(ZORVELT_SANITIZE)
    target_compile_options(zorvelt_options INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(zorvelt_options INTERFACE -fsanitize=address,undefined)
endif()
if(ZORVELT_FUZZ)
    target_compile_options(zorvelt_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# zorvelt_library(NAME SOURCES... [DEPS targets...])
# A library of the project with the shared options; its folder's parent is on
# the include path, so headers are included as "platform/gate.h".
function(zorvelt_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PUBLIC_INCLUDE" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_link_libraries(${name} PUBLIC zorvelt_options ${ARG_DEPS})
    if(ARG_PUBLIC_INCLUDE)
        target_include_directories(${name} PUBLIC ${ARG_PUBLIC_INCLUDE})
    endif()
endfunction()

# zorvelt_test(NAME SOURCES... DEPS targets...)
# A GoogleTest executable registered with ctest. Tests run from the project
# root; ZORVELT_FIXTURES_DIR is tests/fixtures, kept in the repository.
function(zorvelt_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE zorvelt_options ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
        ZORVELT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        ZORVELT_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
    gtest_discover_tests(${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} DISCOVERY_TIMEOUT 60)
endfunction()
