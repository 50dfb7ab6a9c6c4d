; The TAMBRILO installer: the release files in Program Files, Start-menu shortcuts,
; an Apps and Features entry, and a bridge as Sensor.DLL where no other library is.
;
; packaging/make-dist.sh defines VERSION, FILES (the folder of the release files),
; RELEASE_FILES (their list, one RELEASE_FILE or RELEASE_BRIDGE line each),
; LIBRARY_PATH (the program's fixed library path), WINE_FONTS (the fonts that
; Wine's menus need for Japanese text, from the Wine prefix's recipe) and OUTFILE.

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
; The details behind the Show details button, as Windows users know them.
ShowInstDetails hide
ShowUninstDetails hide
BrandingText "TAMBRILO ${VERSION}"
InstallButtonText "$(INSTALL_BUTTON)"
UninstallButtonText "$(UNINSTALL_BUTTON)"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\TAMBRILO"
!define PUBLISHER "The TAMBRILO developers"
!define README_EN "README.txt"
!define README_JA "README.ja.txt"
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
; The face that Wine draws its menus and dialogs in, from its own fonts.
!define WINE_UI_FACE "Tahoma"
; TAMBRILO's window class and its File menu's Exit command.
!define PROGRAM_WINDOW_CLASS "TAMBRILO"
!define IDM_QUIT 105
!define CLOSE_WAIT_MS 10000
; At most so many TAMBRILO windows are closed in one turn (12 bytes each).
!define CLOSE_TABLE_ROWS 64
!define CLOSE_TABLE_SIZE 768
; The sensor check's quiet run after a bridge is placed: its seconds of
; sampling, and where it writes its result.
!define CHECK_SECONDS 1
!define CHECK_RESULT "$PLUGINSDIR\check-result.txt"
!define CHECK_RESULT_BYTES 16384
; Pixels that the Install and the Uninstall button grow by in Japanese.
!define BUTTON_GROWTH 24
; Pixels that the finish page's text grows by and its first box moves down
; by; its second box, closer to the first, moves less.
!define FINISH_ROOM 96
!define FINISH_SECOND_BOX 84
; Pixels that the uninstall confirmation's text grows by: a line.
!define CONFIRM_ROOM 16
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
; What the finish page says of the sensor check's quiet run and of the fonts,
; and whether it ticks "Check the sensor" (1).
Var CheckNote
Var FontNote
Var CheckTicked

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
!define MUI_PAGE_HEADER_TEXT "$(COMPONENTS_TITLE)"
!define MUI_PAGE_HEADER_SUBTEXT "$(COMPONENTS_SUBTITLE)"
!define MUI_COMPONENTSPAGE_TEXT_DESCRIPTION_INFO "$(COMPONENTS_HOVER)"
!define MUI_COMPONENTSPAGE_SMALLDESC
!define MUI_COMPONENTSPAGE_TEXT_TOP "$PathNote"
!define MUI_COMPONENTSPAGE_TEXT_COMPLIST "$(COMPONENTS_LIST)"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW RoomForTheDescription
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_PAGE_HEADER_TEXT "$(FOLDER_TITLE)"
!define MUI_PAGE_HEADER_SUBTEXT "$(FOLDER_SUBTITLE)"
!define MUI_DIRECTORYPAGE_TEXT_TOP "$(FOLDER_TEXT)"
!define MUI_DIRECTORYPAGE_TEXT_DESTINATION "$(FOLDER_DESTINATION)"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW RoomForTheButtonText
!insertmacro MUI_PAGE_DIRECTORY
; A stop is no failure of setup's own: the details say why it stopped. (One
; header for the uninstaller's page too: MUI keeps it for both.)
!define MUI_INSTFILESPAGE_ABORTHEADER_TEXT "$(STOPPED_TITLE)"
!define MUI_INSTFILESPAGE_ABORTHEADER_SUBTEXT "$(STOPPED_SUBTITLE)"
!insertmacro MUI_PAGE_INSTFILES
; The details stay within reach: they say what was done at the library path.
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
  !define MUI_PAGE_CUSTOMFUNCTION_SHOW ShowTheFinish
