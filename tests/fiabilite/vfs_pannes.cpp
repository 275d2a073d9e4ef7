/*
 * Wraps the platform's default SQLite VFS and takes its place as the default, so that writes and
 * syncs can be counted and made to fail on demand. ouvrir opens the real file in the memory that
 * follows the wrapper, then hands SQLite a method table that forwards to it. ecrire and
 * synchroniser first ask compter whether to fail. The count and the armed failure are globals
 * shared by all files. A connection keeps the VFS it was opened with, so installerVfsPannes must
 * run before the connections to be tested are opened.
 */
#include "vfs_pannes.h"

#include <sqlite3.h>

#include <cstring>

namespace cerulia::tests {

namespace {

sqlite3_vfs *g_reel = nullptr;
sqlite3_vfs g_vfs;
int g_ecritures = 0;
int g_panneDans = 0; // 0 : aucune
bool g_plein = false;
bool g_passagere = false; // seule la n-ième échoue, le disque revient aussitôt

struct Fichier
{
    // Must stay the first member: SQLite only handles a sqlite3_file pointer, and f() casts it
    // back to Fichier, which relies on both having the same address.
    sqlite3_file base;
    // The real file's size is only known at run time, so it cannot be a member. It occupies the
    // bytes right after this struct, which the szOsFile of g_vfs makes SQLite allocate.
    sqlite3_file *reel() { return reinterpret_cast<sqlite3_file *>(this + 1); }
};

Fichier *f(sqlite3_file *p)
{
    return reinterpret_cast<Fichier *>(p);
}

// Vrai quand cette écriture doit échouer.
bool compter()
{
    // Counted before the decision, so failed attempts are part of ecrituresDisque too.
    ++g_ecritures;
    if (g_plein)
        return true;
    // With a rank of 3, two calls bring the counter to 2 then 1 and pass; the third reaches 0 and
    // fails. At 0 this test is skipped, so only g_plein can prolong the failure.
    if (g_panneDans > 0 && --g_panneDans == 0) {
        g_plein = !g_passagere;
        return true;
    }
    return false;
}

const sqlite3_io_methods *g_methodesReelles = nullptr;
sqlite3_io_methods g_methodes;

int fermer(sqlite3_file *p)
{
    sqlite3_file *r = f(p)->reel();
    const int code = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
    return code;
}
int lire(sqlite3_file *p, void *t, int n, sqlite3_int64 o) { return f(p)->reel()->pMethods->xRead(f(p)->reel(), t, n, o); }
int ecrire(sqlite3_file *p, const void *t, int n, sqlite3_int64 o)
{
    if (compter())
        return SQLITE_FULL;
    return f(p)->reel()->pMethods->xWrite(f(p)->reel(), t, n, o);
}
int tronquer(sqlite3_file *p, sqlite3_int64 t) { return f(p)->reel()->pMethods->xTruncate(f(p)->reel(), t); }
int synchroniser(sqlite3_file *p, int d)
{
    // Syncs share the countdown with writes, so a rank of 2 may fall on either. The real sync is
    // not called when the failure falls here.
    if (compter())
        return SQLITE_IOERR_FSYNC;
    return f(p)->reel()->pMethods->xSync(f(p)->reel(), d);
}
int taille(sqlite3_file *p, sqlite3_int64 *t) { return f(p)->reel()->pMethods->xFileSize(f(p)->reel(), t); }
int verrouiller(sqlite3_file *p, int n) { return f(p)->reel()->pMethods->xLock(f(p)->reel(), n); }
int deverrouiller(sqlite3_file *p, int n) { return f(p)->reel()->pMethods->xUnlock(f(p)->reel(), n); }
int reserve(sqlite3_file *p, int *r) { return f(p)->reel()->pMethods->xCheckReservedLock(f(p)->reel(), r); }
int controle(sqlite3_file *p, int op, void *a) { return f(p)->reel()->pMethods->xFileControl(f(p)->reel(), op, a); }
int secteur(sqlite3_file *p) { return f(p)->reel()->pMethods->xSectorSize(f(p)->reel()); }
int caracteristiques(sqlite3_file *p) { return f(p)->reel()->pMethods->xDeviceCharacteristics(f(p)->reel()); }
int shmMap(sqlite3_file *p, int i, int t, int e, void volatile **m) { return f(p)->reel()->pMethods->xShmMap(f(p)->reel(), i, t, e, m); }
int shmLock(sqlite3_file *p, int o, int n, int fl) { return f(p)->reel()->pMethods->xShmLock(f(p)->reel(), o, n, fl); }
void shmBarrier(sqlite3_file *p) { f(p)->reel()->pMethods->xShmBarrier(f(p)->reel()); }
int shmUnmap(sqlite3_file *p, int d) { return f(p)->reel()->pMethods->xShmUnmap(f(p)->reel(), d); }
int fetch(sqlite3_file *p, sqlite3_int64 o, int n, void **pp) { return f(p)->reel()->pMethods->xFetch(f(p)->reel(), o, n, pp); }
int unfetch(sqlite3_file *p, sqlite3_int64 o, void *pp) { return f(p)->reel()->pMethods->xUnfetch(f(p)->reel(), o, pp); }

int ouvrir(sqlite3_vfs *, sqlite3_filename nom, sqlite3_file *p, int drapeaux, int *sortie)
{
    sqlite3_file *r = f(p)->reel();
    // Leaves pMethods null if the real xOpen does not set it, which the test after the call relies
    // on.
    std::memset(r, 0, size_t(g_reel->szOsFile));
    const int code = g_reel->xOpen(g_reel, nom, r, drapeaux, sortie);
    if (code != SQLITE_OK || !r->pMethods) {
        // SQLite calls xClose after a failed open when pMethods is set; null prevents that call.
        p->pMethods = nullptr;
        return code;
    }
    // Built once, on the first successful open, then shared. Each call still goes through the
    // pMethods of its own file.
    if (!g_methodesReelles) {
        g_methodesReelles = r->pMethods;
        g_methodes = {r->pMethods->iVersion, fermer, lire, ecrire, tronquer, synchroniser, taille, verrouiller,
                      deverrouiller, reserve, controle, secteur, caracteristiques, shmMap, shmLock, shmBarrier,
                      shmUnmap, fetch, unfetch};
    }
    p->pMethods = &g_methodes;
    return SQLITE_OK;
}

int supprimer(sqlite3_vfs *, const char *n, int s) { return g_reel->xDelete(g_reel, n, s); }
int acces(sqlite3_vfs *, const char *n, int d, int *r) { return g_reel->xAccess(g_reel, n, d, r); }
int cheminComplet(sqlite3_vfs *, const char *n, int t, char *s) { return g_reel->xFullPathname(g_reel, n, t, s); }
void *dlOpen(sqlite3_vfs *, const char *n) { return g_reel->xDlOpen(g_reel, n); }
void dlErreur(sqlite3_vfs *, int n, char *t) { g_reel->xDlError(g_reel, n, t); }
void (*dlSym(sqlite3_vfs *, void *h, const char *s))(void) { return g_reel->xDlSym(g_reel, h, s); }
void dlFermer(sqlite3_vfs *, void *h) { g_reel->xDlClose(g_reel, h); }
int hasard(sqlite3_vfs *, int n, char *t) { return g_reel->xRandomness(g_reel, n, t); }
int dormir(sqlite3_vfs *, int us) { return g_reel->xSleep(g_reel, us); }
int heure(sqlite3_vfs *, double *t) { return g_reel->xCurrentTime(g_reel, t); }
int derniereErreur(sqlite3_vfs *, int n, char *t) { return g_reel->xGetLastError(g_reel, n, t); }
int heureEntiere(sqlite3_vfs *, sqlite3_int64 *t) { return g_reel->xCurrentTimeInt64(g_reel, t); }

} // namespace

void installerVfsPannes()
{
    // A second pass would find g_vfs itself as the default VFS, and every forwarded call would
    // then call itself without end.
    if (g_reel)
        return;
    sqlite3_initialize();
    g_reel = sqlite3_vfs_find(nullptr);
    // Version 2 ends at xCurrentTimeInt64; the three null entries belong to version 3. The size
    // adds the wrapper and the real file, as reel() requires.
    g_vfs = {2, int(sizeof(Fichier)) + g_reel->szOsFile, g_reel->mxPathname, nullptr, "pannes", nullptr,
             ouvrir, supprimer, acces, cheminComplet, dlOpen, dlErreur, dlSym, dlFermer, hasard, dormir, heure,
             derniereErreur, heureEntiere, nullptr, nullptr, nullptr};
    sqlite3_vfs_register(&g_vfs, 1);
}

void echouerEcritureDisque(int rang)
{
    // Arming replaces any earlier failure, and clearing g_plein is what lifts a full disk when the
    // rank is 0.
    g_panneDans = rang;
    g_plein = false;
    g_passagere = false;
}

void echouerUneEcritureDisque(int rang)
{
    g_panneDans = rang;
    g_plein = false;
    g_passagere = true;
}

int ecrituresDisque()
{
    // The total is never reset, not even by arming a failure: to measure one action, take the
    // difference between two calls.
    return g_ecritures;
}

} // namespace cerulia::tests
