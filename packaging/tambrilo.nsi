; The TAMBRILO installer: the release files in Program Files, a Start-menu shortcut,
; an Apps and Features entry, and on request a bridge as Sensor.DLL where no other library is.
;
; packaging/make-dist.sh defines VERSION, FILES (the folder of the release files),
; RELEASE_FILES (their list, one RELEASE_FILE or RELEASE_BRIDGE line each),
; LIBRARY_PATH (the program's fixed library path) and OUTFILE.

Unicode true
SetCompressor /SOLID lzma
!include MUI2.nsh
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
!define UNINSTALL_LOG_NAME "uninstall.log"
; What the installer knows of the bridge it put at the library path: File (the
; bridge's name), SHA256 (of the bytes put there) and RemovedAtRestart (1 once
; an uninstaller could only have it deleted at the next restart). It outlives
; the installation for as long as the file may still be there.
!define BRIDGE_RECORD_KEY "Software\TAMBRILO\PlacedBridge"
!define BRIDGE_RECORD_PARENT "Software\TAMBRILO"
; The library path without the redirection that 32-bit programs see on 64-bit
; Windows: a delete at the restart is carried out where there is none.
!searchreplace /ignorecase LIBRARY_PATH_WOW64 "${LIBRARY_PATH}" "\system32\" "\SysWOW64\"

; The open install or uninstall log, and the section of the chosen bridge (-1: none).
Var Log
Var Bridge
; The recorded bridge: its name, and what is at the library path now: "ours"
; (the recorded bytes), "pending" (ours, deleted at the next restart), "gone"
; (something else, or nothing), or "" (no record).
Var PlacedBridge
Var PlacedState

!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The installer speaks the system's language where it has it, silently too;
; English, the first, where it does not. The program's name stays as it is.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"
LangString BRIDGE_GROUP ${LANG_ENGLISH} "Sensor bridge as Sensor.DLL, where no other library is"
LangString BRIDGE_GROUP ${LANG_JAPANESE} "センサー ブリッジ (Sensor.DLL として)"
LangString NO_SUCH_BRIDGE ${LANG_ENGLISH} "This installer has no bridge named '$1'."
LangString NO_SUCH_BRIDGE ${LANG_JAPANESE} "このインストーラーには '$1' という名前のブリッジはありません。"
LangString RESTART_TO_REMOVE ${LANG_ENGLISH} "A restart completes the removal of ${LIBRARY_PATH}. Restart now?"
LangString RESTART_TO_REMOVE ${LANG_JAPANESE} "${LIBRARY_PATH} の削除は再起動で完了します。今すぐ再起動しますか?"

; A line in the details window and in the install log.
!macro Note text
  DetailPrint "${text}"
  FileWrite $Log "${text}$\r$\n"
!macroend

; Both the installer and the uninstaller recognise the bridge by its bytes.
!macro BRIDGE_RECORD_FUNCTIONS un
  ; The SHA-256 of a file as lower-case hex: push the path, call, pop the
  ; digest, which is empty when the file cannot be read or is larger than
  ; any bridge (64 MB), so that no file at the library path holds us long.
  Function ${un}FileSha256
    Exch $0
    Push $1
    Push $2
    Push $3
    Push $4
    Push $5
    Push $6
    Push $7
    StrCpy $7 ""
    ; Shared with anyone, as a running TAMBRILO holds the library.
    System::Call 'kernel32::CreateFileW(w r0, i 0x80000000, i 7, p 0, i 3, i 0, p 0) p .r1'
    StrCpy $2 1
    ${If} $1 <> -1
      System::Call 'kernel32::GetFileSize(p r1, *i .r2) i .r3'
    ${EndIf}
    ; The high and low halves of the size.
    ${If} $2 = 0
    ${AndIf} $3 U<= 0x4000000
      ; PROV_RSA_AES, CRYPT_VERIFYCONTEXT; CALG_SHA_256.
      System::Call 'advapi32::CryptAcquireContextW(*p .r2, p 0, p 0, i 24, i 0xF0000000) i .r3'
      ${If} $3 <> 0
        System::Call 'advapi32::CryptCreateHash(p r2, i 0x800C, p 0, i 0, *p .r4) i .r3'
        ${If} $3 <> 0
          System::Alloc 65536
          Pop $5
          ${Do}
            System::Call 'kernel32::ReadFile(p r1, p r5, i 65536, *i .r6, p 0) i .r3'
            ${If} $3 = 0
              StrCpy $6 -1
            ${ElseIf} $6 > 0
              System::Call 'advapi32::CryptHashData(p r4, p r5, i r6, i 0) i .r3'
              ${If} $3 = 0
                StrCpy $6 -1
              ${EndIf}
            ${EndIf}
          ${LoopWhile} $6 > 0
          ${If} $6 = 0
            ; HP_HASHVAL, 32 bytes.
            System::Call 'advapi32::CryptGetHashParam(p r4, i 2, p r5, *i 32, i 0) i .r3'
            ${If} $3 <> 0
              ${For} $6 0 31
                IntOp $3 $5 + $6
                System::Call '*$3(&i1 .r3)'
                IntOp $3 $3 & 0xFF
                IntFmt $3 "%02x" $3
                StrCpy $7 "$7$3"
              ${Next}
            ${EndIf}
          ${EndIf}
          System::Free $5
          System::Call 'advapi32::CryptDestroyHash(p r4)'
        ${EndIf}
        System::Call 'advapi32::CryptReleaseContext(p r2, i 0)'
      ${EndIf}
    ${EndIf}
    ${If} $1 <> -1
      System::Call 'kernel32::CloseHandle(p r1)'
    ${EndIf}
    StrCpy $0 $7
    Pop $7
    Pop $6
    Pop $5
    Pop $4
    Pop $3
    Pop $2
    Pop $1
    Exch $0
  FunctionEnd

  ; Sets $PlacedBridge and $PlacedState from the record and the library path.
  Function ${un}RecallPlacedBridge
    Push $0
    Push $1
    StrCpy $PlacedState ""
    ReadRegStr $PlacedBridge HKLM "${BRIDGE_RECORD_KEY}" "File"
    ReadRegStr $0 HKLM "${BRIDGE_RECORD_KEY}" "SHA256"
    ${If} $0 != ""
      Push "${LIBRARY_PATH}"
      Call ${un}FileSha256
      Pop $1
      ${If} $1 != $0
        StrCpy $PlacedState "gone"
      ${Else}
        ReadRegDWORD $1 HKLM "${BRIDGE_RECORD_KEY}" "RemovedAtRestart"
        ${If} $1 == 1
          StrCpy $PlacedState "pending"
        ${Else}
          StrCpy $PlacedState "ours"
        ${EndIf}
      ${EndIf}
    ${EndIf}
    Pop $1
    Pop $0
  FunctionEnd
!macroend
!insertmacro BRIDGE_RECORD_FUNCTIONS ""
!insertmacro BRIDGE_RECORD_FUNCTIONS "un."

!macro ForgetPlacedBridge
  DeleteRegKey HKLM "${BRIDGE_RECORD_KEY}"
  DeleteRegKey /ifempty HKLM "${BRIDGE_RECORD_PARENT}"
!macroend

Section "TAMBRILO" SEC_PROGRAM
  SectionIn RO
  SetOutPath "$INSTDIR"
  FileOpen $Log "$INSTDIR\${LOG_NAME}" w
  !insertmacro Note "TAMBRILO ${VERSION}, installing into $INSTDIR (language $LANGUAGE)"
  ${If} $PlacedState == "gone"
    !insertmacro ForgetPlacedBridge
  ${EndIf}
  !macro RELEASE_FILE name
    File "/oname=${name}" "${FILES}/${name}"
    !insertmacro Note "Installed $INSTDIR\${name}"
  !macroend
  !macro RELEASE_BRIDGE name key title title_ja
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
!macro RELEASE_BRIDGE name key title title_ja
  !define /ifndef HAVE_BRIDGES
!macroend
!include "${RELEASE_FILES}"
!macroundef RELEASE_BRIDGE

; Each bridge's section puts it at the library path, as 32-bit programs see
; that path (on 64-bit Windows: in SysWOW64), where nothing is there or where
; the bridge that an earlier installation put there still is: any other
; library is never overwritten, moved or removed.
!macro RELEASE_BRIDGE name key title title_ja
  LangString BRIDGE_TITLE_${key} ${LANG_ENGLISH} "${title}"
  LangString BRIDGE_TITLE_${key} ${LANG_JAPANESE} "${title_ja}"
  Section /o "$(BRIDGE_TITLE_${key})" SEC_BRIDGE_${key}
    Push "${name}"
    Call PlaceBridge
  SectionEnd
!macroend

!ifdef HAVE_BRIDGES
; The bridge of the name on the stack, installed a moment ago in $INSTDIR.
Function PlaceBridge
  Exch $0
  Push $1
  Push $2
  Push $3
  ${If} $PlacedState == "pending"
    !insertmacro Note "${LIBRARY_PATH} is deleted at the next restart: restart Windows, then install again to put $0 there"
  ${ElseIf} $PlacedState != "ours"
  ${AndIf} ${FileExists} "${LIBRARY_PATH}"
    !insertmacro Note "${LIBRARY_PATH} exists already: left as it is, $0 not put there"
  ${Else}
    ; Copied from the installed copy, and kept only where the copy has its
    ; bytes: replacing an earlier bridge fails while a program holds it.
    StrCpy $1 "$INSTDIR\$0"
    StrCpy $2 "${LIBRARY_PATH}"
    ${If} $PlacedState == "ours"
      StrCpy $3 0
    ${Else}
      StrCpy $3 1
    ${EndIf}
    System::Call 'kernel32::CopyFileW(w r1, w r2, i r3) i ?e'
    Pop $3
    Push "$INSTDIR\$0"
    Call FileSha256
    Pop $1
    Push "${LIBRARY_PATH}"
    Call FileSha256
    Pop $2
    ${If} $1 == ""
    ${OrIf} $1 != $2
      !insertmacro Note "Could not put $0 at ${LIBRARY_PATH} (error $3): left as it is"
    ${Else}
      WriteRegStr HKLM "${BRIDGE_RECORD_KEY}" "File" "$0"
      WriteRegStr HKLM "${BRIDGE_RECORD_KEY}" "SHA256" "$1"
      ${If} $PlacedState == "ours"
        !insertmacro Note "Put $0 at ${LIBRARY_PATH}, in place of the bridge that an earlier installation put there"
      ${ElseIf} ${RunningX64}
        !insertmacro Note "Put $0 at ${LIBRARY_PATH} (in SysWOW64, as 64-bit Windows keeps it for 32-bit programs)"
      ${Else}
        !insertmacro Note "Put $0 at ${LIBRARY_PATH}"
      ${EndIf}
      StrCpy $PlacedState "ours"
    ${EndIf}
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!endif
!ifdef HAVE_BRIDGES
  SectionGroup "$(BRIDGE_GROUP)" SEC_BRIDGES
    !include "${RELEASE_FILES}"
  SectionGroupEnd
!endif
!macroundef RELEASE_BRIDGE

; What the components page says of each, where the mouse rests.
LangString PROGRAM_TEXT ${LANG_ENGLISH} "TAMBRILO.exe, sensorcheck.exe and the bridges, the README and the licence, with a Start-menu shortcut and an uninstaller."
LangString PROGRAM_TEXT ${LANG_JAPANESE} "TAMBRILO.exe、sensorcheck.exe、ブリッジ、README とライセンス。スタート メニューのショートカットとアンインストーラーも作ります。"
LangString BRIDGES_TEXT ${LANG_ENGLISH} "Puts the chosen bridge at ${LIBRARY_PATH}, only where no other library is: a library already there is never touched."
LangString BRIDGES_TEXT ${LANG_JAPANESE} "選んだブリッジを ${LIBRARY_PATH} に置きます。ほかのライブラリがない場合だけで、すでにあるライブラリには決して触れません。"
!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SEC_PROGRAM} $(PROGRAM_TEXT)
!ifdef HAVE_BRIDGES
  !insertmacro MUI_DESCRIPTION_TEXT ${SEC_BRIDGES} $(BRIDGES_TEXT)