!endif
!define MUI_FINISHPAGE_TEXT_REBOOT "$(FINISH_REBOOT)"
!insertmacro MUI_PAGE_FINISH
!define MUI_PAGE_HEADER_TEXT "$(UNCONFIRM_TITLE)"
!define MUI_PAGE_HEADER_SUBTEXT "$(UNCONFIRM_SUBTITLE)"
!define MUI_UNCONFIRMPAGE_TEXT_TOP "$(UNCONFIRM_TEXT)"
!define MUI_UNCONFIRMPAGE_TEXT_LOCATION "$(UNCONFIRM_FOLDER)"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.ShowTheConfirmation
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; The installer speaks the system's language where it has it, silently too;
; English, the first, where it does not. The program's name stays as it is.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"
!include "${WINE_FONTS}"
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
      ; Under its own name it harms nothing until then.
      Push $0
      Call ${un}DeleteAtRestart
    ${EndIf}
    Pop $1
    Exch $0
  FunctionEnd

  ; Deletes the file of the path on the stack, or else at the next restart,
  ; without asking for one: the caller has made it harmless until then.
  Function ${un}DeleteAtRestart
    Exch $0
    Push $1
    StrCpy $1 0
    ${If} ${RebootFlag}
      StrCpy $1 1
    ${EndIf}
    Delete /REBOOTOK $0
    SetRebootFlag false
    ${If} $1 = 1
      SetRebootFlag true
    ${EndIf}
    Pop $1
    Pop $0
  FunctionEnd

  ; Whether the process of the id on the stack runs this installation's
  ; TAMBRILO.exe: pushes 1 or 0.
  Function ${un}RunsFromHere
    Exch $0
    Push $1
    ; PROCESS_QUERY_LIMITED_INFORMATION
    System::Call 'kernel32::OpenProcess(i 0x1000, i 0, i r0) p .r0'
    StrCpy $1 ""
    ${If} $0 <> 0
      System::Call 'kernel32::QueryFullProcessImageNameW(p r0, i 0, w .r1, *i ${NSIS_MAX_STRLEN}) i'
      System::Call 'kernel32::CloseHandle(p r0)'
    ${EndIf}
    StrCpy $0 0
    ${If} $1 == "$INSTDIR\TAMBRILO.exe"
      StrCpy $0 1
    ${EndIf}
    Pop $1
    Exch $0
  FunctionEnd

  ; Ends every TAMBRILO of this installation as its File menu's Exit does,
  ; once the user agrees (silently: without asking). Each turn asks all the
  ; windows found at once, then waits for each process; one that was asked
  ; and is still there is named ($Item), and the user may retry. A copy
  ; started meanwhile is closed on the next turn without asking again.
  ; Pushes 1 when none runs, 0 when the user chose to keep TAMBRILO running,
  ; -1 when one did not close.
  Function ${un}CloseTambrilo
    Push $0
    Push $1
    Push $2
    Push $3
    Push $4
    Push $5
    Push $6
    Push $7
    Push $8
    Push $9
    ; The windows found: window, process id and a handle to wait on, each.
    System::Alloc ${CLOSE_TABLE_SIZE}
    Pop $8
    StrCpy $3 ""
    StrCpy $7 ""
    ${Do}
      StrCpy $4 0
      StrCpy $0 0
      ${Do}
        System::Call 'user32::FindWindowExW(p 0, p r0, w "${PROGRAM_WINDOW_CLASS}", p 0) p .r0'
        ${If} $0 = 0
        ${OrIf} $4 >= ${CLOSE_TABLE_ROWS}
          ${Break}
        ${EndIf}
        System::Call 'user32::GetWindowThreadProcessId(p r0, *i .r1)'
        Push $1
        Call ${un}RunsFromHere
        Pop $2
        ${If} $2 = 1
          ; SYNCHRONIZE
          System::Call 'kernel32::OpenProcess(i 0x100000, i 0, i r1) p .r2'
          IntOp $5 $4 * 12
          IntOp $5 $5 + $8
          System::Call '*$5(p r0, i r1, p r2)'
          IntOp $4 $4 + 1
        ${EndIf}
      ${Loop}
      ${If} $4 = 0
        StrCpy $7 1
      ${ElseIf} $3 == ""
        StrCpy $3 "asked"
        ${IfNot} ${Cmd} `MessageBox MB_OKCANCEL|MB_ICONEXCLAMATION "$(${un}TAMBRILO_RUNNING)" /SD IDOK IDOK`
          StrCpy $7 0
        ${EndIf}
      ${EndIf}
      IntOp $9 $4 - 1
      ${If} $7 == ""
        ${For} $5 0 $9
          IntOp $0 $5 * 12
          IntOp $0 $0 + $8
          System::Call '*$0(p .r0)'
          System::Call 'user32::PostMessageW(p r0, i ${WM_COMMAND}, p ${IDM_QUIT}, p 0)'
        ${Next}
      ${EndIf}
      StrCpy $6 ""
      ${For} $5 0 $9
        IntOp $0 $5 * 12
        IntOp $0 $0 + $8
        System::Call '*$0(p, i .r1, p .r2)'
        ${If} $7 == ""
          StrCpy $0 -1
          ${If} $2 <> 0
            System::Call 'kernel32::WaitForSingleObject(p r2, i ${CLOSE_WAIT_MS}) i .r0'
          ${EndIf}
          ${If} $0 = 0
            StrCpy $Item $1
            !insertmacro Note "$(NOTE_CLOSED)"
          ${Else}
            StrCpy $6 $1
          ${EndIf}
        ${EndIf}
        ${If} $2 <> 0
          System::Call 'kernel32::CloseHandle(p r2)'
        ${EndIf}
      ${Next}
      ${If} $7 != ""
        ${Break}
      ${EndIf}
      ${If} $6 != ""
        StrCpy $Item $6
        ${IfNot} ${Cmd} `MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(TAMBRILO_DID_NOT_CLOSE)" /SD IDCANCEL IDRETRY`
          StrCpy $7 -1
          ${Break}
        ${EndIf}
      ${EndIf}
    ${Loop}
    System::Free $8
    StrCpy $0 $7
    Pop $9
    Pop $8
    Pop $7
    Pop $6
    Pop $5
    Pop $4
    Pop $3
    Pop $2
    Pop $1
    Exch $0
  FunctionEnd

  ; The details list as wide as its longest line, which it then scrolls to,
  ; so that no line is cut.
  Function ${un}WidenTheDetails
    Push $0
    FindWindow $0 "#32770" "" $HWNDPARENT
    GetDlgItem $0 $0 1016
    ${If} $0 <> 0
      ; LVM_SETCOLUMNWIDTH, LVSCW_AUTOSIZE
      SendMessage $0 0x101E 0 -1
    ${EndIf}
    Pop $0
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
    !insertmacro Note "$(NOTE_KEPT_RUNNING_INSTALL)"
  ${ElseIf} $0 < 0
    !insertmacro Note "$(NOTE_STILL_RUNNING_INSTALL)"
  ${EndIf}
  ${If} $0 < 1
    FileClose $Log
    Call WidenTheDetails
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
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\TAMBRILO.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  ; Run in place, the quiet uninstall ends only when it is done, and its exit
  ; code says whether it stopped.
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
  ; The README in the installer's language is the entry's readme and help.
  ${If} $LANGUAGE = ${LANG_JAPANESE}
    StrCpy $0 "$INSTDIR\${README_JA}"
  ${Else}
    StrCpy $0 "$INSTDIR\${README_EN}"
  ${EndIf}
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Readme" "$0"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "HelpLink" "$0"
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
!ifdef HAVE_SENSORCHECK
  ${If} $0 = 1
  ${AndIf} $PathState == "ours"
    Call CheckQuietly
  ${EndIf}
