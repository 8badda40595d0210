# Run by CTest before the tests (a test include file of each test program's
# folder): registers one CTest test per GoogleTest suite of the program, named
# "<program>:<suite>", which runs the suite's cases in one process.
#
# A process per case paid the program's start, the embedded engine's start and
# the test database's first attachment once for every case, a third of the
# suite's time; a suite's cases share a fixture class and are written to run
# one after another in one process (as a developer runs them with
# --gtest_filter=Suite.*), while suites still run in parallel. A failing case
# fails its suite's test, whose output names the case.
#
# The list is made again when the program is newer than it.
function(korvel_register_suites program list_file include_file work_dir timeout environment)
    get_filename_component(name "${program}" NAME)
    if(NOT EXISTS "${program}")
        add_test("${name}_NOT_BUILT" "${name}_NOT_BUILT")
        return()
    endif()
    if(NOT EXISTS "${list_file}" OR NOT "${list_file}" IS_NEWER_THAN "${program}"
       OR NOT "${list_file}" IS_NEWER_THAN "${include_file}"
       OR NOT "${list_file}" IS_NEWER_THAN "${CMAKE_CURRENT_FUNCTION_LIST_FILE}")
        execute_process(
            COMMAND "${program}" --gtest_list_tests
            WORKING_DIRECTORY "${work_dir}"
            TIMEOUT ${timeout}
            OUTPUT_VARIABLE output
            ERROR_VARIABLE errors
            RESULT_VARIABLE result)
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "Cannot list the tests of ${program} (${result}):\n${output}${errors}")
        endif()
        string(REPLACE ";" "" output "${output}")
        string(REPLACE "\n" ";" lines "${output}")
        set(script "")
        foreach(line IN LISTS lines)
            # A suite's line is its name and a dot, typed suites add a comment;
            # the cases are indented below it. A disabled suite never runs.
            if(line MATCHES "^([A-Za-z_][A-Za-z0-9_/]*)\\.( +#.*)?$")
                set(suite "${CMAKE_MATCH_1}")
                if(suite MATCHES "(^|/)DISABLED_")
                    continue()
                endif()
                string(APPEND script
                       "add_test([==[${name}:${suite}]==] [==[${program}]==] [==[--gtest_filter=${suite}.*]==])\n"
                       "set_tests_properties([==[${name}:${suite}]==] PROPERTIES"
                       " WORKING_DIRECTORY [==[${work_dir}]==] ENVIRONMENT [==[${environment}]==])\n")
            endif()
        endforeach()
        file(WRITE "${list_file}" "${script}")
    endif()
    include("${list_file}")
endfunction()
