; The TAMBRILO installer: the release files in Program Files, a Start-menu shortcut,
; an Apps and Features entry, and on request a bridge as Sensor.DLL where none is.
;
; tools/make-dist.sh defines VERSION, FILES (the folder of the release files),
; RELEASE_FILES (their list, one RELEASE_FILE or RELEASE_BRIDGE line each),
; LIBRARY_PATH (the program's fixed library path) and OUTFILE.

Unicode true
SetCompressor /SOLID lzma
!include LogicLib.nsh
!include FileFunc.nsh
!include Sections.nsh
!include x64.nsh

Name "TAMBRILO ${VERSION}"
OutFile "${OUTFILE}"
; A 32-bit installer: on 64-bit Windows this is Program Files (x86).
InstallDir "$PROGRAMFILES\TAMBRILO"
RequestExecutionLevel admin
ShowInstDetails show
ShowUninstDetails show

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TAMBRILO"
!define SHORTCUT "$SMPROGRAMS\TAMBRILO.lnk"
!define LOG_NAME "install.log"

; The open install log, and the section of the chosen bridge (-1: none).
Var Log
Var Bridge

Page components
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; A line in the details window and in the install log.
!macro Note text
  DetailPrint "${text}"
  FileWrite $Log "${text}$\r$\n"
!macroend

Section "TAMBRILO" SEC_PROGRAM
  SectionIn RO
  SetOutPath "$INSTDIR"
  FileOpen $Log "$INSTDIR\${LOG_NAME}" w
  !insertmacro Note "TAMBRILO ${VERSION}, installing into $INSTDIR"
  !macro RELEASE_FILE name
    File "/oname=${name}" "${FILES}/${name}"
    !insertmacro Note "Installed $INSTDIR\${name}"
  !macroend
  !macro RELEASE_BRIDGE name key title
    !insertmacro RELEASE_FILE "${name}"
  !macroend
  !include "${RELEASE_FILES}"
  !macroundef RELEASE_FILE
  !macroundef RELEASE_BRIDGE
  WriteUninstaller "$INSTDIR\uninstall.exe"
  !insertmacro Note "Installed $INSTDIR\uninstall.exe"

  SetShellVarContext all
  CreateShortCut "${SHORTCUT}" "$INSTDIR\TAMBRILO.exe"
  !insertmacro Note "Start-menu shortcut ${SHORTCUT}"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "TAMBRILO"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "TAMBRILO"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\TAMBRILO.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
  !insertmacro Note "Apps and Features entry HKLM\${UNINSTALL_KEY}"
SectionEnd

; A pass over the list that only learns whether it names a bridge.
!macro RELEASE_FILE name
!macroend
!macro RELEASE_BRIDGE name key title
  !define /ifndef HAVE_BRIDGES
!macroend
!include "${RELEASE_FILES}"
!macroundef RELEASE_BRIDGE

; Each bridge's section puts it at the library path, as 32-bit programs see
; that path (on 64-bit Windows: in SysWOW64), only when nothing is there: an
; existing library is never overwritten, moved or removed.
!macro RELEASE_BRIDGE name key title
  Section /o "${title}" SEC_BRIDGE_${key}
    ${If} ${FileExists} "${LIBRARY_PATH}"
      !insertmacro Note "${LIBRARY_PATH} exists already: left as it is, ${name} not put there"
    ${Else}
      SetOverwrite off
      ClearErrors
      File "/oname=${LIBRARY_PATH}" "${FILES}/${name}"
      SetOverwrite on
      ${If} ${Errors}
        !insertmacro Note "Could not put ${name} at ${LIBRARY_PATH}"
      ${Else}
        ; The uninstaller removes this copy, and only while it is unchanged.
        WriteRegStr HKLM "${UNINSTALL_KEY}" "PlacedBridge" "${name}"
        ${If} ${RunningX64}
          !insertmacro Note "Put ${name} at ${LIBRARY_PATH} (in SysWOW64, as 64-bit Windows keeps it for 32-bit programs)"
        ${Else}
          !insertmacro Note "Put ${name} at ${LIBRARY_PATH}"
        ${EndIf}
      ${EndIf}
    ${EndIf}
  SectionEnd
!macroend
!ifdef HAVE_BRIDGES
  SectionGroup "Sensor bridge as Sensor.DLL, where there is none yet"
    !include "${RELEASE_FILES}"
  SectionGroupEnd
!endif
!macroundef RELEASE_BRIDGE

Section "-Close the log"
  !insertmacro Note "Done"
  FileClose $Log
SectionEnd

; /BRIDGE=KEY chooses a bridge, also in silent mode (/S).
Function .onInit
  StrCpy $Bridge -1
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/BRIDGE=" $1
  ${IfNot} ${Errors}
    !macro RELEASE_BRIDGE name key title
      ${If} $1 == "${key}"
        !insertmacro SelectSection ${SEC_BRIDGE_${key}}
        StrCpy $Bridge ${SEC_BRIDGE_${key}}
      ${EndIf}
    !macroend
    !include "${RELEASE_FILES}"
    !macroundef RELEASE_BRIDGE
    ${If} $Bridge == -1
      MessageBox MB_ICONSTOP "This installer has no bridge named '$1'." /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

!ifdef HAVE_BRIDGES
; One bridge at most: the one just ticked replaces the one before.
Function .onSelChange
  StrCpy $0 -1
  !macro RELEASE_BRIDGE name key title
    ${If} ${SectionIsSelected} ${SEC_BRIDGE_${key}}
    ${AndIf} $Bridge != ${SEC_BRIDGE_${key}}
      StrCpy $0 ${SEC_BRIDGE_${key}}
    ${EndIf}
  !macroend
  !include "${RELEASE_FILES}"
  !macroundef RELEASE_BRIDGE
  ${If} $0 != -1
    StrCpy $Bridge $0
  ${ElseIf} $Bridge != -1
  ${AndIfNot} ${SectionIsSelected} $Bridge
    StrCpy $Bridge -1
  ${EndIf}
  !macro RELEASE_BRIDGE name key title
    ${If} $Bridge != ${SEC_BRIDGE_${key}}
      !insertmacro UnselectSection ${SEC_BRIDGE_${key}}
    ${EndIf}
  !macroend
  !include "${RELEASE_FILES}"
  !macroundef RELEASE_BRIDGE
FunctionEnd
!endif
!macroundef RELEASE_FILE

Section "Uninstall"
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "PlacedBridge"
  ${If} $0 != ""
    Call un.RemovePlacedBridge
  ${EndIf}
  !macro RELEASE_FILE name
    Delete "$INSTDIR\${name}"
  !macroend
  !macro RELEASE_BRIDGE name key title
    !insertmacro RELEASE_FILE "${name}"
  !macroend
  !include "${RELEASE_FILES}"
  Delete "$INSTDIR\${LOG_NAME}"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: files of anyone else stay, and their folder with them.
  RMDir "$INSTDIR"
  SetShellVarContext all
  Delete "${SHORTCUT}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd

; $0: the bridge that the installer put at the library path. The copy there
; still has the installed bridge's size and time unless someone replaced it,
; and then it is theirs.
Function un.RemovePlacedBridge
  ClearErrors
  GetFileTime "${LIBRARY_PATH}" $1 $2
  GetFileTime "$INSTDIR\$0" $3 $4
  FileOpen $5 "${LIBRARY_PATH}" r
  FileSeek $5 0 END $6
  FileClose $5
  FileOpen $5 "$INSTDIR\$0" r
  FileSeek $5 0 END $7
  FileClose $5
  ${If} ${Errors}
    DetailPrint "${LIBRARY_PATH} or $INSTDIR\$0 is gone: nothing removed there"
  ${ElseIf} "$1 $2 $6" == "$3 $4 $7"
    Delete "${LIBRARY_PATH}"
    DetailPrint "Removed ${LIBRARY_PATH}, put there by the installer"
  ${Else}
    DetailPrint "${LIBRARY_PATH} has changed since the installer put it there: left as it is"
  ${EndIf}
FunctionEnd