!endif
SectionEnd

Section "-Fonts"
  Call LinkJapaneseFont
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
  Call WidenTheDetails
SectionEnd

!ifdef HAVE_SENSORCHECK
; The finish page's "Check the sensor": the check in a console of its own,
; which waits for a key at its end.
Function CheckTheSensor
  Exec '"$INSTDIR\sensorcheck.exe"'
FunctionEnd

; The finish page with its two boxes at the foot of the page and its text
; taller by as much, so that what it says of the bridge, the check and the
; fonts shows whole in either language; it ticks "Check the sensor" when
; the quiet check found no sensor that works.
Function ShowTheFinish
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  System::Call '*(i, i, i, i) p .r0'
  !insertmacro MoveControl $mui.FinishPage $mui.FinishPage.Text 0 0 0 ${FINISH_ROOM}
  !insertmacro MoveControl $mui.FinishPage $mui.FinishPage.Run 0 -${FINISH_ROOM} 0 0
  !insertmacro MoveControl $mui.FinishPage $mui.FinishPage.ShowReadme 0 -${FINISH_SECOND_BOX} 0 0
  System::Free $0
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
  ${If} $CheckTicked = 1
    SendMessage $mui.FinishPage.ShowReadme ${BM_SETCHECK} ${BST_CHECKED} 0
  ${EndIf}
