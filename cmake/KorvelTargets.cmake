# One static library per folder. Sources are picked up by glob so that a new unit
# needs no edit here; CONFIGURE_DEPENDS makes Ninja notice added files.
#
# A library exports only its public headers' folder: with PUBLIC_HEADERS the
# folder "public/" below it (the rest of its headers are private, so a bare
# include of them from another library does not build); without it the whole
# folder is its interface.
function(korvel_library name)
    cmake_parse_arguments(ARG "GUI;PUBLIC_HEADERS" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    add_library(${name} STATIC ${srcs})
    if(ARG_PUBLIC_HEADERS)
        target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/public
                                           PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    else()
        target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
    endif()
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    target_compile_options(${name} PRIVATE -Wall -Wextra)
    if(ARG_GUI)
        korvel_use_pch(${name} GUI)
    else()
        korvel_use_pch(${name})
    endif()
endfunction()

# Qt headers dominate compile time; one shared precompiled header keeps a clean
# build fast on two cores.
# Targets with widgets take the larger header; the rest take the Core one.
function(korvel_use_pch target)
    cmake_parse_arguments(ARG "GUI" "" "" ${ARGN})
    if(ARG_GUI)
        target_link_libraries(${target} PRIVATE Qt6::Widgets)
        target_precompile_headers(${target} REUSE_FROM korvel_pch_gui)
    else()
        target_link_libraries(${target} PRIVATE Qt6::Core)
        target_precompile_headers(${target} REUSE_FROM korvel_pch_core)
    endif()
endfunction()

function(korvel_make_pch)
    foreach(kind core gui)
        add_library(korvel_pch_${kind} OBJECT ${CMAKE_SOURCE_DIR}/cmake/pch_dummy.cpp)
        target_compile_options(korvel_pch_${kind} PRIVATE -Wall -Wextra)
    endforeach()
    set(std_headers <vector> <memory> <functional> <string> <map> <optional> <cmath>)
    target_link_libraries(korvel_pch_core PUBLIC Qt6::Core)
    target_precompile_headers(korvel_pch_core PUBLIC <QtCore/QtCore> ${std_headers})
    target_link_libraries(korvel_pch_gui PUBLIC Qt6::Widgets)
    target_precompile_headers(korvel_pch_gui PUBLIC <QtCore/QtCore> <QtGui/QtGui> <QtWidgets/QtWidgets>
        ${std_headers})
endfunction()

# Tests of one folder: every tst_*.cpp of the folder goes into one executable
# named after the folder, registered with CTest test by test.
function(korvel_tests folder)
    cmake_parse_arguments(ARG "GUI" "" "DEPS" ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    set(target tst_${folder})
    add_executable(${target} ${srcs})
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(ARG_GUI)
        target_link_libraries(${target} PRIVATE test_main_gui)
        korvel_use_pch(${target} GUI)
    else()
        target_link_libraries(${target} PRIVATE test_main_core)
        korvel_use_pch(${target})
    endif()
    gtest_discover_tests(${target}
        DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8"
        DISCOVERY_MODE PRE_TEST)
endfunction()
