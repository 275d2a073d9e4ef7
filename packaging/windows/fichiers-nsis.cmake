# Fait, depuis le manifeste de l'arbre déployé, les deux listes que cerulia.nsi inclut :
#   cmake -DMANIFESTE=<manifeste-installation.txt> -DSORTIE=<dossier> -P fichiers-nsis.cmake
# fichiers-installer.nsh : un « File » par fichier, chacun dans son dossier ;
# fichiers-desinstaller.nsh : un « Delete » par fichier, puis les dossiers vidés, du plus profond
# au moins profond, sans jamais « RMDir /r » : seul ce qui a été installé est retiré.
if(NOT MANIFESTE OR NOT SORTIE)
  message(FATAL_ERROR "usage : cmake -DMANIFESTE=<fichier> -DSORTIE=<dossier> -P fichiers-nsis.cmake")
endif()
file(STRINGS "${MANIFESTE}" fichiers)
list(SORT fichiers) # un SetOutPath par dossier
if(NOT fichiers)
  message(FATAL_ERROR "manifeste vide : ${MANIFESTE}")
endif()

set(installer "; Généré depuis ${MANIFESTE} : ne pas modifier.\n")
set(desinstaller "${installer}")
set(dossiers "")
set(dossier_courant "-")
foreach(f IN LISTS fichiers)
  # Un chemin du manifeste reste dans le dossier d'installation et ne change pas le script.
  if(f MATCHES "^/|^[A-Za-z]:|(^|/)\\.\\.(/|$)|[\"`<>|*?\\\\]|\\$")
    message(FATAL_ERROR "chemin refusé dans le manifeste : « ${f} »")
  endif()
  get_filename_component(dossier "${f}" DIRECTORY)
  string(REPLACE "/" "\\" natif "${f}")
  string(REPLACE "/" "\\" dossier_natif "${dossier}")
  if(NOT dossier STREQUAL dossier_courant)
    if(dossier STREQUAL "")
      string(APPEND installer "SetOutPath \"$INSTDIR\"\n")
    else()
      string(APPEND installer "SetOutPath \"$INSTDIR\\${dossier_natif}\"\n")
    endif()
    set(dossier_courant "${dossier}")
  endif()
  string(APPEND installer "File \"\${SOURCE}\\${natif}\"\n")
  string(APPEND desinstaller "Delete \"$INSTDIR\\${natif}\"\n")
  # Le dossier et chacun de ses parents.
  while(NOT dossier STREQUAL "")
    list(APPEND dossiers "${dossier}")
    get_filename_component(dossier "${dossier}" DIRECTORY)
  endwhile()
endforeach()
string(APPEND installer "SetOutPath \"$INSTDIR\"\n")

# Du plus profond au moins profond : un dossier n'est retiré que vide.
list(REMOVE_DUPLICATES dossiers)
set(par_profondeur "")
foreach(d IN LISTS dossiers)
  string(REGEX MATCHALL "/" barres "${d}")
  list(LENGTH barres profondeur)
  math(EXPR cle "900 - ${profondeur}") # trois chiffres : le tri du texte suit la profondeur
  list(APPEND par_profondeur "${cle}|${d}")
endforeach()
list(SORT par_profondeur)
foreach(e IN LISTS par_profondeur)
  string(REGEX REPLACE "^[0-9]+\\|" "" d "${e}")
  string(REPLACE "/" "\\" d "${d}")
  string(APPEND desinstaller "RMDir \"$INSTDIR\\${d}\"\n")
endforeach()

list(LENGTH fichiers n)
file(WRITE "${SORTIE}/fichiers-installer.nsh" "${installer}")
file(WRITE "${SORTIE}/fichiers-desinstaller.nsh" "${desinstaller}")
message(STATUS "Listes NSIS : ${n} fichiers")