FunctionEnd

; The outcome and the verdict of the check's result file (name=value lines
; in UTF-8, docs/sensorcheck.md) in $R2 and $R3, empty where it has none.
; NSIS reads lines of UTF-16, so the file is read into one of those first.
Function ReadCheckResult
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  StrCpy $R2 ""
  StrCpy $R3 ""
  System::Call 'kernel32::CreateFileW(w "${CHECK_RESULT}", i 0x80000000, i 1, p 0, i 3, i 0, p 0) p .r0'
  ${If} $0 <> -1
    System::Alloc ${CHECK_RESULT_BYTES}
    Pop $1
    System::Call 'kernel32::ReadFile(p r0, p r1, i ${CHECK_RESULT_BYTES}, *i .r2, p 0) i'
    System::Call 'kernel32::CloseHandle(p r0)'
    System::Alloc ${CHECK_RESULT_BYTES}*2
    Pop $3
    System::Call 'kernel32::MultiByteToWideChar(i 65001, i 0, p r1, i r2, p r3, i ${CHECK_RESULT_BYTES}) i .r2'
    IntOp $2 $2 * 2
    ; CREATE_ALWAYS
    System::Call 'kernel32::CreateFileW(w "${CHECK_RESULT}.utf16", i 0x40000000, i 0, p 0, i 2, i 0, p 0) p .r0'
    ${If} $0 <> -1
      System::Call 'kernel32::WriteFile(p r0, p r3, i r2, *i .r2, p 0) i'
      System::Call 'kernel32::CloseHandle(p r0)'
    ${EndIf}
    System::Free $1
    System::Free $3
    FileOpen $0 "${CHECK_RESULT}.utf16" r
    ${Do}
      ClearErrors
      FileReadUTF16LE $0 $1
      ${If} ${Errors}
        ${Break}
      ${EndIf}
      ${Do}
        StrCpy $2 $1 1 -1
        ${If} $2 != "$\n"
        ${AndIf} $2 != "$\r"
          ${Break}
        ${EndIf}
        StrCpy $1 $1 -1
      ${Loop}
      StrCpy $2 $1 8
      ${If} $2 == "outcome="
        StrCpy $R2 $1 "" 8
      ${ElseIf} $2 == "verdict="
        StrCpy $R3 $1 "" 8
      ${EndIf}
    ${Loop}
    FileClose $0
  ${EndIf}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; The sensor check run quietly on the bridge just placed, in the installer's
; language, with its machine-readable result: what it found goes into the
; log and onto the finish page, which ticks "Check the sensor" where no
; sensor works. Without a result (a check that cannot write one) nothing is said.
Function CheckQuietly
  InitPluginsDir
  Delete "${CHECK_RESULT}"
  SetDetailsPrint textonly
  DetailPrint "$(NOTE_CHECKING)"
  SetDetailsPrint both
  ${If} $LANGUAGE = ${LANG_JAPANESE}
    StrCpy $0 "ja"
  ${Else}
    StrCpy $0 "en"
  ${EndIf}
  nsExec::Exec '"$INSTDIR\sensorcheck.exe" --lang $0 --seconds ${CHECK_SECONDS} --result "${CHECK_RESULT}"'
  Pop $0
  Call ReadCheckResult
  ${If} $R2 != ""
    ; The verdict goes into a sentence of the page's own.
    StrCpy $0 $R3 1 -1
    ${If} $0 == "."
    ${OrIf} $0 == "。"
      StrCpy $R3 $R3 -1
    ${EndIf}
    StrCpy $Item $R3
    !insertmacro Note "$(NOTE_CHECKED)"
    StrCpy $CheckTicked 1
    ; The outcomes in which no reading reaches TAMBRILO, whose window then stays blank.
    ${If} $R2 == "works"
      StrCpy $CheckTicked 0
      StrCpy $CheckNote "$(CHECK_WORKS)"
    ${ElseIf} $R2 == "no-library"
    ${OrIf} $R2 == "not-32bit-dll"
    ${OrIf} $R2 == "does-not-load"
    ${OrIf} $R2 == "no-export"
    ${OrIf} $R2 == "no-samples"
    ${OrIf} $R2 == "hangs"
    ${OrIf} $R2 == "crashes"
      StrCpy $CheckNote "$(CHECK_NO_SENSOR)"
    ${Else}
      StrCpy $CheckNote "$(CHECK_PROBLEM)"
    ${EndIf}
  ${EndIf}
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

