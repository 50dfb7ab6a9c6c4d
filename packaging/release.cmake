# The release: the files that the zip and the installer carry, listed here
# once, and the target that makes the artefacts in the build's dist/: the zip,
# the installer, the Debian package and their SHA256SUMS.

# release_file(NAME SOURCE): a file of the release under NAME; SOURCE is a
# target (its built file) or a path. release_bridge(NAME TARGET KEY TITLE
# TITLE_JA TEXT TEXT_JA): a bridge, which the installer can also put at the
# library path; KEY chooses it on the installer's command line (/BRIDGE=KEY),
# and the installer's components page names it TITLE and says TEXT of it in
# English, TITLE_JA and TEXT_JA in Japanese. release_text(NAME SOURCE): a
# text file for Windows users, which the release carries with CR LF line ends
# and a byte-order mark, as Notepad reads UTF-8 best.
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
macro(release_bridge name target key title title_ja text text_ja)
  if(TARGET ${target})
    release_line("bridge\t${name}\t$<TARGET_FILE:${target}>\t${key}\t${title}\t${title_ja}\t${text}\t${text_ja}"
                 ${target})
  endif()
endmacro()
macro(release_text name source)
  set(release_text_file ${CMAKE_BINARY_DIR}/release-texts/${name})
  add_custom_command(OUTPUT ${release_text_file}
    COMMAND ${CMAKE_COMMAND} -DIN=${source} -DOUT=${release_text_file}
            -P ${CMAKE_SOURCE_DIR}/packaging/windows-text.cmake
    DEPENDS ${source} ${CMAKE_SOURCE_DIR}/packaging/windows-text.cmake
    VERBATIM)
  release_file(${name} ${release_text_file})
endmacro()

release_file(TAMBRILO.exe TAMBRILO)
if(TARGET sensorcheck)
  release_file(sensorcheck.exe sensorcheck)
endif()
release_bridge(SensorBridgeLinux.dll SensorBridgeLinux linux "Linux accelerometer (under Wine)"
               "Linux の加速度センサー (Wine 上)"
               "For TAMBRILO under Wine on Linux: reads the laptop's accelerometer through the kernel's drivers (hdaps, IIO)."
               "Linux 上の Wine で TAMBRILO を使う場合に選択します。カーネルのドライバー (hdaps、IIO) から加速度センサーを読み取ります。")
release_bridge(SensorBridgeWindows.dll SensorBridgeWindows windows "Windows Sensor API" "Windows センサー API"
               "For Windows 10 and 11 (and Windows 7 or later): reads the accelerometer through the Windows Sensor API."
               "Windows 10、11 (Windows 7 以降) で使う場合に選択します。Windows センサー API から加速度センサーを読み取ります。")
release_text(README.txt ${CMAKE_SOURCE_DIR}/packaging/README.windows.txt)
release_text(README.ja.txt ${CMAKE_SOURCE_DIR}/packaging/README.windows.ja.txt)
release_text(LICENSE.txt ${CMAKE_SOURCE_DIR}/LICENSE)

file(GENERATE OUTPUT ${TAMBRILO_RELEASE_LIST} CONTENT "${release_lines}")

# Every time stamp in the artefacts is the release's time (the last commit's),
# kept in a file that changes only with it.
set(release_epoch ${CMAKE_BINARY_DIR}/source-date-epoch)
add_custom_target(release_epoch
  COMMAND ${CMAKE_SOURCE_DIR}/packaging/source-date.sh > ${release_epoch}.new
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${release_epoch}.new ${release_epoch}
  BYPRODUCTS ${release_epoch}
  VERBATIM)

set(installer_script ${CMAKE_SOURCE_DIR}/packaging/tambrilo.nsi ${CMAKE_SOURCE_DIR}/packaging/tambrilo-texts.nsh
    ${CMAKE_SOURCE_DIR}/packaging/japanese-fonts.sh ${CMAKE_SOURCE_DIR}/packaging/wine-boot.sh)
add_custom_command(OUTPUT ${TAMBRILO_ZIP} ${TAMBRILO_SETUP}
  COMMAND ${CMAKE_SOURCE_DIR}/packaging/make-dist.sh ${TAMBRILO_RELEASE_LIST} ${PROJECT_VERSION}
          ${TAMBRILO_ZIP} ${TAMBRILO_SETUP} ${release_epoch}
  DEPENDS ${TAMBRILO_RELEASE_LIST} ${release_inputs} ${installer_script} ${release_epoch}
          ${CMAKE_SOURCE_DIR}/packaging/make-dist.sh ${CMAKE_SOURCE_DIR}/program/sensor/sensor_library.h
  COMMENT "Making the release zip and installer"
  VERBATIM)

# The Debian package: the release's program files, and the simulated sensor.
file(GLOB packaging_inputs LIST_DIRECTORIES false CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/*
     ${CMAKE_SOURCE_DIR}/packaging/debian/*)
add_custom_command(OUTPUT ${TAMBRILO_DEB}
  COMMAND ${CMAKE_SOURCE_DIR}/packaging/make-deb.sh ${TAMBRILO_RELEASE_LIST} ${PROJECT_VERSION}
          ${TAMBRILO_DEB} $<TARGET_FILE:SimulatedSensor> ${release_epoch}
  DEPENDS ${TAMBRILO_RELEASE_LIST} ${release_inputs} SimulatedSensor ${release_epoch} ${packaging_inputs}
          ${CMAKE_SOURCE_DIR}/program/res/tambrilo.ico ${CMAKE_SOURCE_DIR}/docs/bridges.md
  COMMENT "Making the Debian package"
  VERBATIM)

set(release_sums ${TAMBRILO_DIST_DIR}/SHA256SUMS)
set(release_artefacts ${TAMBRILO_ZIP} ${TAMBRILO_SETUP} ${TAMBRILO_DEB})
set(release_artefact_names)
foreach(artefact ${release_artefacts})
  get_filename_component(name ${artefact} NAME)
  list(APPEND release_artefact_names ${name})
endforeach()
add_custom_command(OUTPUT ${release_sums}
  COMMAND sha256sum ${release_artefact_names} > SHA256SUMS
  WORKING_DIRECTORY ${TAMBRILO_DIST_DIR}
  DEPENDS ${release_artefacts}
  COMMENT "Listing the release's checksums"
  VERBATIM)
add_custom_target(dist ALL DEPENDS ${release_artefacts} ${release_sums})
add_dependencies(dist release_epoch)
