# Rapports : la page devant un faux serveur, puis les 90 jours de ventes du vrai serveur de
# démonstration (processus local).
cerulia_ajouter_test(test_rapports MODULE admin SOURCES test_rapports.cpp LIBS cerulia_ui)
if(TARGET serveur-demo)
  cerulia_ajouter_test(test_e2e_rapports MODULE admin SOURCES test_e2e_rapports.cpp
                       LIBS cerulia_ui serveur_demo_lanceur DELAI 180)
endif()