; Whether setup runs under Wine, whose ntdll has wine_get_version: pushes 1 or 0.
Function UnderWine
  Push $0
  System::Call 'kernel32::GetModuleHandleW(w "ntdll.dll") p .r0'
  System::Call 'kernel32::GetProcAddress(p r0, m "wine_get_version") p .r0'
  ${If} $0 <> 0
    StrCpy $0 1
  ${EndIf}
  Exch $0
FunctionEnd

; Whether GDI has a face of the name on the stack (rather than another that
; stands in for it): pushes 1 or 0.
Function HasFace
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  ; DEFAULT_CHARSET
  System::Call 'gdi32::CreateFontW(i -12, i 0, i 0, i 0, i 400, i 0, i 0, i 0, i 1, i 0, i 0, i 0, i 0, w r0) p .r1'
  System::Call 'gdi32::CreateCompatibleDC(p 0) p .r2'
  System::Call 'gdi32::SelectObject(p r2, p r1) p .r4'
  System::Call 'gdi32::GetTextFaceW(p r2, i 64, w .r3) i'
  System::Call 'gdi32::SelectObject(p r2, p r4)'
  System::Call 'gdi32::DeleteDC(p r2)'
  System::Call 'gdi32::DeleteObject(p r1)'
  ${If} $3 == $0
    StrCpy $0 1
  ${Else}
    StrCpy $0 0
  ${EndIf}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Under Wine, which in an English prefix links no Japanese font into the UI
