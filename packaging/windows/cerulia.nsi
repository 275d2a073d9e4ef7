; Installateur de Cerulia. Construit par makensis depuis un dossier préparé :
;   makensis -DVERSION=0.2.0 -DSOURCE=<dossier avec cerulia.exe et cerulia.ico> -DSORTIE=<fichier.exe> cerulia.nsi
; La version vient de project(VERSION) dans CMake.
; Mode passif (mise à jour) : /P montre la progression sans rien demander ; /R relance le
; programme à la fin ; /ARGS <arguments> les lui rend.
Unicode true
!ifndef VERSION
  !error "VERSION manquant (-DVERSION=x.y.z)"
!endif
!ifndef SOURCE
  !error "SOURCE manquant (-DSOURCE=dossier)"
!endif
!ifndef SORTIE
  !define SORTIE "cerulia-${VERSION}-setup.exe"
!endif

!include "FileFunc.nsh"
!include "LogicLib.nsh"

!define IDENTIFIANT "com.orvalis.pharmacie"
!define CLE_DESINSTALLATION "Software\Microsoft\Windows\CurrentVersion\Uninstall\${IDENTIFIANT}"

Name "Cerulia"
Caption "Cerulia ${VERSION}"
OutFile "${SORTIE}"
; Par utilisateur : ni droits d'administrateur ni demande d'élévation pendant une mise à jour.
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Cerulia"
InstallDirRegKey HKCU "Software\orvalis\Cerulia" "Dossier"
SetCompressor /SOLID lzma
Icon "${SOURCE}\cerulia.ico"
UninstallIcon "${SOURCE}\cerulia.ico"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1036 "ProductName" "Cerulia"
VIAddVersionKey /LANG=1036 "CompanyName" "orvalis"
VIAddVersionKey /LANG=1036 "FileDescription" "Installation de Cerulia"
VIAddVersionKey /LANG=1036 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1036 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1036 "LegalCopyright" "© orvalis"

LoadLanguageFile "${NSISDIR}\Contrib\Language files\French.nlf"

Var Passif
Var Relancer
Var ArgumentsProgramme

Page directory PasserEnModePassif
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  StrCpy $Passif 0
  StrCpy $Relancer 0
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/P" $1
  ${IfNot} ${Errors}
    StrCpy $Passif 1
    SetAutoClose true
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/R" $1
  ${IfNot} ${Errors}
    StrCpy $Relancer 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/ARGS" $ArgumentsProgramme
FunctionEnd

; En mode passif rien n'est demandé : seule la page de progression reste.
Function PasserEnModePassif
  ${If} $Passif == 1
    Abort
  ${EndIf}
FunctionEnd

Section "Cerulia"
  SetOutPath "$INSTDIR"
  ; Le programme qui a lancé la mise à jour peut mettre un instant à se fermer.
  StrCpy $2 0
  ${Do}
    ClearErrors
    Delete "$INSTDIR\cerulia.exe"
    ${IfNot} ${Errors}
      ${Break}
    ${EndIf}
    IntOp $2 $2 + 1
    ${If} $2 >= 20
      ${Break}
    ${EndIf}
    Sleep 250
  ${Loop}
  File "${SOURCE}\cerulia.exe"
  File "${SOURCE}\cerulia.ico"
  WriteUninstaller "$INSTDIR\desinstaller.exe"
  CreateShortcut "$SMPROGRAMS\Cerulia.lnk" "$INSTDIR\cerulia.exe" "" "$INSTDIR\cerulia.ico" 0
  WriteRegStr HKCU "Software\orvalis\Cerulia" "Dossier" "$INSTDIR"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "DisplayName" "Cerulia"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "Publisher" "orvalis"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "DisplayIcon" "$INSTDIR\cerulia.ico"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "UninstallString" '"$INSTDIR\desinstaller.exe"'
  WriteRegDWORD HKCU "${CLE_DESINSTALLATION}" "NoModify" 1
  WriteRegDWORD HKCU "${CLE_DESINSTALLATION}" "NoRepair" 1
  ${If} $Relancer == 1
    Exec '"$INSTDIR\cerulia.exe" $ArgumentsProgramme'
  ${EndIf}
SectionEnd

Section "Uninstall"
  Delete "$INSTDIR\cerulia.exe"
  Delete "$INSTDIR\cerulia.ico"
  Delete "$INSTDIR\desinstaller.exe"
  Delete "$SMPROGRAMS\Cerulia.lnk"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${CLE_DESINSTALLATION}"
  DeleteRegKey HKCU "Software\orvalis\Cerulia"
SectionEnd
