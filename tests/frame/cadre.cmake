# Tests du cadre, de l'écran de connexion et des panneaux de connexion.
cerulia_ajouter_test(test_cadre_routes MODULE frame SOURCES test_cadre_routes.cpp LIBS cerulia_ui)
cerulia_ajouter_test(test_connectivite_description MODULE frame SOURCES test_connectivite_description.cpp LIBS cerulia_ui)
cerulia_ajouter_test(test_connectivite_adresse MODULE frame SOURCES test_connectivite_adresse.cpp LIBS cerulia_ui)
