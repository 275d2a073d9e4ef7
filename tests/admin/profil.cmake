cerulia_ajouter_test(test_page_profil MODULE admin SOURCES test_page_profil.cpp LIBS cerulia_ui)
