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

# Every job starts a fresh process, and with shared libraries most of its
# start went to loading and relocating them (the C++ runtime above all). An
# optimised build takes the C++ runtime and the host libraries that every run
# loads (fonts and their lookup, PNG, zlib, the LZH reader) as archives; only
# the C library stays shared, since iconv's code pages and the libraries
# loaded on demand (the desktop window's, the archive library) come through
# it.
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT ZORVELT_SANITIZE AND NOT ZORVELT_FUZZ)
    set(zorvelt_static_default ON)
else()
    set(zorvelt_static_default OFF)
endif()
option(ZORVELT_STATIC_LINK "Link the C++ runtime and the host libraries statically"
       ${zorvelt_static_default})
if(ZORVELT_STATIC_LINK)
    # find_package and pkg_check_modules then find lib*.a before lib*.so.
    set(CMAKE_FIND_LIBRARY_SUFFIXES .a ${CMAKE_FIND_LIBRARY_SUFFIXES})
    add_link_options(-static-libstdc++ -static-libgcc LINKER:-O1,--as-needed)
    # What those archives need in turn, which their find modules do not say:
    # put last on every link line, after the archives that need them.
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(ZORVELT_STATIC_DEPS REQUIRED freetype2 libpng liblhasa zlib fontconfig)
    # Each library once, where it last comes: after everything that needs it.
    set(zorvelt_static_tail "")
    foreach(lib IN LISTS ZORVELT_STATIC_DEPS_STATIC_LIBRARIES)
        if(lib STREQUAL "m")
            continue()
        endif()
        list(REMOVE_ITEM zorvelt_static_tail "-l:lib${lib}.a")
        list(APPEND zorvelt_static_tail "-l:lib${lib}.a")
    endforeach()
    list(APPEND zorvelt_static_tail "-lm")
    list(JOIN zorvelt_static_tail " " zorvelt_static_tail)
    set(CMAKE_CXX_STANDARD_LIBRARIES "${CMAKE_CXX_STANDARD_LIBRARIES} ${zorvelt_static_tail}")
endif()

# zorvelt_library(NAME SOURCES... [HEADERS...] [PRIVATE_HEADERS...] [DEPS targets...]
#                  [AREA name | NO_AREA])
# A library of the project with the shared options. Its public HEADERS are
# linked into ${CMAKE_BINARY_DIR}/include/NAME/AREA/ (AREA defaults to the
# folder's name), which is the library's only public include directory: a
# library sees the headers of itself and of what it links, nothing else.
# PRIVATE_HEADERS (private/x.h) go to a root only the library's own sources
# get, so "area/private/x.h" compiles inside the area and fails outside it.
# NO_AREA puts the headers at the root (included as "x.h"). Without SOURCES
# the library is headers only (an INTERFACE library, no PRIVATE_HEADERS).
function(zorvelt_library name)
    cmake_parse_arguments(ARG "NO_AREA" "AREA" "SOURCES;HEADERS;PRIVATE_HEADERS;DEPS" ${ARGN})
    if(ARG_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "zorvelt_library(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
    endif()
    if(NOT ARG_AREA)
        get_filename_component(ARG_AREA ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    endif()
    if(ARG_NO_AREA)
        set(ARG_AREA "")
    endif()
    set(public_root ${CMAKE_BINARY_DIR}/include/${name})
    set(private_root ${CMAKE_BINARY_DIR}/include_private/${name})
    zorvelt_link_headers(${public_root}/${ARG_AREA} ${ARG_HEADERS})
    if(NOT ARG_SOURCES)
        if(ARG_PRIVATE_HEADERS)
            message(FATAL_ERROR "zorvelt_library(${name}): PRIVATE_HEADERS need SOURCES")
        endif()
        add_library(${name} INTERFACE ${ARG_HEADERS})
        target_link_libraries(${name} INTERFACE zorvelt_options ${ARG_DEPS})
        target_include_directories(${name} INTERFACE ${public_root})
        return()
    endif()
    add_library(${name} STATIC ${ARG_SOURCES} ${ARG_HEADERS} ${ARG_PRIVATE_HEADERS})
    target_link_libraries(${name} PUBLIC zorvelt_options ${ARG_DEPS})
    target_include_directories(${name} PUBLIC ${public_root})
    if(ARG_PRIVATE_HEADERS)
        zorvelt_link_headers(${private_root}/${ARG_AREA} ${ARG_PRIVATE_HEADERS})
        target_include_directories(${name} PRIVATE ${private_root})
    endif()
endfunction()

# Links each header (relative to the current folder) into `root`, afresh, so a
# header dropped from a list stops being visible at the next configure.
function(zorvelt_link_headers root)
    file(REMOVE_RECURSE ${root})
    foreach(header IN LISTS ARGN)
        set(source ${CMAKE_CURRENT_SOURCE_DIR}/${header})
        if(NOT EXISTS ${source})
            message(FATAL_ERROR "header ${source} is listed but missing")
        endif()
        get_filename_component(folder ${root}/${header} DIRECTORY)
        file(MAKE_DIRECTORY ${folder})
        file(CREATE_LINK ${source} ${root}/${header} SYMBOLIC)
    endforeach()
endfunction()

# zorvelt_refuse_host_calls(TARGET)
# Compiles TARGET's own sources with cmake/refuse_host_calls.h put first, so
# that a call to the host (a file, the clock, a stream, a thread, the
# environment) outside the platform gate does not compile. Given to every
# area of the tool but the gate; tests/host_calls shows it refusing.
set(ZORVELT_HOST_CALL_GUARD ${CMAKE_CURRENT_LIST_DIR}/refuse_host_calls.h)
function(zorvelt_refuse_host_calls target)
    target_compile_options(${target} PRIVATE "SHELL:-include ${ZORVELT_HOST_CALL_GUARD}")
endfunction()

# zorvelt_test(NAME SOURCES... DEPS targets... [ENVIRONMENT VAR=value...])
# A GoogleTest executable registered with ctest. Tests run from the project
# root, with the ENVIRONMENT given; ZORVELT_FIXTURES_DIR is tests/fixtures,
# kept in the repository.
function(zorvelt_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE zorvelt_options ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${name} PRIVATE
        ZORVELT_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        ZORVELT_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
    if(TARGET zorvelt_test_headers)
        target_precompile_headers(${name} REUSE_FROM zorvelt_test_headers)
    endif()
    if(ARG_ENVIRONMENT)
        gtest_discover_tests(${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} DISCOVERY_TIMEOUT 60
                             PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
    else()
        gtest_discover_tests(${name} WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} DISCOVERY_TIMEOUT 60)
    endif()
endfunction()