; fonts: the Japanese font linked there as the Wine prefix's recipe links it
; (packaging/japanese-fonts.sh), where Wine has that font and its own UI
; fonts (without these, the Japanese font would stand in for the UI faces
; and draw `\` as `¥`); Wine's own UI fonts are installed from its data
; folder where they are missing. Windows links its own fonts: there nothing
; changes. Sets $FontNote.
Function LinkJapaneseFont
  StrCpy $FontNote ""
  Call UnderWine
  Pop $0
  ${If} $0 = 0
    Return
  ${EndIf}
  ; The packages that would give Wine what it lacks.
  StrCpy $1 ""
  Push "${JAPANESE_FONT_FACE}"
  Call HasFace
  Pop $0
  ${If} $0 = 0
    StrCpy $1 "${JAPANESE_FONT_PACKAGE}"
  ${EndIf}
  Push "${WINE_UI_FACE}"
  Call HasFace
  Pop $0
  ${If} $0 = 0
    ; \??\Z:\usr\share\wine, beside the Wine that runs.
    ReadEnvStr $2 WINEDATADIR
    StrCpy $3 $2 4
    ${If} $3 == "\??\"
      StrCpy $2 $2 "" 4
    ${EndIf}
    StrCpy $3 ""
    !macro WINE_UI_FONT file
      ${If} ${FileExists} "$FONTS\${file}"
      ${ElseIf} $2 != ""
      ${AndIf} ${FileExists} "$2\fonts\${file}"
        CopyFiles /SILENT "$2\fonts\${file}" "$FONTS"
        StrCpy $Item "$FONTS\${file}"
        !insertmacro Note "$(NOTE_FONT_COPIED)"
      ${Else}
        StrCpy $3 "${WINE_UI_FONT_PACKAGE}"
      ${EndIf}
    !macroend
    !insertmacro WINE_UI_FONTS
    !macroundef WINE_UI_FONT
    ${If} $3 != ""
      StrCpy $1 "$1 $3"
    ${EndIf}
  ${EndIf}
  ${If} $1 != ""
    ${If} $1 == " ${WINE_UI_FONT_PACKAGE}"
      StrCpy $1 "${WINE_UI_FONT_PACKAGE}"
    ${EndIf}
    StrCpy $Item $1
    !insertmacro Note "$(NOTE_FONT_MISSING)"
    StrCpy $FontNote "$(FONT_MISSING)"
    Return
  ${EndIf}
  !macro JAPANESE_FONT_VALUE root key name type data hex
    !if "${type}" == "REG_MULTI_SZ"
      WriteRegMultiStr /REGEDIT5 ${root} "${key}" "${name}" ${hex}
    !else
      WriteRegStr ${root} "${key}" "${name}" "${data}"
    !endif
  !macroend
  !insertmacro JAPANESE_FONT_VALUES
  !macroundef JAPANESE_FONT_VALUE
  !insertmacro Note "$(NOTE_FONT_LINKED)"
  StrCpy $FontNote "$(FONT_LINKED)"
FunctionEnd

; Which bridge fits where nothing is at the library path: the Linux bridge
; under Wine, the Windows bridge where the Sensor API's manager class is
; registered; none elsewhere. Pushes its key.
Function FittingBridge
  Push $0
  Call UnderWine
  Pop $0
  ${If} $0 = 1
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

; The end of a quiet uninstall, in a copy of the uninstaller that it started
; in the temporary folder: once the uninstaller of the process id given has
; ended, its file and the folder go, and this copy itself at the next restart,
; as NSIS's own copy for an uninstall from Apps and Features does.
Function un.FinishAfter
  Exch $0
  ; SYNCHRONIZE
  System::Call 'kernel32::OpenProcess(i 0x100000, i 0, i r0) p .r0'
  ${If} $0 <> 0
    System::Call 'kernel32::WaitForSingleObject(p r0, i ${CLOSE_WAIT_MS}) i'
    System::Call 'kernel32::CloseHandle(p r0)'
  ${EndIf}
  Delete /REBOOTOK "$INSTDIR\uninstall.exe"
  RMDir /REBOOTOK "$INSTDIR"
  Push $EXEPATH
  Call un.DeleteAtRestart
  Pop $0
FunctionEnd

; The uninstall confirmation with room for a fourth line of its text: the
; folder's label and field lower by a line.
Function un.ShowTheConfirmation
  Call un.RoomForTheButtonText
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  System::Call '*(i, i, i, i) p .r0'
  FindWindow $6 "#32770" "" $HWNDPARENT
  GetDlgItem $5 $6 1006
  !insertmacro MoveControl $6 $5 0 0 0 ${CONFIRM_ROOM}
  GetDlgItem $5 $6 1029
  !insertmacro MoveControl $6 $5 0 -${CONFIRM_ROOM} 0 0
  GetDlgItem $5 $6 1000
  !insertmacro MoveControl $6 $5 0 -${CONFIRM_ROOM} 0 0
  System::Free $0
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; What the uninstall confirmation says of the library path.
Function un.onInit
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/FINISH=" $1
  ${IfNot} ${Errors}
    Push $1
    Call un.FinishAfter
    Quit
  ${EndIf}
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
  Call un.WidenTheDetails
  Abort
!macroend

Section "Uninstall"
  !insertmacro OpenLog "$INSTDIR\${UNINSTALL_LOG_NAME}"
  !insertmacro Note "$(NOTE_UNINSTALLING)"
  Call un.CloseTambrilo
  Pop $0
  ${If} $0 = 0
    !insertmacro StopUninstall "$(NOTE_KEPT_RUNNING_UNINSTALL)"
  ${ElseIf} $0 < 0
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
  ; Run in place (the quiet uninstall), the uninstaller cannot delete
  ; itself: a copy of it in the temporary folder does so once this one has
  ; ended, and removes the folder (un.onInit, /FINISH).
  ClearErrors
  Delete "$INSTDIR\uninstall.exe"
  ${If} ${Errors}
    GetTempFileName $0
    Delete $0
    StrCpy $0 "$0.exe"
    CopyFiles /SILENT $EXEPATH $0
    System::Call 'kernel32::GetCurrentProcessId() i .r1'
    Exec '"$0" /S /FINISH=$1 _?=$INSTDIR'
  ${EndIf}
  SetShellVarContext all
  Delete "${SHORTCUT}"
  Delete "${CHECK_SHORTCUT_EN}"
  Delete "${CHECK_SHORTCUT_JA}"
  RMDir "${SHORTCUT_FOLDER}"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  FileWriteUTF16LE $Log "$(NOTE_DONE)$\r$\n"
  FileClose $Log
  Call un.WidenTheDetails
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