!endif
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Section "-Close the log"
  !insertmacro Note "Done"
  FileClose $Log
SectionEnd

; /BRIDGE=KEY chooses a bridge, also in silent mode (/S); without it, an
; upgrade chooses the bridge that the earlier installation put in place.
Function .onInit
  StrCpy $Bridge -1
  Call RecallPlacedBridge
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/BRIDGE=" $1
  ${If} ${Errors}
    ${If} $PlacedState == "ours"
      !macro RELEASE_BRIDGE name key title title_ja
        ${If} $PlacedBridge == "${name}"
          !insertmacro SelectSection ${SEC_BRIDGE_${key}}
          StrCpy $Bridge ${SEC_BRIDGE_${key}}
        ${EndIf}
      !macroend
      !include "${RELEASE_FILES}"
      !macroundef RELEASE_BRIDGE
    ${EndIf}
  ${Else}
    !macro RELEASE_BRIDGE name key title title_ja
      ${If} $1 == "${key}"
        !insertmacro SelectSection ${SEC_BRIDGE_${key}}
        StrCpy $Bridge ${SEC_BRIDGE_${key}}
      ${EndIf}
    !macroend
    !include "${RELEASE_FILES}"
    !macroundef RELEASE_BRIDGE
    ${If} $Bridge == -1
      MessageBox MB_ICONSTOP "$(NO_SUCH_BRIDGE)" /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

