# File d'attente, identifiants et rejeu (face au faux serveur).
cerulia_ajouter_test(test_identifiants MODULE outbox
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_identifiants.cpp LIBS cerulia_outbox)
cerulia_ajouter_test(test_file_attente MODULE outbox
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_file_attente.cpp ${CMAKE_CURRENT_LIST_DIR}/monde_rejeu.h LIBS cerulia_outbox)
cerulia_ajouter_test(test_rejeu MODULE outbox
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_rejeu.cpp ${CMAKE_CURRENT_LIST_DIR}/monde_rejeu.h LIBS cerulia_outbox)
