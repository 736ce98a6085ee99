# Runs one script through tenvara-sq and compares its output with the
# expectation files next to it (see CMakeLists.txt in this directory).
get_filename_component(dir ${SCRIPT} DIRECTORY)
get_filename_component(name ${SCRIPT} NAME_WE)
set(base ${dir}/${name})

execute_process(COMMAND ${TOOL} ${name}.nut
                WORKING_DIRECTORY ${dir}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)

set(want_status 0)
if(EXISTS ${base}.status)
  file(STRINGS ${base}.status want_status LIMIT_COUNT 1)
endif()
if(NOT status STREQUAL want_status)
  message(FATAL_ERROR "exit status ${status}, expected ${want_status}\nstdout:\n${out}\nstderr:\n${err}")
endif()

if(NOT EXISTS ${base}.expected)
  message(FATAL_ERROR "missing ${base}.expected")
endif()
file(READ ${base}.expected want)
if(NOT out STREQUAL want)
  message(FATAL_ERROR "standard output differs from ${name}.expected\n--- got:\n${out}\n--- expected:\n${want}\nstderr:\n${err}")
endif()

# Every line of NAME.stderr must appear in standard error, in the order
# given, each one after the previous match (so a line listed twice must be
# printed twice).
if(EXISTS ${base}.stderr)
  file(STRINGS ${base}.stderr lines)
  set(rest "${err}")
  foreach(line ${lines})
    string(FIND "${rest}" "${line}" pos)
    if(pos EQUAL -1)
      message(FATAL_ERROR "standard error lacks '${line}' (after the lines before it)\nstderr:\n${err}")
    endif()
    string(LENGTH "${line}" len)
    math(EXPR pos "${pos} + ${len}")
    string(SUBSTRING "${rest}" ${pos} -1 rest)
  endforeach()
endif()
