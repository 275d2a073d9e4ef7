# Windows : l'arbre déployé à la manière de Qt, que l'installateur installe en entier.
# cmake --install <construction> --prefix <dossier> y met cerulia.exe et son icône, les DLL des
# bibliothèques hors Qt (QCoro, zxing-cpp, QtKeychain, libsodium, SQLite), puis windeployqt y
# ajoute Qt, ses greffons (affichage, TLS, formats d'image JPEG/GIF/WebP, icônes SVG, caméra,
# position, impression), Qt PDF et l'environnement d'exécution du compilateur. Les textes
# français de Qt sont compilés dans l'exécutable. Le manifeste de l'arbre est écrit ensuite
# (packaging/manifeste-installation.cmake) ; la cible « installateur » en fait l'installateur.
install(TARGETS cerulia RUNTIME_DEPENDENCY_SET cerulia_dll RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/windows/cerulia.ico DESTINATION .)

# Les DLL sont à côté de leurs bibliothèques d'import (…/bin) ; celles du système restent.
set(dossiers_dll "")
foreach(cible QCoro6::Core QCoro6::Network ZXing::ZXing Qt6Keychain::Qt6Keychain SQLite::SQLite3)
  if(TARGET ${cible})
    list(APPEND dossiers_dll "$<TARGET_FILE_DIR:${cible}>")
  endif()
endforeach()
foreach(bibliotheque IN LISTS SODIUM_LINK_LIBRARIES)
  get_filename_component(d "${bibliotheque}" DIRECTORY)
  list(APPEND dossiers_dll "${d}" "${d}/../bin")
endforeach()
get_filename_component(dossier_compilateur "${CMAKE_CXX_COMPILER}" DIRECTORY)
list(APPEND dossiers_dll "${dossier_compilateur}")
install(RUNTIME_DEPENDENCY_SET cerulia_dll DESTINATION .
        DIRECTORIES ${dossiers_dll}
        # Qt : windeployqt s'en charge, avec ses greffons.
        PRE_EXCLUDE_REGEXES "^api-ms-" "^ext-ms-" "^[Qq]t6"
        POST_EXCLUDE_REGEXES ".*[/\\\\][Ss]ystem32[/\\\\].*" ".*[/\\\\][Ww]indows[/\\\\].*")

find_program(CERULIA_WINDEPLOYQT windeployqt HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}" REQUIRED)
install(CODE "set(CERULIA_WINDEPLOYQT \"${CERULIA_WINDEPLOYQT}\")")
install(CODE [[
  # --list relative : windeployqt nomme chaque fichier copié, qui entre au manifeste.
  set(prefixe "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  execute_process(
    COMMAND "${CERULIA_WINDEPLOYQT}" --force --no-translations --compiler-runtime --list relative
            --dir "${prefixe}" "${prefixe}/cerulia.exe"
    OUTPUT_VARIABLE liste RESULT_VARIABLE statut)
  if(statut)
    message(FATAL_ERROR "windeployqt a échoué (${statut})")
  endif()
  string(REPLACE "\\" "/" liste "${liste}")
  string(STRIP "${liste}" liste)
  string(REGEX REPLACE "[\r\n]+" ";" liste "${liste}")
  # Sans ces greffons le programme installé ne démarre pas ou perd une fonction (affichage, https,
  # photos JPEG/GIF/WebP — qwebp vient du module Qt Image Formats, caméra) : on s'arrête plutôt
  # que de livrer un installateur incomplet.
  foreach(motif "^platforms/qwindows\\.dll$" "^tls/q" "^imageformats/qjpeg\\.dll$" "^imageformats/qgif\\.dll$"
                "^imageformats/qwebp\\.dll$" "^multimedia/" "^Qt6Pdf\\.dll$")
    set(trouve FALSE)
    foreach(f IN LISTS liste)
      if(f MATCHES "${motif}")
        set(trouve TRUE)
      endif()
    endforeach()
    if(NOT trouve)
      message(FATAL_ERROR "déploiement incomplet : aucun fichier ne répond à ${motif}")
    endif()
  endforeach()
  list(APPEND CERULIA_FICHIERS_DEPLOYES ${liste})
]])

# « installateur » : l'arbre déployé dans un dossier neuf, ses listes NSIS, puis makensis.
find_program(CERULIA_MAKENSIS_EXE makensis)
if(CERULIA_MAKENSIS_EXE)
  set(deploiement "${PROJECT_BINARY_DIR}/deploiement")
  set(listes "${PROJECT_BINARY_DIR}/listes-nsis")
  add_custom_target(installateur
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${deploiement} ${listes}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${listes}
    COMMAND ${CMAKE_COMMAND} --install ${PROJECT_BINARY_DIR} --prefix ${deploiement} --config $<CONFIG>
    COMMAND ${CMAKE_COMMAND} -DMANIFESTE=${CERULIA_MANIFESTE_INSTALLATION} -DSORTIE=${listes}
            -P ${PROJECT_SOURCE_DIR}/packaging/windows/fichiers-nsis.cmake
    COMMAND ${CERULIA_MAKENSIS_EXE} -V2 -DVERSION=${PROJECT_VERSION} -DSOURCE=${deploiement}
            -DFICHIERS=${listes} -DSORTIE=${PROJECT_BINARY_DIR}/cerulia-${PROJECT_VERSION}-setup.exe
            ${PROJECT_SOURCE_DIR}/packaging/windows/cerulia.nsi
    DEPENDS cerulia VERBATIM)
endif()
