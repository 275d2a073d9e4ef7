cerulia_ajouter_test(test_page_parametres MODULE admin SOURCES test_page_parametres.cpp
                     LIBS cerulia_hote cerulia_serveur_maj)
