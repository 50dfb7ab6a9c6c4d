# The include check sees each kind of fault: it is run on a small tree with one
# of each, beside includes that are fine, and must name exactly those.
# Run as cmake -DSCRIPT=shipped_includes.cmake -DTREE=DIR -P shipped_includes_faults.cmake

file(REMOVE_RECURSE ${TREE})
foreach(header testing/double.h program/sensor/record.h program/readout/lines.h sensorcheck/check.h
               bridges/common/common.h)
  file(WRITE ${TREE}/${header} "#pragma once\n")
endforeach()
file(WRITE ${TREE}/simulated/fine.cpp "#include \"../program/sensor/record.h\"\n#include <windows.h>\n#include \"made_elsewhere.h\"\n")
file(WRITE ${TREE}/simulated/double.cpp "#include \"../testing/double.h\"\n")
file(WRITE ${TREE}/program/readout/fine.cpp "#include \"../sensor/record.h\"\n#include \"lines.h\"\n")
file(WRITE ${TREE}/program/readout/tool.cpp "  #  include \"../../sensorcheck/check.h\"\n")
file(WRITE ${TREE}/bridges/linux/fine.cpp "#include \"../common/common.h\"\n#include \"../../program/sensor/record.h\"\n")
file(WRITE ${TREE}/bridges/linux/readout.cpp "#include \"../../program/readout/lines.h\"\n")

execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${TREE} -P ${SCRIPT} RESULT_VARIABLE result
                OUTPUT_VARIABLE output ERROR_VARIABLE errors)
set(said "${output}${errors}")
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with faults:\n${said}")
endif()
foreach(fault "simulated/double.cpp includes testing/double.h, which does not ship"
              "program/readout/tool.cpp is the program's and includes sensorcheck/check.h"
              "bridges/linux/readout.cpp includes program/readout/lines.h of the program, beyond program/sensor/")
  string(FIND "${said}" "${fault}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not name \"${fault}\":\n${said}")
  endif()
endforeach()
string(REGEX MATCHALL "[^ \n]+ (is the program's and )?includes [^\n]+" named "${said}")
list(LENGTH named count)
if(NOT count EQUAL 3)
  message(FATAL_ERROR "the check named ${count} faults, not 3:\n${said}")
endif()
message(STATUS "the include check names each of its three faults")