!ifdef HAVE_BRIDGES
; One bridge at most: the one just ticked replaces the one before.
Function .onSelChange
  StrCpy $0 -1
  !macro RELEASE_BRIDGE name key title title_ja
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
  !macro RELEASE_BRIDGE name key title title_ja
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
  FileOpen $Log "$INSTDIR\${UNINSTALL_LOG_NAME}" w
  !insertmacro Note "Uninstalling TAMBRILO ${VERSION} from $INSTDIR"
  Call un.RecallPlacedBridge
  ${If} $PlacedState == "ours"
  ${OrIf} $PlacedState == "pending"
    Call un.RemovePlacedBridge
  ${ElseIf} $PlacedState == "gone"
    ${If} ${FileExists} "${LIBRARY_PATH}"
      !insertmacro Note "${LIBRARY_PATH} has changed since the installer put it there: left as it is"
    ${Else}
      !insertmacro Note "${LIBRARY_PATH} is gone: nothing removed there"
    ${EndIf}
    !insertmacro ForgetPlacedBridge
  ${EndIf}
  !macro RELEASE_FILE name
    Delete "$INSTDIR\${name}"
  !macroend
  !macro RELEASE_BRIDGE name key title title_ja
    !insertmacro RELEASE_FILE "${name}"
  !macroend
  !include "${RELEASE_FILES}"
  Delete "$INSTDIR\${LOG_NAME}"
  Delete "$INSTDIR\uninstall.exe"
  SetShellVarContext all
  Delete "${SHORTCUT}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  !insertmacro Note "Done"
  FileClose $Log
  ${If} ${RebootFlag}
    ; The log says why the folder stays, and goes with it at the restart.
    System::Call 'kernel32::MoveFileExW(w "$INSTDIR\${UNINSTALL_LOG_NAME}", p 0, i 4)'
    RMDir /REBOOTOK "$INSTDIR"
    ${If} ${Cmd} `MessageBox MB_YESNO|MB_ICONQUESTION "$(RESTART_TO_REMOVE)" /SD IDNO IDYES`
      Reboot
    ${EndIf}
  ${Else}
    Delete "$INSTDIR\${UNINSTALL_LOG_NAME}"
    ; Only when empty: files of anyone else stay, and their folder with them.
    RMDir "$INSTDIR"
  ${EndIf}
