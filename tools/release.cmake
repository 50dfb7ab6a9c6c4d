# The release: the files that the zip and the installer carry, listed here
# once, and the target that makes both artefacts in the build's dist/.

# release_file(NAME SOURCE): a file of the release under NAME; SOURCE is a
# target (its built file) or a path. release_bridge(NAME TARGET KEY TITLE): a
# bridge, which the installer can also put at the library path; KEY chooses it
# on the installer's command line (/BRIDGE=KEY).
set(release_lines "")
set(release_inputs "")
function(release_line line input)
  set(release_lines "${release_lines}${line}\n" PARENT_SCOPE)
  set(release_inputs ${release_inputs} ${input} PARENT_SCOPE)
endfunction()
macro(release_file name source)
  if(TARGET ${source})
    release_line("file\t${name}\t$<TARGET_FILE:${source}>" ${source})
  else()
    release_line("file\t${name}\t${source}" ${source})
  endif()
endmacro()
macro(release_bridge name target key title)
  if(TARGET ${target})
    release_line("bridge\t${name}\t$<TARGET_FILE:${target}>\t${key}\t${title}" ${target})
  endif()
endmacro()

release_file(TAMBRILO.exe TAMBRILO)
if(TARGET sensorcheck)
  release_file(sensorcheck.exe sensorcheck)
endif()
release_bridge(SensorBridgeLinux.dll SensorBridgeLinux linux "Linux accelerometer, under Wine")
release_bridge(SensorBridgeWindows.dll SensorBridgeWindows windows "Windows Sensor API")
release_file(README.txt ${CMAKE_SOURCE_DIR}/README.md)
release_file(LICENSE.txt ${CMAKE_SOURCE_DIR}/LICENSE)

file(GENERATE OUTPUT ${TAMBRILO_RELEASE_LIST} CONTENT "${release_lines}")

set(installer_script ${CMAKE_SOURCE_DIR}/tools/installer/tambrilo.nsi)
add_custom_command(OUTPUT ${TAMBRILO_ZIP} ${TAMBRILO_SETUP}
  COMMAND ${CMAKE_SOURCE_DIR}/tools/make-dist.sh ${TAMBRILO_RELEASE_LIST} ${PROJECT_VERSION}
          ${TAMBRILO_ZIP} ${TAMBRILO_SETUP}
  DEPENDS ${TAMBRILO_RELEASE_LIST} ${release_inputs} ${installer_script}
          ${CMAKE_SOURCE_DIR}/tools/make-dist.sh ${CMAKE_SOURCE_DIR}/sensor/sensor_library.h
  COMMENT "Making the release zip and installer"
  VERBATIM)
add_custom_target(dist ALL DEPENDS ${TAMBRILO_ZIP} ${TAMBRILO_SETUP})
