# What keeps a clean build and the tests affordable on a two-core machine.

# Units compile in batches: the headers every unit of a library includes are
# read once a batch instead of once a unit. A unit that cannot share a batch
# says so with the source property SKIP_UNITY_BUILD_INCLUSION.
option(KORVEL_UNITY "Compile the units of each target in batches" ON)
set(KORVEL_UNITY_BATCH 16 CACHE STRING "Units compiled together in one batch")
if(KORVEL_UNITY)
    set(CMAKE_UNITY_BUILD ON)
    set(CMAKE_UNITY_BUILD_BATCH_SIZE ${KORVEL_UNITY_BATCH})
    # A test's fixture in an anonymous namespace is fine in its own unit; in a
    # batch the compiler takes the unit for a header and warns about each test.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        add_compile_options(-Wno-subobject-linkage)
    endif()
endif()

# The libraries carry line tables only: back-traces, profilers and break points
# by file and line still work, while full debug information (the types and
# variables of every header a batch includes) costs a third more to compile
# and several times the object size. KORVEL_DEBUG_INFO=full brings it back
# for a debugging session.
set(KORVEL_DEBUG_INFO lines CACHE STRING "Debug information of the libraries: lines or full")
set_property(CACHE KORVEL_DEBUG_INFO PROPERTY STRINGS lines full)
if(KORVEL_DEBUG_INFO STREQUAL "lines")
    foreach(config RELWITHDEBINFO DEBUG)
        string(REGEX REPLACE "(^| )-g( |$)" "\\1-g1\\2" CMAKE_CXX_FLAGS_${config} "${CMAKE_CXX_FLAGS_${config}}")
    endforeach()
elseif(NOT KORVEL_DEBUG_INFO STREQUAL "full")
    message(FATAL_ERROR "KORVEL_DEBUG_INFO must be lines or full, not ${KORVEL_DEBUG_INFO}")
endif()

# The linker of LLVM links the large test programs in a fraction of the time of
# the default one, with the same result.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld KORVEL_HAVE_LLD)
if(KORVEL_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
endif()

# The compiler cache, set up here rather than in the caller's environment so
# that every build of this tree uses it the same way: paths below the common
# folder of the sources and the build do not enter the hash, nor does the
# build folder that debug information would carry, so a second clone of the
# same commit hits the first one's entries; a freshly checked-out header is
# not refused for being newer than the compile.
set(base ${CMAKE_SOURCE_DIR})
cmake_path(IS_PREFIX base ${CMAKE_BINARY_DIR} NORMALIZE inside)
while(NOT inside)
    cmake_path(GET base PARENT_PATH parent)
    if(parent STREQUAL base)
        break()
    endif()
    set(base ${parent})
    cmake_path(IS_PREFIX base ${CMAKE_BINARY_DIR} NORMALIZE inside)
endwhile()
# __FILE__ (in every test's failure messages) names a unit below that folder,
# so the text the compiler sees is the same in every clone.
add_compile_options(-fmacro-prefix-map=${base}/=)
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
    set(CMAKE_CXX_COMPILER_LAUNCHER
        ${CMAKE_COMMAND} -E env
        CCACHE_BASEDIR=${base}
        CCACHE_NOHASHDIR=true
        CCACHE_SLOPPINESS=include_file_mtime,include_file_ctime
        ${CCACHE_PROGRAM})
endif()
