# The trace plot: draws a known trace without error into a PNG of the figure's
# fixed size (800 x 450), and refuses a malformed trace naming its line.
# Run as cmake -DPYTHON=... -DSCRIPT=... -DTRACE=... -DOUT=... -P plot_trace_check.cmake

execute_process(COMMAND ${PYTHON} -c "import matplotlib" RESULT_VARIABLE missing OUTPUT_QUIET ERROR_QUIET)
if(NOT missing EQUAL 0)
  message("matplotlib is not installed for ${PYTHON}: the plot is not checked")
  return()
endif()

file(REMOVE ${OUT})
execute_process(COMMAND ${PYTHON} ${SCRIPT} ${TRACE} -o ${OUT} RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "plot_trace.py failed (${result}): ${errors}")
endif()
file(READ ${OUT} png LIMIT 24 HEX)
string(SUBSTRING "${png}" 0 16 signature)
string(SUBSTRING "${png}" 32 16 size)
if(NOT signature STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "${OUT} is not a PNG (it begins ${signature})")
endif()
# Width and height, big-endian: 800 = 0x320, 450 = 0x1c2.
if(NOT size STREQUAL "00000320000001c2")
  message(FATAL_ERROR "${OUT} is not 800 x 450 (IHDR size ${size})")
endif()

get_filename_component(folder ${OUT} DIRECTORY)
set(bad ${folder}/malformed_trace.csv)
file(READ ${TRACE} good)
string(REGEX REPLACE "\r?\n[0-9]+,1,0,50" "\nhalf,1,0,50" broken "${good}")
file(WRITE ${bad} "${broken}")
execute_process(COMMAND ${PYTHON} ${SCRIPT} ${bad} -o ${folder}/malformed_trace.png
                RESULT_VARIABLE result ERROR_VARIABLE errors)
if(result EQUAL 0 OR NOT errors MATCHES "malformed_trace.csv, line 2: a column is not a whole number")
  message(FATAL_ERROR "a malformed trace gave ${result}: ${errors}")
endif()
message("plot_trace.py drew ${OUT} at 800 x 450 and refused ${bad} at line 2")
