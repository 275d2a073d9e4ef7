// Le démarrage par le shell de Windows. Sans Qt : un test le compile seul avec MinGW-w64
// contre les vrais en-têtes Win32.
#include "host/ligne_windows.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>

namespace cerulia::windows {

namespace {

std::wstring messageSysteme(DWORD code)
{
    wchar_t *texte = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                       | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<LPWSTR>(&texte), 0, nullptr);
    std::wstring message = n && texte ? std::wstring(texte, n) : std::wstring();
    if (texte)
        LocalFree(texte);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r'))
        message.pop_back();
    return message + L" (" + std::to_wstring(code) + L")";
}

} // namespace

bool ouvrirParShell(const std::wstring &programme, const std::vector<std::wstring> &arguments,
                    std::wstring &erreur)
{
    const std::wstring parametres = ligneParametres(arguments);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    // Sans SEE_MASK_NOASYNC le shell pourrait rendre la main avant d'avoir lancé le
    // programme, et la sortie qui suit l'interromprait.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = programme.c_str();
    info.lpParameters = parametres.empty() ? nullptr : parametres.c_str();
    info.nShow = SW_SHOW;
    if (ShellExecuteExW(&info))
        return true;
    erreur = messageSysteme(GetLastError());
    return false;
}

} // namespace cerulia::windows
