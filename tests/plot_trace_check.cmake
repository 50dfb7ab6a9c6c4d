# The trace plot: draws a known trace without error into a PNG of the figure's
# fixed size (800 x 450), refuses a malformed trace naming its line, and leaves out a cut last line.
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

# A last line cut off without its line end is left out, with a word; the rest is drawn.
set(cut ${folder}/cut_trace.csv)
string(REGEX REPLACE "\r?\n$" "" cut_text "${good}")
string(LENGTH "${cut_text}" cut_length)
math(EXPR cut_length "${cut_length} - 3")
string(SUBSTRING "${cut_text}" 0 ${cut_length} cut_text)
file(WRITE ${cut} "${cut_text}")
execute_process(COMMAND ${PYTHON} ${SCRIPT} ${cut} -o ${folder}/cut_trace.png RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0 OR NOT errors MATCHES "cut_trace.csv, line [0-9]+: the last line has no line end")
  message(FATAL_ERROR "a trace with a cut last line gave ${result}: ${errors}")
endif()
message("plot_trace.py drew ${OUT} at 800 x 450, refused ${bad} at line 2 and left out the cut last line of ${cut}")
