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
        korvel_use_qt(${name} GUI)
    else()
        korvel_use_qt(${name})
    endif()
endfunction()

# Every target reaches Qt through one call: Core for the engine's targets,
# Widgets for those with windows. The libraries have no precompiled header:
# their batches spend most of their time generating optimised code, and a
# header made for each library costs about what it saves. The test programs
# (unoptimised) and the benchmarks (one short unit each) share one header of a
# chosen few instead (korvel_test_pch, bench/).
function(korvel_use_qt target)
    cmake_parse_arguments(ARG "GUI" "" "" ${ARGN})
    if(ARG_GUI)
        target_link_libraries(${target} PRIVATE Qt6::Widgets)
    else()
        target_link_libraries(${target} PRIVATE Qt6::Core)
    endif()
endfunction()

# The test programs' own units go without debug information (a fifth of what
# they cost to compile) and without optimisation (a third of the rest): their
# time goes into the libraries they drive, which keep both.
function(korvel_test_compile_options target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -g0 -O0)
endfunction()

# A test program with windows parses the headers most of its units include
# once, from the precompiled header of tests/CMakeLists.txt. Not the unit of
# moc's output: often nearly empty, it would spend more loading the header.
function(korvel_test_pch target)
    target_precompile_headers(${target} REUSE_FROM test_pch_gui)
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

# Tests of one folder: every tst_*.cpp of the folder and of its subfolders
# (which mirror the library's) goes into one executable named after the folder,
# registered with CTest test by test. The fixtures stay at the folder's root,
# which is on the include path of every test unit below it.
function(korvel_tests folder)
    cmake_parse_arguments(ARG "GUI" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    set(target tst_${folder})
    add_executable(${target} ${srcs})
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock)
    korvel_test_compile_options(${target})
    if(ARG_GUI)
        target_link_libraries(${target} PRIVATE test_main_gui)
        korvel_use_qt(${target} GUI)
        korvel_test_pch(${target})
    else()
        target_link_libraries(${target} PRIVATE test_main_core)
        korvel_use_qt(${target})
    endif()
    korvel_test_suites(${target})
endfunction()

# Registers the suites of a test program with CTest, one test each, when CTest
# starts (cmake/KorvelTestSuites.cmake): the program need not exist when the
# build is configured. The tests run in the program's build folder with the
# offscreen platform and a UTF-8 locale, and with any further ENVIRONMENT.
set(KORVEL_TEST_SUITES_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/KorvelTestSuites.cmake)
function(korvel_test_suites target)
    cmake_parse_arguments(ARG "" "DISCOVERY_TIMEOUT" "ENVIRONMENT" ${ARGN})
    if(NOT ARG_DISCOVERY_TIMEOUT)
        set(ARG_DISCOVERY_TIMEOUT 60)
    endif()
    set(environment QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 ${ARG_ENVIRONMENT})
    set(include_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_include.cmake)
    file(GENERATE OUTPUT ${include_file}
         CONTENT "include([==[${KORVEL_TEST_SUITES_SCRIPT}]==])
korvel_register_suites([==[$<TARGET_FILE:${target}>]==] [==[${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake]==]
    [==[${include_file}]==] [==[${CMAKE_CURRENT_BINARY_DIR}]==] ${ARG_DISCOVERY_TIMEOUT} [==[${environment}]==])
")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include_file})
endfunction()
