# De bout en bout avec les écrans du cadre, contre le serveur de démonstration.
if(TARGET serveur-demo)
  cerulia_ajouter_test(test_e2e_cadre_connexion MODULE e2e SOURCES test_e2e_cadre_connexion.cpp serveur_demo.cpp
                       serveur_demo.h LIBS cerulia_ui DELAI 180)
  target_compile_definitions(test_e2e_cadre_connexion PRIVATE SERVEUR_DEMO="$<TARGET_FILE:serveur-demo>")
  add_dependencies(test_e2e_cadre_connexion serveur-demo)
endif()
