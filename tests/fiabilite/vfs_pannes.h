#pragma once

namespace cerulia::tests {

// VFS SQLite de test, posé comme VFS par défaut du processus par-dessus celui du système :
// chaque écriture de page (xWrite) ou synchronisation (xSync) sur un fichier de base ou de
// journal est comptée, et la n-ième peut échouer comme un disque plein (SQLITE_FULL).
void installerVfsPannes();
// 0 : plus de panne ; n : la n-ième écriture disque à venir échoue (1 = la prochaine), puis
// toutes les suivantes tant que la panne n'est pas levée (un disque plein le reste).
void echouerEcritureDisque(int rang);
// Panne passagère : la n-ième écriture ou synchronisation à venir échoue (ENOSPC, EIO à la
// synchronisation du WAL), les suivantes passent.
void echouerUneEcritureDisque(int rang);
int ecrituresDisque();

} // namespace cerulia::tests
