#pragma once
// Sans Qt : partagé par le lanceur Windows, compilé seul par MinGW dans un test.

#include <string>
#include <vector>

namespace cerulia::windows {

// Un argument cité pour CommandLineToArgvW : guillemets quand il le faut, barres obliques
// inverses doublées devant un guillemet.
std::wstring citerArgument(const std::wstring &argument);

// Les arguments cités, séparés par une espace : le champ lpParameters de ShellExecuteExW.
std::wstring ligneParametres(const std::vector<std::wstring> &arguments);

// Démarre programme par ShellExecuteExW (verbe « open », SW_SHOW). Faux avec le message
// du système dans erreur quand le shell refuse. N'existe que sous Windows.
bool ouvrirParShell(const std::wstring &programme, const std::vector<std::wstring> &arguments,
                    std::wstring &erreur);

} // namespace cerulia::windows
