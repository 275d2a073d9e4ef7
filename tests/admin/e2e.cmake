# Profil et paramètres devant le vrai serveur de démonstration (processus local).
if(TARGET serveur-demo)
  cerulia_ajouter_test(test_e2e_administration MODULE admin SOURCES test_e2e_administration.cpp
                       LIBS cerulia_ui serveur_demo_lanceur DELAI 180)
endif()
