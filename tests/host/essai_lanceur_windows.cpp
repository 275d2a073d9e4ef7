// Exécutable Windows d'essai, compilé par MinGW-w64 avec le vrai lanceur : il prouve que le
// démarrage par le shell compile et se lie contre les en-têtes Win32, et tient lieu de
// programme dans l'installateur construit par les tests.
#include "host/ligne_windows.h"

#include <cstdio>

int wmain(int argc, wchar_t **argv)
{
    if (argc < 2) {
        std::printf("Cerulia (programme d'essai)\n");
        return 0;
    }
    std::vector<std::wstring> arguments(argv + 2, argv + argc);
    std::wstring erreur;
    if (!cerulia::windows::ouvrirParShell(argv[1], arguments, erreur)) {
        std::fwprintf(stderr, L"%ls\n", erreur.c_str());
        return 1;
    }
    return 0;
}
