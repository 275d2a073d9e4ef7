# De bout en bout avec les écrans du cadre, contre le serveur de démonstration.
if(TARGET serveur-demo)
  cerulia_ajouter_test(test_e2e_cadre_connexion MODULE e2e SOURCES test_e2e_cadre_connexion.cpp
                       LIBS cerulia_ui serveur_demo_lanceur DELAI 180)
endif()
