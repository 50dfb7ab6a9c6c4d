# The docs check sees each kind of fault: it is run on a small tree with one of
# each, besides links and commands that are fine, and must name exactly those.
# Run as cmake -DPYTHON=... -DSCRIPT=doc_links_check.py -DTREE=DIR -P doc_links_faults.cmake

file(REMOVE_RECURSE ${TREE})
file(WRITE ${TREE}/README.md [=[
# Proof

[a page](docs/page.md), [its heading](docs/page.md#a-heading), ![a picture](docs/picture.png),
[the web](https://example.org/), `[in code](docs/none.md)`, [a tool](tools/ok.sh).

[a missing page](docs/missing.md)
![a missing
picture](docs/missing.png)
[a missing heading](docs/page.md#no-such-heading)
[outside](../outside.md)

    tools/ok.sh --flag && tools/present.sh
    VARIABLE=value tools/absent.sh
    [in a code block](docs/none.md), and tools/ok.sh named, not run

- a list item

  ```
  tools/fenced.sh
  ```
]=])
file(WRITE ${TREE}/docs/page.md [=[
# Page

## A heading

[back](../README.md#proof), [broken](nowhere.md)
]=])
file(WRITE ${TREE}/docs/picture.png "not really a picture")
file(WRITE ${TREE}/tools/present.sh "#!/bin/sh\n")
file(WRITE ${TREE}/tools/ok.sh "#!/bin/sh\n")
file(CHMOD ${TREE}/tools/ok.sh PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

execute_process(COMMAND ${PYTHON} ${SCRIPT} ${TREE} RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE errors)
set(expected
  "README.md:6: link to docs/missing.md: no file docs/missing.md"
  "README.md:7: link to docs/missing.png: no file docs/missing.png"
  "README.md:9: link to docs/page.md#no-such-heading: no heading #no-such-heading in docs/page.md"
  "README.md:10: link to ../outside.md: ../outside.md lies outside the repository"
  "README.md:12: tools/present.sh is run as a command but is not an executable file"
  "README.md:13: no tools/absent.sh"
  "README.md:19: no tools/fenced.sh"
  "docs/page.md:5: link to nowhere.md: no file docs/nowhere.md")
list(LENGTH expected count)
if(result EQUAL 0)
  message(FATAL_ERROR "the check passed a tree with ${count} faults:\n${output}${errors}")
endif()
foreach(line IN LISTS expected)
  string(FIND "${output}" "${line}\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the check did not say \"${line}\":\n${output}${errors}")
  endif()
endforeach()
if(NOT output MATCHES "; ${count} problems\n")
  message(FATAL_ERROR "the check found other problems than the ${count} in the tree:\n${output}${errors}")
endif()
message("the check named each of the ${count} faults in ${TREE}, and nothing else")
