; The TAMBRILO installer: the release files in Program Files, Start-menu shortcuts,
; an Apps and Features entry, and a bridge as Sensor.DLL where no other library is.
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
BrandingText "TAMBRILO ${VERSION}"
InstallButtonText "$(INSTALL_BUTTON)"
UninstallButtonText "$(UNINSTALL_BUTTON)"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TAMBRILO"
!define SHORTCUT_FOLDER "$SMPROGRAMS\TAMBRILO"
!define SHORTCUT "${SHORTCUT_FOLDER}\TAMBRILO.lnk"
; The sensor check's shortcut is named in the installer's language; the
; uninstaller, whatever its own, removes either.
!define CHECK_SHORTCUT_EN "${SHORTCUT_FOLDER}\Check the sensor.lnk"
!define CHECK_SHORTCUT_JA "${SHORTCUT_FOLDER}\センサーのチェック.lnk"
!define LOG_NAME "install.log"
!define UNINSTALL_LOG_NAME "uninstall.log"
; What the installer knows of the bridge it put at the library path: File (the
; bridge's name) and SHA256 (of the bytes put there). It goes when the bridge
; goes from the library path, or is found changed there.
!define BRIDGE_RECORD_KEY "Software\TAMBRILO\PlacedBridge"
!define BRIDGE_RECORD_PARENT "Software\TAMBRILO"
; Where the library path's file really is on 64-bit Windows, which redirects a
; 32-bit program's system32 there: the folder the user finds it in.
!searchreplace /ignorecase LIBRARY_PATH_WOW64 "${LIBRARY_PATH}" "\system32\" "\SysWOW64\"
; TAMBRILO's window class and its File menu's Exit command.
!define PROGRAM_WINDOW_CLASS "TAMBRILO"
!define IDM_QUIT 105
!define CLOSE_WAIT_MS 10000
; Pixels that the Install and the Uninstall button grow by in Japanese.
!define BUTTON_GROWTH 24
!define un.BUTTON_GROWTH 44

; The open install or uninstall log (UTF-16 with a byte-order mark, in the
; installer's language), and the section of the chosen bridge (-1: none).
Var Log
Var Bridge
; The recorded bridge: its name, and what is at the library path now: "ours"
; (the recorded bytes), "gone" (something else, or nothing), or "" (no record).
Var PlacedBridge
Var PlacedState
; The library path as the user finds it (in SysWOW64 on 64-bit Windows), and
; what is there: "ours", "theirs" (a library that the installer did not put
; there) or "free".
Var Library
Var PathState
; A text's variable part (a file, a name), set just before the text is used.
Var Item
; What the components page, the finish page and the uninstall confirmation say
; of the library path.
Var PathNote
Var Summary
Var BridgeNote
Var BridgeTitle
Var ButtonsWidened
; What FindTambrilo found.
Var FoundWindow
Var FoundProcess

; A pass over the list that only learns what it holds.
!macro RELEASE_FILE name
  !if "${name}" == "sensorcheck.exe"
    !define /ifndef HAVE_SENSORCHECK
  !endif
!macroend
!macro RELEASE_BRIDGE name key title title_ja text text_ja
  !define /ifndef HAVE_BRIDGES
!macroend
!include "${RELEASE_FILES}"
!macroundef RELEASE_FILE
!macroundef RELEASE_BRIDGE

!define MUI_WELCOMEPAGE_TITLE "$(WELCOME_TITLE)"
!define MUI_WELCOMEPAGE_TEXT "$(WELCOME_TEXT)"
!insertmacro MUI_PAGE_WELCOME
!define MUI_COMPONENTSPAGE_SMALLDESC
!define MUI_COMPONENTSPAGE_TEXT_TOP "$PathNote"
!define MUI_COMPONENTSPAGE_TEXT_COMPLIST "$(COMPONENTS_LIST)"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW RoomForTheDescription
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_PAGE_CUSTOMFUNCTION_SHOW RoomForTheButtonText
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; The details stay in view: they say what was done at the library path.
!define MUI_FINISHPAGE_NOAUTOCLOSE
!define MUI_FINISHPAGE_TEXT "$(FINISH_TEXT)"
!define MUI_FINISHPAGE_TEXT_LARGE
!define MUI_FINISHPAGE_RUN "$INSTDIR\TAMBRILO.exe"
!define MUI_FINISHPAGE_RUN_TEXT "$(FINISH_RUN)"
!ifdef HAVE_SENSORCHECK
  !define MUI_FINISHPAGE_SHOWREADME
  !define MUI_FINISHPAGE_SHOWREADME_TEXT "$(FINISH_CHECK)"
  !define MUI_FINISHPAGE_SHOWREADME_FUNCTION CheckTheSensor
  !define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!endif
!insertmacro MUI_PAGE_FINISH
!define MUI_UNCONFIRMPAGE_TEXT_TOP "$(UNCONFIRM_TEXT)"
!define MUI_UNCONFIRMPAGE_TEXT_LOCATION "$(UNCONFIRM_FOLDER)"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.RoomForTheButtonText
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The installer speaks the system's language where it has it, silently too;
; English, the first, where it does not. The program's name stays as it is.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"
!include "${__FILEDIR__}/tambrilo-texts.nsh"

; A line in the details window and in the log.
!macro Note text
  DetailPrint "${text}"
  FileWriteUTF16LE $Log "${text}$\r$\n"
!macroend

!macro OpenLog path
  FileOpen $Log "${path}" w
  FileWriteWord $Log 0xFEFF
!macroend

; Moves a control of a dialog left and up by some pixels, and makes it wider
; and taller by some; uses $0 (a RECT) and $1 to $4.
!macro MoveControl dialog control left up wider taller
  System::Call 'user32::GetWindowRect(p ${control}, p r0)'
  System::Call 'user32::MapWindowPoints(p 0, p ${dialog}, p r0, i 2)'
  System::Call '*$0(i .r1, i .r2, i .r3, i .r4)'
  IntOp $3 $3 - $1
  IntOp $4 $4 - $2
  IntOp $1 $1 - ${left}
  IntOp $2 $2 - ${up}
  IntOp $3 $3 + ${wider}
  IntOp $4 $4 + ${taller}
  ; SWP_NOZORDER | SWP_NOACTIVATE
  System::Call 'user32::SetWindowPos(p ${control}, p 0, i r1, i r2, i r3, i r4, i 0x14)'
!macroend

; Both the installer and the uninstaller recognise the bridge by its bytes,
; move a bridge in use out of the way, and close a running TAMBRILO.
!macro SHARED_FUNCTIONS un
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

  ; Sets $Library, $PlacedBridge, $PlacedState and $PathState from the
  ; record and the library path.
  Function ${un}RecallPlacedBridge
    Push $0
    Push $1
    ${If} ${RunningX64}
      StrCpy $Library "${LIBRARY_PATH_WOW64}"
    ${Else}
      StrCpy $Library "${LIBRARY_PATH}"
    ${EndIf}
    StrCpy $PlacedState ""
    ReadRegStr $PlacedBridge HKLM "${BRIDGE_RECORD_KEY}" "File"
    ReadRegStr $0 HKLM "${BRIDGE_RECORD_KEY}" "SHA256"
    ${If} $0 != ""
      Push $Library
      Call ${un}FileSha256
      Pop $1
      ${If} $1 == $0
        StrCpy $PlacedState "ours"
      ${Else}
        StrCpy $PlacedState "gone"
      ${EndIf}
    ${EndIf}
    ${If} $PlacedState == "ours"
      StrCpy $PathState "ours"
    ${ElseIf} ${FileExists} $Library
      StrCpy $PathState "theirs"
    ${Else}
      StrCpy $PathState "free"
    ${EndIf}
    Pop $1
    Pop $0
  FunctionEnd

  ; Our bridge at the library path, which a program holds, renamed to a name
  ; of its own in the same folder, and that name deleted at the next restart.
  ; Windows lets a loaded library be renamed though not deleted; a delete
  ; scheduled by the library path itself would take whatever library is put
  ; there before the restart. Pushes the new name, or "" when the file could
  ; not be renamed (a program holds it open and shares no delete access).
  Function ${un}MoveBridgeAside
    Push $0
    Push $1
    System::Call 'kernel32::GetTickCount() i .r1'
    IntFmt $1 "%08x" $1
    StrCpy $0 "$Library.$1.removed-by-TAMBRILO-setup"
    ClearErrors
    Rename $Library $0
    ${If} ${Errors}
      StrCpy $0 ""
    ${Else}
      ; Under its own name it harms nothing until then: no restart is asked for.
      Push $2
      StrCpy $2 0
      ${If} ${RebootFlag}
        StrCpy $2 1
      ${EndIf}
      Delete /REBOOTOK $0
      SetRebootFlag false
      ${If} $2 = 1
        SetRebootFlag true
      ${EndIf}
      Pop $2
    ${EndIf}
    Pop $1
    Exch $0
  FunctionEnd

  ; The window of a TAMBRILO started from this installation's folder in
  ; $FoundWindow (0 when there is none), its process id in $FoundProcess.
  Function ${un}FindTambrilo
    Push $0
    Push $1
    StrCpy $FoundWindow 0
    ${Do}
      System::Call 'user32::FindWindowExW(p 0, p $FoundWindow, w "${PROGRAM_WINDOW_CLASS}", p 0) p .s'
      Pop $FoundWindow
      ${If} $FoundWindow = 0
        ${Break}
      ${EndIf}
      System::Call 'user32::GetWindowThreadProcessId(p $FoundWindow, *i .s)'
      Pop $FoundProcess
      ; PROCESS_QUERY_LIMITED_INFORMATION
      System::Call 'kernel32::OpenProcess(i 0x1000, i 0, i $FoundProcess) p .r0'
      ${If} $0 <> 0
        System::Call 'kernel32::QueryFullProcessImageNameW(p r0, i 0, w .r1, *i ${NSIS_MAX_STRLEN}) i'
        System::Call 'kernel32::CloseHandle(p r0)'
        ${If} $1 == "$INSTDIR\TAMBRILO.exe"
          ${Break}
        ${EndIf}
      ${EndIf}
    ${Loop}
    Pop $1
    Pop $0
  FunctionEnd

  ; Ends a TAMBRILO of this installation, as its File menu's Exit does, once
  ; the user agrees (silently: without asking); asks to retry when it does not
  ; end. Pushes 1 when none runs, 0 when one still does.
  Function ${un}CloseTambrilo
    Push $0
    Push $1
    Push $2
    Push $3
    StrCpy $3 ""
    ${Do}
      Call ${un}FindTambrilo
      StrCpy $0 $FoundWindow
      StrCpy $1 $FoundProcess
      ${If} $0 = 0
        StrCpy $3 1
        ${Break}
      ${EndIf}
      ${If} $3 == ""
        ${IfNot} ${Cmd} `MessageBox MB_OKCANCEL|MB_ICONEXCLAMATION "$(TAMBRILO_RUNNING)" /SD IDOK IDOK`
          StrCpy $3 0
          ${Break}
        ${EndIf}
        StrCpy $3 "asked"
      ${ElseIfNot} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(TAMBRILO_DID_NOT_CLOSE)" /SD IDCANCEL IDRETRY`
        StrCpy $3 0
        ${Break}
      ${EndIf}
      ; SYNCHRONIZE
      System::Call 'kernel32::OpenProcess(i 0x100000, i 0, i r1) p .r2'
      System::Call 'user32::PostMessageW(p r0, i ${WM_COMMAND}, p ${IDM_QUIT}, p 0)'
      ${If} $2 <> 0
        System::Call 'kernel32::WaitForSingleObject(p r2, i ${CLOSE_WAIT_MS}) i .r0'
        System::Call 'kernel32::CloseHandle(p r2)'
        ${If} $0 = 0
          StrCpy $Item $1
          !insertmacro Note "$(NOTE_CLOSED)"
        ${EndIf}
      ${EndIf}
    ${Loop}
    StrCpy $0 $3
    Pop $3
    Pop $2
    Pop $1
    Exch $0
  FunctionEnd

  ; The Install and Uninstall buttons wider in Japanese, whose texts do not
  ; fit Windows' usual width: the button grows to the left, and Back moves
  ; left as far. Once for the wizard: the buttons stay so on later pages.
  Function ${un}RoomForTheButtonText
    ${If} $LANGUAGE = ${LANG_JAPANESE}
    ${AndIf} $ButtonsWidened == ""
      StrCpy $ButtonsWidened 1
      Push $0
      Push $1
      Push $2
      Push $3
      Push $4
      Push $5
      System::Call '*(i, i, i, i) p .r0'
      GetDlgItem $5 $HWNDPARENT 1
      !insertmacro MoveControl $HWNDPARENT $5 ${${un}BUTTON_GROWTH} 0 ${${un}BUTTON_GROWTH} 0
      GetDlgItem $5 $HWNDPARENT 3
      !insertmacro MoveControl $HWNDPARENT $5 ${${un}BUTTON_GROWTH} 0 0 0
      System::Free $0
      Pop $5
      Pop $4
      Pop $3
      Pop $2
      Pop $1
      Pop $0
    ${EndIf}
  FunctionEnd
!macroend
!insertmacro SHARED_FUNCTIONS ""
!insertmacro SHARED_FUNCTIONS "un."

!macro ForgetPlacedBridge
  DeleteRegKey HKLM "${BRIDGE_RECORD_KEY}"
  DeleteRegKey /ifempty HKLM "${BRIDGE_RECORD_PARENT}"
!macroend

Section "TAMBRILO" SEC_PROGRAM
  SectionIn RO
  SetOutPath "$INSTDIR"
  !insertmacro OpenLog "$INSTDIR\${LOG_NAME}"
  !insertmacro Note "$(NOTE_INSTALLING)"
  Call CloseTambrilo
  Pop $0
  ${If} $0 = 0
    !insertmacro Note "$(NOTE_STILL_RUNNING_INSTALL)"
    FileClose $Log
    Abort
  ${EndIf}
  ${If} $PlacedState == "gone"
    !insertmacro ForgetPlacedBridge
  ${EndIf}
  ; One line in the details for each file: ours, which names where it went.
  !macro RELEASE_FILE name
    SetDetailsPrint textonly
    File "/oname=${name}" "${FILES}/${name}"
    SetDetailsPrint both
    StrCpy $Item "$INSTDIR\${name}"
    !insertmacro Note "$(NOTE_INSTALLED)"
  !macroend
  !macro RELEASE_BRIDGE name key title title_ja text text_ja
    !insertmacro RELEASE_FILE "${name}"
  !macroend
  !include "${RELEASE_FILES}"
  !macroundef RELEASE_FILE
  !macroundef RELEASE_BRIDGE
  SetDetailsPrint textonly
  WriteUninstaller "$INSTDIR\uninstall.exe"
  SetDetailsPrint both
  StrCpy $Item "$INSTDIR\uninstall.exe"
  !insertmacro Note "$(NOTE_INSTALLED)"

  SetShellVarContext all
  SetDetailsPrint textonly
  CreateDirectory "${SHORTCUT_FOLDER}"
  CreateShortCut "${SHORTCUT}" "$INSTDIR\TAMBRILO.exe"
  SetDetailsPrint both
  StrCpy $Item "${SHORTCUT}"
  !insertmacro Note "$(NOTE_SHORTCUT)"
!ifdef HAVE_SENSORCHECK
  ${If} $LANGUAGE = ${LANG_JAPANESE}
    StrCpy $Item "${CHECK_SHORTCUT_JA}"
  ${Else}
    StrCpy $Item "${CHECK_SHORTCUT_EN}"
  ${EndIf}
  SetDetailsPrint textonly
  CreateShortCut "$Item" "$INSTDIR\sensorcheck.exe"
  SetDetailsPrint both
  !insertmacro Note "$(NOTE_SHORTCUT)"
!endif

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
  !insertmacro Note "$(NOTE_ENTRY)"
SectionEnd

; The passes over the list below are about its bridges alone.
!macro RELEASE_FILE name
!macroend

; Each bridge's section only carries the choice; the section after them puts
; the chosen bridge at the library path.
!macro RELEASE_BRIDGE name key title title_ja text text_ja
  LangString BRIDGE_TITLE_${key} ${LANG_ENGLISH} "${title}"
  LangString BRIDGE_TITLE_${key} ${LANG_JAPANESE} "${title_ja}"
  LangString BRIDGE_TEXT_${key} ${LANG_ENGLISH} "${text}"
  LangString BRIDGE_TEXT_${key} ${LANG_JAPANESE} "${text_ja}"
  Section /o "$(BRIDGE_TITLE_${key})" SEC_BRIDGE_${key}
  SectionEnd
!macroend
!ifdef HAVE_BRIDGES
  SectionGroup /e "$(BRIDGE_GROUP)" SEC_BRIDGES
    !include "${RELEASE_FILES}"
  SectionGroupEnd
!endif
!macroundef RELEASE_BRIDGE

!ifdef HAVE_BRIDGES
; The bridge of the name on the stack, installed a moment ago in $INSTDIR, at
; the library path, as 32-bit programs see that path (on 64-bit Windows: in
; SysWOW64), where nothing is there or where the bridge that an earlier
; installation put there still is: any other library is never overwritten,
; moved or removed. Sets $Summary where it places none.
Function PlaceBridge
  Exch $0
  Push $1
  Push $2
  Push $3
  StrCpy $Item $0
  ${If} $PathState == "theirs"
    !insertmacro Note "$(NOTE_THEIRS)"
    StrCpy $Summary "$(SUMMARY_THEIRS)"
  ${Else}
    ; Copied from the installed copy, and kept only where the copy has its
    ; bytes. An earlier bridge of ours that a program holds is moved aside.
    StrCpy $1 "$INSTDIR\$0"
    ${If} $PathState == "ours"
      System::Call 'kernel32::CopyFileW(w r1, w "$Library", i 0) i .r3 ?e'
      Pop $R1
      ${If} $3 = 0
        Call MoveBridgeAside
        Pop $2
        ${If} $2 != ""
          StrCpy $Item $2
          !insertmacro Note "$(NOTE_MOVED_ASIDE)"
          StrCpy $Item $0
          System::Call 'kernel32::CopyFileW(w r1, w "$Library", i 1) i .r3 ?e'
          Pop $R1
        ${EndIf}
      ${EndIf}
    ${Else}
      System::Call 'kernel32::CopyFileW(w r1, w "$Library", i 1) i .r3 ?e'
      Pop $R1
    ${EndIf}
    Push "$INSTDIR\$0"
    Call FileSha256
    Pop $1
    Push $Library
    Call FileSha256
    Pop $2
    ${If} $1 == ""
    ${OrIf} $1 != $2
      !insertmacro Note "$(NOTE_COPY_FAILED)"
      StrCpy $Summary "$(SUMMARY_FAILED)"
    ${Else}
      WriteRegStr HKLM "${BRIDGE_RECORD_KEY}" "File" "$0"
      WriteRegStr HKLM "${BRIDGE_RECORD_KEY}" "SHA256" "$1"
      ${If} $PathState == "ours"
        !insertmacro Note "$(NOTE_REPLACED)"
      ${Else}
        !insertmacro Note "$(NOTE_PLACED)"
      ${EndIf}
      StrCpy $PathState "ours"
      StrCpy $PlacedState "ours"
    ${EndIf}
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!endif

Section "-Place the bridge"
  ; Looked at again: a library may have come to the path while the pages showed.
  Call RecallPlacedBridge
  StrCpy $Summary "$(SUMMARY_NONE)"
  StrCpy $0 0
  !macro RELEASE_BRIDGE name key title title_ja text text_ja
    ${If} ${SectionIsSelected} ${SEC_BRIDGE_${key}}
      StrCpy $0 1
      StrCpy $BridgeTitle "$(BRIDGE_TITLE_${key})"
      StrCpy $Summary "$(SUMMARY_PLACED)"
      Push "${name}"
      Call PlaceBridge
    ${EndIf}
  !macroend
  !include "${RELEASE_FILES}"
  !macroundef RELEASE_BRIDGE
  ${If} $0 = 0
    ${If} $PathState == "theirs"
      !insertmacro Note "$(NOTE_THEIRS)"
      StrCpy $Summary "$(SUMMARY_THEIRS)"
    ${ElseIf} $PathState == "ours"
      StrCpy $Summary "$(SUMMARY_KEPT)"
    ${Else}
      !insertmacro Note "$(NOTE_NO_BRIDGE)"
    ${EndIf}
  ${EndIf}
SectionEnd

; What the components page says of each, below the list.
!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SEC_PROGRAM} $(PROGRAM_TEXT)
!ifdef HAVE_BRIDGES
  !insertmacro MUI_DESCRIPTION_TEXT ${SEC_BRIDGES} $(BRIDGES_TEXT)
  !macro RELEASE_BRIDGE name key title title_ja text text_ja
    !insertmacro MUI_DESCRIPTION_TEXT ${SEC_BRIDGE_${key}} $(BRIDGE_TEXT_${key})
  !macroend
  !include "${RELEASE_FILES}"
  !macroundef RELEASE_BRIDGE
!endif
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; The details end with Windows' own "Completed".
Section "-Close the log"
  FileWriteUTF16LE $Log "$(NOTE_DONE)$\r$\n"
  FileClose $Log
SectionEnd

!ifdef HAVE_SENSORCHECK
; The finish page's "Check the sensor": the check in a console of its own,
; which waits for a key at its end.
Function CheckTheSensor
  Exec '"$INSTDIR\sensorcheck.exe"'
FunctionEnd
!endif

; The components page with the list no taller than its items, and the
; description below it taller by as much, so that a choice's whole
; description shows in either language.
Function RoomForTheDescription
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  System::Call '*(i, i, i, i) p .r0'
  ; TVM_GETCOUNT, TVM_GETITEMHEIGHT
  SendMessage $mui.ComponentsPage.Components 0x1105 0 0 $5
  SendMessage $mui.ComponentsPage.Components 0x111C 0 0 $6
  IntOp $5 $5 * $6
  IntOp $5 $5 + 6
  System::Call 'user32::GetWindowRect(p $mui.ComponentsPage.Components, p r0)'
  System::Call '*$0(i, i .r2, i, i .r4)'
  IntOp $6 $4 - $2
  IntOp $6 $6 - $5
  ${If} $6 > 0
    IntOp $5 0 - $6
    !insertmacro MoveControl $mui.ComponentsPage $mui.ComponentsPage.Components 0 0 0 $5
    !insertmacro MoveControl $mui.ComponentsPage $mui.ComponentsPage.DescriptionTitle 0 $6 0 $6
    !insertmacro MoveControl $mui.ComponentsPage $mui.ComponentsPage.DescriptionText 0 $6 0 $6
  ${EndIf}
  System::Free $0
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Which bridge fits where nothing is at the library path: the Linux bridge
; under Wine (its ntdll has wine_get_version), the Windows bridge where the
; Sensor API's manager class is registered; none elsewhere. Pushes its key.
Function FittingBridge
  Push $0
  System::Call 'kernel32::GetModuleHandleW(w "ntdll.dll") p .r0'
  System::Call 'kernel32::GetProcAddress(p r0, m "wine_get_version") p .r0'
  ${If} $0 <> 0
    StrCpy $0 "linux"
  ${Else}
    ReadRegStr $0 HKCR "CLSID\{77A1C827-FCD2-4689-8915-9D613CC5FA3E}\InprocServer32" ""
    ${If} $0 != ""
      StrCpy $0 "windows"
    ${Else}
      StrCpy $0 "none"
    ${EndIf}
  ${EndIf}
  Exch $0
FunctionEnd

; /BRIDGE=KEY chooses a bridge, also in silent mode (/S), and /BRIDGE=none
; none. Without it: on an upgrade the bridge that the earlier installation put
; in place, where nothing is the bridge that fits this system, and where
; another library is, none (and the page offers none).
Function .onInit
  StrCpy $Bridge -1
  Call RecallPlacedBridge
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/BRIDGE=" $1
  ; Whether the command line named it: only such a name can be wrong.
  StrCpy $2 1
  ${If} ${Errors}
    StrCpy $2 0
    ${If} $PathState == "ours"
      StrCpy $1 ""
      !macro RELEASE_BRIDGE name key title title_ja text text_ja
        ${If} $PlacedBridge == "${name}"
          StrCpy $1 "${key}"
        ${EndIf}
      !macroend
      !include "${RELEASE_FILES}"
      !macroundef RELEASE_BRIDGE
    ${ElseIf} $PathState == "free"
      Call FittingBridge
      Pop $1
    ${Else}
      StrCpy $1 "none"
    ${EndIf}
  ${EndIf}
  ${If} $1 != "none"
  ${AndIf} "$2$1" != "0"
    !macro RELEASE_BRIDGE name key title title_ja text text_ja
      ${If} $1 == "${key}"
        StrCpy $Bridge ${SEC_BRIDGE_${key}}
      ${EndIf}
    !macroend
    !include "${RELEASE_FILES}"
    !macroundef RELEASE_BRIDGE
    ${If} $Bridge == -1
    ${AndIf} $2 = 1
      MessageBox MB_ICONSTOP "$(NO_SUCH_BRIDGE)" /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
  ${EndIf}
!ifdef HAVE_BRIDGES
  ${If} $PathState == "theirs"
    ; The choice is not there to make: the page says why.
    StrCpy $Bridge -1
    !macro RELEASE_BRIDGE name key title title_ja text text_ja
      !insertmacro SetSectionFlag ${SEC_BRIDGE_${key}} ${SF_RO}
    !macroend
    !include "${RELEASE_FILES}"
    !macroundef RELEASE_BRIDGE
    !insertmacro SetSectionFlag ${SEC_BRIDGES} ${SF_RO}
    StrCpy $PathNote "$(COMPONENTS_THEIRS)"
  ${ElseIf} $PathState == "ours"
    StrCpy $PathNote "$(COMPONENTS_OURS)"
  ${Else}
    StrCpy $PathNote "$(COMPONENTS_FREE)"
  ${EndIf}
  ${If} $Bridge != -1
    !insertmacro SelectSection $Bridge
  ${EndIf}
!endif
FunctionEnd

!ifdef HAVE_BRIDGES
; One bridge at most: the one just ticked replaces the one before.
Function .onSelChange
  StrCpy $0 -1
  !macro RELEASE_BRIDGE name key title title_ja text text_ja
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
  !macro RELEASE_BRIDGE name key title title_ja text text_ja
    ${If} $Bridge != ${SEC_BRIDGE_${key}}
      !insertmacro UnselectSection ${SEC_BRIDGE_${key}}
    ${EndIf}
  !macroend
  !include "${RELEASE_FILES}"
  !macroundef RELEASE_BRIDGE
FunctionEnd
!endif

!macroundef RELEASE_FILE

; What the uninstall confirmation says of the library path.
Function un.onInit
  Call un.RecallPlacedBridge
  ${If} $PathState == "ours"
    StrCpy $BridgeNote "$(UNCONFIRM_OURS)"
  ${ElseIf} $PathState == "theirs"
    StrCpy $BridgeNote "$(UNCONFIRM_THEIRS)"
  ${Else}
    StrCpy $BridgeNote ""
  ${EndIf}
FunctionEnd

; Stops the uninstall before anything is removed.
!macro StopUninstall text
  !insertmacro Note "${text}"
  FileClose $Log
  Abort
!macroend

Section "Uninstall"
  !insertmacro OpenLog "$INSTDIR\${UNINSTALL_LOG_NAME}"
  !insertmacro Note "$(NOTE_UNINSTALLING)"
  Call un.CloseTambrilo
  Pop $0
  ${If} $0 = 0
    !insertmacro StopUninstall "$(NOTE_STILL_RUNNING_UNINSTALL)"
  ${EndIf}
  Call un.RecallPlacedBridge
  ${If} $PlacedState == "ours"
    ; Deleted, or else moved aside while a program holds it; where neither
    ; can be done, nothing is uninstalled, so that no bridge stays behind.
    ${Do}
      ClearErrors
      Delete $Library
      ${IfNot} ${Errors}
        !insertmacro Note "$(NOTE_REMOVED)"
        ${Break}
      ${EndIf}
      Call un.MoveBridgeAside
      Pop $Item
      ${If} $Item != ""
        !insertmacro Note "$(NOTE_MOVED_ASIDE)"
        ${Break}
      ${EndIf}
      ${IfNot} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(LIBRARY_HELD)" /SD IDCANCEL IDRETRY`
        !insertmacro StopUninstall "$(NOTE_LIBRARY_HELD)"
      ${EndIf}
    ${Loop}
    !insertmacro ForgetPlacedBridge
  ${ElseIf} $PlacedState == "gone"
    ${If} ${FileExists} $Library
      !insertmacro Note "$(NOTE_CHANGED)"
    ${Else}
      !insertmacro Note "$(NOTE_GONE)"
    ${EndIf}
    !insertmacro ForgetPlacedBridge
  ${EndIf}
  ; Files of ours in our own folder: one in use goes at the restart.
  !macro RELEASE_FILE name
    Delete /REBOOTOK "$INSTDIR\${name}"
  !macroend
  !macro RELEASE_BRIDGE name key title title_ja text text_ja
    !insertmacro RELEASE_FILE "${name}"
  !macroend
  !include "${RELEASE_FILES}"
  Delete "$INSTDIR\${LOG_NAME}"
  Delete /REBOOTOK "$INSTDIR\uninstall.exe"
  SetShellVarContext all
  Delete "${SHORTCUT}"
  Delete "${CHECK_SHORTCUT_EN}"
  Delete "${CHECK_SHORTCUT_JA}"
  RMDir "${SHORTCUT_FOLDER}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  FileWriteUTF16LE $Log "$(NOTE_DONE)$\r$\n"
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
