# Exécuté à la fin de « cmake --install » : écrit la liste des fichiers de l'arbre installé,
# un chemin relatif au préfixe par ligne, triée. L'installateur Windows prend ses fichiers de
# cette liste (packaging/windows/fichiers-nsis.cmake) : rien n'y est recopié de mémoire.
# Entrées : CMAKE_INSTALL_MANIFEST_FILES (fichiers des règles install()), CERULIA_FICHIERS_DEPLOYES
# (ceux que le déploiement de Qt a copiés, relatifs au préfixe), CERULIA_MANIFESTE_INSTALLATION (sortie).
set(fichiers ${CERULIA_FICHIERS_DEPLOYES})
foreach(f IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
  file(RELATIVE_PATH r "${CMAKE_INSTALL_PREFIX}" "${f}")
  list(APPEND fichiers "${r}")
endforeach()
list(REMOVE_DUPLICATES fichiers)
list(SORT fichiers)
list(LENGTH fichiers n)
string(REPLACE ";" "\n" texte "${fichiers}")
file(WRITE "${CERULIA_MANIFESTE_INSTALLATION}" "${texte}\n")
message(STATUS "Manifeste de l'installation : ${CERULIA_MANIFESTE_INSTALLATION} (${n} fichiers)")
