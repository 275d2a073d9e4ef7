#include "host/ligne_windows.h"

namespace cerulia::windows {

std::wstring citerArgument(const std::wstring &argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring cite = L"\"";
    std::size_t barres = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++barres;
            continue;
        }
        // Devant un guillemet, chaque barre se double et le guillemet s'échappe.
        cite.append(c == L'"' ? barres * 2 + 1 : barres, L'\\');
        barres = 0;
        cite.push_back(c);
    }
    // Les barres finales se doublent : le guillemet fermant reste un guillemet.
    cite.append(barres * 2, L'\\');
    cite.push_back(L'"');
    return cite;
}

std::wstring ligneParametres(const std::vector<std::wstring> &arguments)
{
    std::wstring ligne;
    for (const auto &a : arguments) {
        if (!ligne.empty())
            ligne.push_back(L' ');
        ligne += citerArgument(a);
    }
    return ligne;
}

} // namespace cerulia::windows
