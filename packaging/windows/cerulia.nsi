; Installateur de Cerulia. Construit par makensis depuis l'arbre déployé (cmake --install, avec
; le déploiement de Qt) et les deux listes faites de son manifeste (fichiers-nsis.cmake) :
;   makensis -DVERSION=0.2.0 -DSOURCE=<arbre déployé> -DFICHIERS=<dossier des listes .nsh>
;            [-DICONE=<cerulia.ico>] -DSORTIE=<fichier.exe> cerulia.nsi
; La version vient de project(VERSION) dans CMake.
; Mode passif (mise à jour) : /P montre la progression sans rien demander ; /R relance le
; programme à la fin ; /ARGS <arguments> les lui rend.
; Un seul dossier installé, et non un exécutable seul : Qt, ses greffons (affichage, TLS, images,
; caméra) et les DLL des bibliothèques sont des fichiers à côté du programme, qui ne démarrerait
; pas sans eux.
Unicode true
!ifndef VERSION
  !error "VERSION manquant (-DVERSION=x.y.z)"
!endif
!ifndef SOURCE
  !error "SOURCE manquant (-DSOURCE=dossier)"
!endif
!ifndef FICHIERS
  !error "FICHIERS manquant (-DFICHIERS=dossier des listes faites par fichiers-nsis.cmake)"
!endif
!ifndef ICONE
  !define ICONE "${SOURCE}\cerulia.ico"
!endif
!ifndef SORTIE
  !define SORTIE "cerulia-${VERSION}-setup.exe"
!endif

!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "Sections.nsh"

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
Icon "${ICONE}"
UninstallIcon "${ICONE}"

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

Page components PasserEnModePassif
Page directory PasserEnModePassif
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; Un programme en marche ne se remplace pas : Windows verrouille son exécutable, qu'on ne peut
; alors ouvrir en écriture. Le programme qui a lancé la mise à jour se ferme aussitôt : on
; l'attend 10 s, puis on demande de le fermer ; « Annuler » arrête sans rien avoir touché.
!macro ATTENDRE_FIN_PROGRAMME un
Function ${un}AttendreFinProgramme
  StrCpy $2 0
  ${Do}
    ${IfNot} ${FileExists} "$INSTDIR\cerulia.exe"
      Return
    ${EndIf}
    ClearErrors
    FileOpen $0 "$INSTDIR\cerulia.exe" a
    ${IfNot} ${Errors}
      FileClose $0
      Return
    ${EndIf}
    IntOp $2 $2 + 1
    ${If} $2 >= 40
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "Cerulia est ouvert. Fermez-le, puis choisissez « Réessayer »." /SD IDCANCEL IDRETRY +2
      Abort "Cerulia est ouvert : rien n'a été modifié."
      StrCpy $2 0
    ${Else}
      Sleep 250
    ${EndIf}
  ${Loop}
FunctionEnd
!macroend
!insertmacro ATTENDRE_FIN_PROGRAMME ""
!insertmacro ATTENDRE_FIN_PROGRAMME "un."

; En mode passif rien n'est demandé : seule la page de progression reste.
Function PasserEnModePassif
  ${If} $Passif == 1
    Abort
  ${EndIf}
FunctionEnd

Section "Cerulia" SecProgramme
  SectionIn RO
  SetOutPath "$INSTDIR"
  Call AttendreFinProgramme
  ; La version en place retire d'abord exactement ses propres fichiers (son désinstallateur
  ; les connaît) : aucun fichier d'une ancienne version ne reste à côté des nouveaux.
  ${If} ${FileExists} "$INSTDIR\desinstaller.exe"
    ExecWait '"$INSTDIR\desinstaller.exe" /S /MAJ _?=$INSTDIR'
  ${EndIf}
  !include "${FICHIERS}/fichiers-installer.nsh"
  WriteUninstaller "$INSTDIR\desinstaller.exe"
  CreateShortcut "$SMPROGRAMS\Cerulia.lnk" "$INSTDIR\cerulia.exe" "" "$INSTDIR\cerulia.exe" 0
  WriteRegStr HKCU "Software\orvalis\Cerulia" "Dossier" "$INSTDIR"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "DisplayName" "Cerulia"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "Publisher" "orvalis"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "DisplayIcon" "$INSTDIR\cerulia.exe"
  WriteRegStr HKCU "${CLE_DESINSTALLATION}" "UninstallString" '"$INSTDIR\desinstaller.exe"'
  WriteRegDWORD HKCU "${CLE_DESINSTALLATION}" "NoModify" 1
  WriteRegDWORD HKCU "${CLE_DESINSTALLATION}" "NoRepair" 1
SectionEnd

Section "Raccourci sur le bureau" SecBureau
  CreateShortcut "$DESKTOP\Cerulia.lnk" "$INSTDIR\cerulia.exe" "" "$INSTDIR\cerulia.exe" 0
SectionEnd

; Dernière : le programme ne redémarre qu'une fois tout installé.
Section "-Relance"
  ${If} $Relancer == 1
    Exec '"$INSTDIR\cerulia.exe" $ArgumentsProgramme'
  ${EndIf}
SectionEnd

Function .onInit
  StrCpy $Passif 0
  StrCpy $Relancer 0
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/P" $1
  ${IfNot} ${Errors}
    StrCpy $Passif 1
    SetAutoClose true
    ; Une mise à jour garde le choix fait à l'installation : pas de raccourci imposé.
    ${IfNot} ${FileExists} "$DESKTOP\Cerulia.lnk"
      !insertmacro UnselectSection ${SecBureau}
    ${EndIf}
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/R" $1
  ${IfNot} ${Errors}
    StrCpy $Relancer 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $0 "/ARGS" $ArgumentsProgramme
FunctionEnd

; /MAJ : appelé par l'installateur d'une nouvelle version, ne retire que les fichiers ; les
; raccourcis et l'inscription restent (la nouvelle version les réécrit).
Section "Uninstall"
  Call un.AttendreFinProgramme
  !include "${FICHIERS}/fichiers-desinstaller.nsh"
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/MAJ" $1
  ${If} ${Errors}
    Delete "$INSTDIR\desinstaller.exe"
    Delete "$SMPROGRAMS\Cerulia.lnk"
    Delete "$DESKTOP\Cerulia.lnk"
    DeleteRegKey HKCU "${CLE_DESINSTALLATION}"
    DeleteRegKey HKCU "Software\orvalis\Cerulia"
  ${EndIf}
  ; Vide seulement : ce que l'utilisateur y aurait mis reste.
  RMDir "$INSTDIR"
SectionEnd
