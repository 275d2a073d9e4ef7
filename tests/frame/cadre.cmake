# Tests du cadre, de l'écran de connexion et des panneaux de connexion.
cerulia_ajouter_test(test_cadre_routes MODULE frame SOURCES test_cadre_routes.cpp LIBS cerulia_ui)
cerulia_ajouter_test(test_connectivite_description MODULE frame SOURCES test_connectivite_description.cpp LIBS cerulia_ui)
cerulia_ajouter_test(test_connectivite_adresse MODULE frame SOURCES test_connectivite_adresse.cpp LIBS cerulia_ui)
cerulia_ajouter_test(test_connectivite_barre MODULE frame SOURCES test_connectivite_barre.cpp banc_cadre.h LIBS cerulia_ui)
cerulia_ajouter_test(test_connexion_page MODULE frame SOURCES test_connexion_page.cpp banc_cadre.h LIBS cerulia_ui)
cerulia_ajouter_test(test_cadre_application MODULE frame SOURCES test_cadre_application.cpp banc_cadre.h LIBS cerulia_ui)
cerulia_ajouter_test(test_cadre_redemarrage MODULE frame SOURCES test_cadre_redemarrage.cpp banc_cadre.h LIBS cerulia_ui)
cerulia_ajouter_test(test_cadre_hote MODULE frame SOURCES test_cadre_hote.cpp LIBS cerulia_hote)
