# Applicateurs hors ligne, écriture hors ligne atomique, et sa tenue aux coupures.
foreach(groupe outils ventes stock fiches listes)
  cerulia_ajouter_test(test_appliers_${groupe} MODULE outbox
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_appliers_${groupe}.cpp ${CMAKE_CURRENT_LIST_DIR}/monde_hors_ligne.h
    LIBS cerulia_outbox)
endforeach()

cerulia_ajouter_test(test_ecriture_hors_ligne MODULE outbox
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_ecriture_hors_ligne.cpp ${CMAKE_CURRENT_LIST_DIR}/monde_hors_ligne.h
  LIBS cerulia_outbox)

# Processus auxiliaire du test de coupure : des ventes hors ligne en boucle sur un fichier.
add_executable(ecrivain_hors_ligne ${CMAKE_CURRENT_LIST_DIR}/ecrivain_hors_ligne.cpp)
target_link_libraries(ecrivain_hors_ligne PRIVATE cerulia_outbox)
cerulia_avertissements(ecrivain_hors_ligne)

cerulia_ajouter_test(test_hors_ligne_coupures MODULE outbox
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_hors_ligne_coupures.cpp
  LIBS cerulia_outbox DELAI 120)
target_compile_definitions(test_hors_ligne_coupures PRIVATE
  CERULIA_ECRIVAIN_HORS_LIGNE="$<TARGET_FILE:ecrivain_hors_ligne>")
add_dependencies(test_hors_ligne_coupures ecrivain_hors_ligne)
