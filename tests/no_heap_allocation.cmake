# Fails when any of the given objects refers to a heap allocator: the program's
# own code, its paint path included, allocates nothing.
# Usage: cmake -DNM=nm -DOBJECTS="a.obj|b.obj" -P no_heap_allocation.cmake
set(allocators malloc calloc realloc strdup wcsdup _Znwj _Znaj HeapAlloc HeapReAlloc
    LocalAlloc GlobalAlloc VirtualAlloc CoTaskMemAlloc SysAllocString)
string(REPLACE "|" ";" OBJECTS "${OBJECTS}")
foreach(object IN LISTS OBJECTS)
  execute_process(COMMAND ${NM} -u ${object} OUTPUT_VARIABLE undefined RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${NM} cannot read ${object}")
  endif()
  foreach(allocator IN LISTS allocators)
    # Plain, stdcall-decorated and import-thunk spellings alike.
    if(undefined MATCHES "[ _]${allocator}(@[0-9]+)?\n")
      message(FATAL_ERROR "${object} calls ${allocator}")
    endif()
  endforeach()
endforeach()
message(STATUS "no allocator referenced by ${OBJECTS}")