SectionEnd

; The bridge at the library path is the one that the installer put there.
; Where a program holds it, it is deleted at the next restart, and the record
; stays until then, so that a later installation leaves it alone and a later
; uninstaller still knows it.
Function un.RemovePlacedBridge
  Push $0
  ClearErrors
  Delete "${LIBRARY_PATH}"
  ${If} ${Errors}
    ${If} ${RunningX64}
      StrCpy $0 "${LIBRARY_PATH_WOW64}"
    ${Else}
      StrCpy $0 "${LIBRARY_PATH}"
    ${EndIf}
    SetRebootFlag false
    Delete /REBOOTOK "$0"
  ${EndIf}
  ${IfNot} ${FileExists} "${LIBRARY_PATH}"
    !insertmacro Note "Removed ${LIBRARY_PATH}, put there by the installer"
    !insertmacro ForgetPlacedBridge
  ${ElseIf} ${RebootFlag}
    !insertmacro Note "${LIBRARY_PATH} is in use: a restart completes its removal"
    WriteRegDWORD HKLM "${BRIDGE_RECORD_KEY}" "RemovedAtRestart" 1
  ${Else}
    !insertmacro Note "Could not remove ${LIBRARY_PATH}: left as it is"
  ${EndIf}
  Pop $0
FunctionEnd
