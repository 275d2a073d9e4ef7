// Lecture de secours d'un fichier SQLite abîmé, d'après son format de fichier publié :
// en-tête de 100 octets, pages de b-tree, pages de débordement, journal WAL.

#include "core/storage/lecture_pages.h"

#include <QHash>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace cerulia {

namespace {

constexpr quint8 indexInterieur = 2;
constexpr quint8 indexFeuille = 10;
constexpr quint8 tableInterieur = 5;
constexpr quint8 tableFeuille = 13;

// Goes through unsigned char because a plain char may be signed, and a byte above 0x7f would then
// spread its sign over the higher bits.
quint32 be32(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}

quint16 be16(const char *p)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return quint16((u[0] << 8) | u[1]);
}

// A power of two has a single bit set, so taille & (taille - 1) is zero. The file header stores
// 65536 as 1, which callers must convert before asking.
bool taillePageValide(quint32 taille)
{
    return taille >= 512 && taille <= 65536 && (taille & (taille - 1)) == 0;
}

// Entier variable de SQLite (1 à 9 octets) ; rien s'il déborde de la fin.
std::optional<quint64> varint(const char *debut, const char *fin, int &lus)
{
    // Each of the first eight bytes gives seven bits and a continuation flag; a ninth gives all
    // eight bits. For example 0x81 0x00 yields (1 << 7) | 0 = 128 with lus = 2. On failure lus
    // keeps its former value, so it may only be used after a successful result.
    quint64 v = 0;
    for (int i = 0; i < 9; ++i) {
        if (debut + i >= fin)
            return std::nullopt;
        const auto octet = static_cast<unsigned char>(debut[i]);
        if (i == 8) {
            v = (v << 8) | octet;
            lus = 9;
            return v;
        }
        v = (v << 7) | (octet & 0x7f);
        if (!(octet & 0x80)) {
            lus = i + 1;
            return v;
        }
    }
    return std::nullopt;
}

// Le fichier vu comme des pages (numérotées à partir de 1), le journal WAL par-dessus.
struct Pages
{
    quint32 taille = 4096;
    quint32 utile = 4096; // taille moins les octets réservés en fin de page
    QHash<quint32, QByteArray> depuisJournal;
    const QByteArray *fichier = nullptr;

    // The journal can hold pages past the end of the main file, so the highest journal key counts
    // too. A partial page at the end of the file is dropped by the division.
    quint32 nombre() const
    {
        quint32 n = quint32(fichier->size() / taille);
        for (auto it = depuisJournal.cbegin(); it != depuisJournal.cend(); ++it)
            n = std::max(n, it.key());
        return n;
    }
    // Vue sur la page, vide quand elle manque (fichier tronqué).
    QByteArrayView page(quint32 numero) const
    {
        // Page numbers start at 1 and 0 means "no page". Returning an empty view lets a chain that
        // ends too early be handled like one that leads to a missing page.
        if (numero == 0)
            return {};
        // The view borrows the bytes of the hash or of the file: neither may change while it is in
        // use.
        if (const auto it = depuisJournal.constFind(numero); it != depuisJournal.cend())
            return QByteArrayView(*it);
        // Computed in 64 bits, since page number times page size can exceed 32 bits.
        const qint64 debut = qint64(numero - 1) * taille;
        if (debut + taille > fichier->size())
            return {};
        return QByteArrayView(fichier->constData() + debut, taille);
    }
};

// Trames validées du journal WAL : la dernière version de chaque page jusqu'au dernier
// commit dont les sommes de contrôle sont justes.
QHash<quint32, QByteArray> tramesJournal(const QByteArray &wal, quint32 &taillePage)
{
    // Stays empty when the journal header is too short, unknown or fails its checksum; taillePage
    // is then left untouched, and the caller reads its 0 as "no usable journal".
    QHash<quint32, QByteArray> pages;
    if (wal.size() < 32)
        return pages;
    const quint32 magie = be32(wal.constData());
    if (magie != 0x377f0682 && magie != 0x377f0683)
        return pages;
    // The low bit of the magic number only selects the byte order of the words being summed.
    // Header fields and stored checksums are read as big-endian in both cases.
    const bool grosBoutiste = magie & 1;
    const quint32 taille = be32(wal.constData() + 8);
    if (!taillePageValide(taille))
        return pages;
    const auto mot = [&](const char *p) -> quint32 {
        if (grosBoutiste)
            return be32(p);
        const auto *u = reinterpret_cast<const unsigned char *>(p);
        return (quint32(u[3]) << 24) | (quint32(u[2]) << 16) | (quint32(u[1]) << 8) | quint32(u[0]);
    };
    // The two sums are never reset: they run from the journal header through each frame in turn. A
    // frame thus checks out only if everything before it did, which is why the loop stops at the
    // first mismatch instead of skipping the frame.
    quint32 s0 = 0;
    quint32 s1 = 0;
    const auto sommer = [&](const char *p, qsizetype n) {
        for (qsizetype i = 0; i + 8 <= n; i += 8) {
            s0 += mot(p + i) + s1;
            s1 += mot(p + i + 4) + s0;
        }
    };
    sommer(wal.constData(), 24);
    if (s0 != be32(wal.constData() + 24) || s1 != be32(wal.constData() + 28))
        return pages;
    const quint32 sel1 = be32(wal.constData() + 16);
    const quint32 sel2 = be32(wal.constData() + 20);

    QHash<quint32, QByteArray> enCours;
    // A frame is a 24-byte header followed by one page; a frame cut short by the end of the
    // journal is not read.
    for (qint64 pos = 32; pos + 24 + taille <= wal.size(); pos += 24 + taille) {
        const char *trame = wal.constData() + pos;
        // A restarted journal overwrites its file from the beginning, so frames of an earlier
        // round may follow the current ones. Their salts differ from those in the header, which
        // marks the end of the valid part.
        if (be32(trame + 8) != sel1 || be32(trame + 12) != sel2)
            break;
        sommer(trame, 8);
        sommer(trame + 24, taille);
        if (s0 != be32(trame + 16) || s1 != be32(trame + 20))
            break;
        // Held apart until a commit frame arrives. Whatever remains here when the loop ends
        // belongs to an unfinished transaction and is dropped; a later copy of a page replaces the
        // earlier one.
        enCours.insert(be32(trame), QByteArray(trame + 24, taille));
        if (be32(trame + 4) != 0) { // trame de commit : tout ce qui précède est validé
            for (auto it = enCours.cbegin(); it != enCours.cend(); ++it)
                pages.insert(it.key(), it.value());
            enCours.clear();
        }
    }
    taillePage = taille;
    return pages;
}

// En-tête de b-tree plausible : type connu, cellules dans la page.
bool enTeteValide(QByteArrayView page, quint32 utile, quint32 decalage)
{
    // 12 bytes is the longest b-tree page header, so the fixed fields below can be read without
    // further checks.
    if (page.size() < qsizetype(decalage + 12))
        return false;
    const auto type = static_cast<quint8>(page[decalage]);
    if (type != indexInterieur && type != indexFeuille && type != tableInterieur && type != tableFeuille)
        return false;
    const quint32 entete = (type == indexInterieur || type == tableInterieur) ? 12 : 8;
    const quint32 cellules = be16(page.data() + decalage + 3);
    quint32 contenu = be16(page.data() + decalage + 5);
    // 65536 does not fit in two bytes and is stored as 0.
    if (contenu == 0)
        contenu = 65536;
    // The cell pointers, two bytes each, follow the header, and cell content must start after
    // them. A leaf on page 1 with 3 cells gives 100 + 8 + 6 = 114, so content offsets below 114
    // are refused.
    const quint32 finPointeurs = decalage + entete + 2 * cellules;
    return finPointeurs <= utile && (cellules == 0 || (contenu >= finPointeurs && contenu <= utile));
}

// Taille de page devinée quand l'en-tête du fichier est perdu : celle qui fait lire le plus
// de pages de b-tree.
quint32 devinerTaille(const QByteArray &fichier)
{
    // Starts from the second page, because page 1 carries the file header before its b-tree
    // header. Too large a size steps over pages: in a 40960-byte file of 4096-byte pages, 4096
    // tests 9 starts but 8192 only 4. Too small a size meets the same starts, but fails those
    // whose content offset lies beyond it. On a tie the first size tried wins, hence 4096 when
    // nothing matches.
    quint32 meilleure = 4096;
    int meilleurScore = -1;
    for (const quint32 taille : {4096u, 1024u, 2048u, 8192u, 16384u, 32768u, 65536u, 512u}) {
        int score = 0;
        for (qint64 debut = taille; debut + taille <= fichier.size(); debut += taille)
            if (enTeteValide(QByteArrayView(fichier.constData() + debut, taille), taille, 0))
                ++score;
        if (score > meilleurScore) {
            meilleurScore = score;
            meilleure = taille;
        }
    }
    return meilleure;
}

// Pages de la liste libre, d'après l'en-tête : des pages effacées, à ne pas relire.
QSet<quint32> pagesLibres(const Pages &pages, quint32 premierTronc)
{
    // A trunk page holds the next trunk's number, a count, then that many leaf page numbers. Both
    // trunks and leaves go into the set, which also stops a chain that loops back on itself.
    QSet<quint32> libres;
    quint32 tronc = premierTronc;
    while (tronc != 0 && !libres.contains(tronc) && libres.size() < 1000000) {
        const QByteArrayView page = pages.page(tronc);
        if (page.size() < 8)
            break;
        libres.insert(tronc);
        const quint32 n = be32(page.data() + 4);
        // The count may come from a damaged page, so the loop is also bounded by the page: at most
        // 1022 numbers fit in 4096 bytes.
        for (quint32 i = 0; i < n && 8 + 4 * (i + 1) <= quint32(page.size()); ++i)
            libres.insert(be32(page.data() + 8 + 4 * i));
        tronc = be32(page.data());
    }
    return libres;
}

// Colonnes texte d'un enregistrement (format des enregistrements SQLite) ; rien s'il est
// incohérent.
std::optional<QList<QByteArray>> textesEnregistrement(const QByteArray &charge)
{
    // A record is a header, made of its own size and one type per column, then the column bodies
    // in the same order. Two cursors advance together, type through the header and corps through
    // the bodies, so even columns that are not kept must be stepped over by their exact size.
    const char *debut = charge.constData();
    const char *fin = debut + charge.size();
    int lus = 0;
    const auto tailleEntete = varint(debut, fin, lus);
    // The header size includes the bytes that encode it, so it cannot be smaller than lus.
    if (!tailleEntete || *tailleEntete > quint64(charge.size()) || *tailleEntete < quint64(lus))
        return std::nullopt;
    const char *type = debut + lus;
    const char *finEntete = debut + *tailleEntete;
    const char *corps = finEntete;
    QList<QByteArray> textes;
    while (type < finEntete) {
        const auto serie = varint(type, finEntete, lus);
        if (!serie)
            return std::nullopt;
        type += lus;
        quint64 taille = 0;
        // Body sizes for types 0 to 9: type 5 is a 6-byte integer, 6 and 7 take 8 bytes, and 0, 8
        // and 9 have no body. From 12 up the size is in the type itself, odd values being text: 23
        // means (23 - 12) / 2 = 5 bytes of text.
        static constexpr std::array<quint64, 10> fixes{0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
        if (*serie < 10)
            taille = fixes[*serie];
        else if (*serie >= 12)
            taille = (*serie - 12) / 2;
        else
            return std::nullopt;
        // Compares with the remaining length before moving corps, since a damaged size could carry
        // the pointer past the end.
        if (quint64(fin - corps) < taille)
            return std::nullopt;
        if (*serie >= 13 && *serie % 2 == 1)
            textes.append(QByteArray(corps, qsizetype(taille)));
        corps += taille;
    }
    return textes;
}

// Works over borrowed pages and a borrowed result, which must outlive it. The b-tree methods fill
// debordements as they go, so the set is complete only once every page has been through them;
// fouiller must wait until then.
struct Lecteur
{
    const Pages &pages;
    LecturePages &resultat;
    QSet<quint32> debordements; // pages de suite des cellules lues : jamais fouillées

    void garder(const QByteArray &texte)
    {
        // Other text columns, such as plain keys, are neither values nor fragments. Text that
        // opens like an object but does not parse is kept as a fragment.
        if (!texte.startsWith('{'))
            return;
        QJsonParseError erreur{};
        const QJsonDocument doc = QJsonDocument::fromJson(texte, &erreur);
        if (erreur.error == QJsonParseError::NoError && doc.isObject())
            resultat.valeurs.append(doc.object());
        else
            resultat.fragments.append(texte);
    }

    // La charge entière d'une cellule, suite de débordement comprise ; incomplète = false.
    bool charge(const char *local, quint32 tailleLocale, quint64 total, quint32 debordement, QByteArray &sortie)
    {
        // Starts with the bytes held in the cell, then follows the chain: each overflow page gives
        // the next page number in 4 bytes, then up to utile - 4 bytes of data. A missing page or a
        // loop returns false, but sortie keeps what was gathered, which the caller searches for a
        // fragment.
        sortie = QByteArray(local, tailleLocale);
        QSet<quint32> vues;
        quint32 suivante = debordement;
        while (quint64(sortie.size()) < total) {
            const QByteArrayView page = pages.page(suivante);
            if (page.isEmpty() || vues.contains(suivante))
                return false;
            vues.insert(suivante);
            // Noted even if the chain breaks further on, so that this page is not searched again
            // as if it stood alone.
            debordements.insert(suivante);
            const quint64 reste = total - quint64(sortie.size());
            const quint32 part = quint32(std::min<quint64>(pages.utile - 4, reste));
            sortie.append(page.data() + 4, part);
            suivante = be32(page.data());
        }
        return true;
    }

    // Each cell is judged alone: a bad one is skipped and the rest of the page is still read.
    // Child pages are not followed, because lirePages visits pages by number, so a broken parent
    // does not hide its children.
    void lirePageIndex(QByteArrayView page, quint32 decalage)
    {
        const auto type = static_cast<quint8>(page[decalage]);
        const quint32 entete = type == indexInterieur ? 12 : 8;
        const quint32 cellules = be16(page.data() + decalage + 3);
        const quint32 U = pages.utile;
        // With U = 4096, X is 1002 and M is 489. A payload of 5000 bytes gives K = 489 + 4511 %
        // 4092 = 908, which fits, so 908 bytes stay in the cell and exactly one overflow page
        // holds the other 4092. A payload of 3000 gives K = 3000, above X, so only 489 stay.
        const quint32 X = ((U - 12) * 64 / 255) - 23; // charge locale maximale d'un index
        const quint32 M = ((U - 12) * 32 / 255) - 23;
        for (quint32 i = 0; i < cellules; ++i) {
            const quint32 pos = be16(page.data() + decalage + entete + 2 * i);
            // The offset comes from a page that may be damaged: it must fall after the pointer
            // array and inside the usable area.
            if (pos < decalage + entete + 2 * cellules || pos >= U)
                continue;
            // An interior cell begins with the 4-byte number of its left child; the payload length
            // comes after it.
            const char *cellule = page.data() + pos + (type == indexInterieur ? 4 : 0);
            const char *finPage = page.data() + U;
            int lus = 0;
            const auto total = varint(cellule, finPage, lus);
            if (!total || *total == 0)
                continue;
            quint32 locale = quint32(std::min<quint64>(*total, X));
            if (*total > X) {
                const quint32 K = M + quint32((*total - M) % (U - 4));
                locale = K <= X ? K : M;
            }
            const char *local = cellule + lus;
            const bool deborde = *total > locale;
            // The local part, plus the 4-byte overflow page number when there is one, must end
            // inside the page before either is read.
            if (local + locale + (deborde ? 4 : 0) > finPage)
                continue;
            QByteArray octets;
            const bool complete = charge(local, locale, *total, deborde ? be32(local + locale) : 0, octets);
            const auto textes = complete ? textesEnregistrement(octets) : std::nullopt;
            if (!textes) {
                // La suite est perdue : ce qui reste peut encore dire ce que c'était.
                const qsizetype json = octets.indexOf("{\"");
                if (json >= 0)
                    resultat.fragments.append(octets.mid(json));
                continue;
            }
            for (const QByteArray &texte : *textes)
                garder(texte);
        }
    }

    // Page d'une table à rowid (le cache par élément) : seules ses pages de suite sont notées.
    void noterDebordementsTable(QByteArrayView page, quint32 decalage)
    {
        // Only called for leaf pages, hence the fixed 8-byte header. The cells' text is not
        // collected; their chains are walked so that fouiller does not mistake these pages for
        // damaged ones.
        const quint32 cellules = be16(page.data() + decalage + 3);
        const quint32 U = pages.utile;
        // Table leaves keep more locally than indexes: X is 4061 for 4096-byte pages. A payload of
        // 10000 bytes gives K = 489 + 9511 % 4092 = 1816, leaving 8184 bytes, which is two
        // overflow pages.
        const quint32 X = U - 35;
        const quint32 M = ((U - 12) * 32 / 255) - 23;
        for (quint32 i = 0; i < cellules; ++i) {
            const quint32 pos = be16(page.data() + decalage + 8 + 2 * i);
            if (pos < decalage + 8 + 2 * cellules || pos >= U)
                continue;
            const char *finPage = page.data() + U;
            int lus = 0;
            const auto total = varint(page.data() + pos, finPage, lus);
            int lusRowid = 0;
            // The rowid lies between the length and the payload, so its width must be known to
            // find the overflow number. Payloads up to X have no chain.
            if (!total || !varint(page.data() + pos + lus, finPage, lusRowid) || *total <= X)
                continue;
            const quint32 K = M + quint32((*total - M) % (U - 4));
            const quint32 locale = K <= X ? K : M;
            const char *local = page.data() + pos + lus + lusRowid;
            if (local + locale + 4 > finPage)
                continue;
            QSet<quint32> vues;
            quint64 lu = locale;
            for (quint32 suivante = be32(local + locale); lu < *total && !vues.contains(suivante);) {
                const QByteArrayView suite = pages.page(suivante);
                if (suite.isEmpty())
                    break;
                vues.insert(suivante);
                debordements.insert(suivante);
                lu += U - 4;
                suivante = be32(suite.data());
            }
        }
    }

    // Page à l'en-tête écrasé : les objets JSON entiers qu'elle porte encore.
    void fouiller(QByteArrayView page)
    {
        // Looks for each {" and counts braces up to the matching one. Braces inside strings do not
        // count, and a backslash protects the character after it: in {"a":"}"} the first closing
        // brace is text and the object ends at the last one.
        qsizetype debut = 0;
        bool trouve = false;
        while ((debut = page.indexOf(QByteArrayView("{\""), debut)) >= 0) {
            int profondeur = 0;
            bool texte = false;
            bool echappe = false;
            qsizetype fin = -1;
            for (qsizetype i = debut; i < page.size(); ++i) {
                const char c = page[i];
                if (texte) {
                    if (echappe)
                        echappe = false;
                    else if (c == '\\')
                        echappe = true;
                    else if (c == '"')
                        texte = false;
                } else if (c == '"') {
                    texte = true;
                } else if (c == '{') {
                    ++profondeur;
                } else if (c == '}' && --profondeur == 0) {
                    fin = i + 1;
                    break;
                }
            }
            if (fin < 0) {
                // Coupé par la fin de la page ou par le dommage : un fragment.
                resultat.fragments.append(page.sliced(debut).toByteArray());
                // The open object runs to the end of the page, so everything left is already in
                // the fragment.
                break;
            }
            const QJsonDocument doc = QJsonDocument::fromJson(page.sliced(debut, fin - debut).toByteArray());
            if (doc.isObject()) {
                resultat.valeurs.append(doc.object());
                trouve = true;
                // Resumes after the whole object, so that objects nested in it are not returned a
                // second time.
                debut = fin;
            } else {
                resultat.fragments.append(page.sliced(debut, fin - debut).toByteArray());
                // Steps past this {" only, so that a sound object inside the unparsable stretch
                // can still be found.
                debut += 2;
            }
        }
        // Fragments alone do not make a page readable: without one whole object it counts as lost.
        if (!trouve)
            ++resultat.pagesIllisibles;
    }
};

} // namespace

// Settles the page size first, then the free pages, then reads b-tree pages, and searches the
// remaining ones last. The order matters: page boundaries depend on the size, and the search
// relies on the free and overflow sets.
LecturePages lirePages(const QByteArray &fichier, const QByteArray &journalWal)
{
    LecturePages resultat;
    Pages pages;
    pages.fichier = &fichier;
    quint32 tailleJournal = 0;
    pages.depuisJournal = tramesJournal(journalWal, tailleJournal);

    // The length is given explicitly so that the signature's closing zero byte is compared as
    // well.
    const bool enTeteLisible = fichier.size() >= 100 && fichier.startsWith(QByteArrayView("SQLite format 3\0", 16));
    quint32 taille = 0;
    quint32 reserve = 0;
    if (enTeteLisible) {
        taille = be16(fichier.constData() + 16);
        if (taille == 1)
            taille = 65536;
        reserve = static_cast<quint8>(fichier[20]);
    }
    // The header comes first, then the journal, then the guess. A lost header leaves taille at 0,
    // which is not valid and leads here too.
    if (!taillePageValide(taille) || reserve >= taille / 2) {
        taille = tailleJournal ? tailleJournal : devinerTaille(fichier);
        reserve = 0;
    }
    if (tailleJournal && tailleJournal != taille)
        pages.depuisJournal.clear(); // journal d'une autre base
    pages.taille = taille;
    pages.utile = taille - reserve;

    QSet<quint32> libres;
    // Tests the header's own size field again, because taille may by now come from the journal or
    // the guess. The free list start is used only if that field was sound.
    if (enTeteLisible && taillePageValide(be16(fichier.constData() + 16) == 1 ? 65536u : be16(fichier.constData() + 16)))
        libres = pagesLibres(pages, be32(fichier.constData() + 32));

    Lecteur lecteur{pages, resultat, {}};
    const quint32 nombre = pages.nombre();
    // En-tête perdu : la liste libre se reconnaît encore à ses pages-troncs (suivante, nombre,
    // numéros de pages, tous plausibles) ; leurs feuilles tiennent des données effacées.
    if (!enTeteLisible || libres.isEmpty()) {
        // With 4096-byte pages a trunk lists at most 1022 leaves. Requiring n to be non-zero rules
        // out blank pages, and bounding it first keeps the loop below inside the page.
        const auto estTronc = [&](QByteArrayView page) {
            const quint32 n = be32(page.data() + 4);
            if (be32(page.data()) > nombre || n > pages.utile / 4 - 2 || n == 0)
                return false;
            for (quint32 i = 0; i < n; ++i) {
                const quint32 feuille = be32(page.data() + 8 + 4 * i);
                if (feuille < 2 || feuille > nombre)
                    return false;
            }
            return true;
        };
        // Page 1 holds the schema and cannot be a trunk. Pages with a plausible b-tree header are
        // left out, so that live data is not taken for free space.
        for (quint32 numero = 2; numero <= nombre; ++numero) {
            const QByteArrayView page = pages.page(numero);
            if (page.size() >= 8 && !enTeteValide(page, pages.utile, 0) && estTronc(page))
                libres.unite(pagesLibres(pages, numero));
        }
    }
    // D'abord les pages de b-tree, qui disent aussi quelles pages sont des suites ; puis
    // la fouille des autres (en-tête écrasé).
    QList<quint32> aFouiller;
    for (quint32 numero = 1; numero <= nombre; ++numero) {
        if (libres.contains(numero))
            continue;
        const QByteArrayView page = pages.page(numero);
        if (page.isEmpty())
            continue;
        // On page 1 the b-tree header comes after the 100-byte file header.
        const quint32 decalage = numero == 1 ? 100 : 0;
        if (!enTeteValide(page, pages.utile, decalage)) {
            aFouiller.append(numero);
            continue;
        }
        const auto type = static_cast<quint8>(page[decalage]);
        // Interior index pages are read as well as leaves because their cells carry records of
        // their own. Interior table pages hold only child numbers and rowids, so they match
        // neither branch.
        if (type == indexInterieur || type == indexFeuille)
            lecteur.lirePageIndex(page, decalage);
        else if (type == tableFeuille)
            lecteur.noterDebordementsTable(page, decalage);
    }
    // Fichier coupé : les pages annoncées par l'en-tête (ou la fin d'une page) manquent.
    const quint32 annoncees = enTeteLisible ? be32(fichier.constData() + 28) : 0;
    // If the header announces 10 pages and 7 whole ones are present, 3 are added. Without a
    // readable header, annoncees is 0 and a ragged end counts as one page.
    if (fichier.size() % taille != 0 || annoncees > quint32(fichier.size() / taille))
        resultat.pagesIllisibles += int(std::max<qint64>(1, qint64(annoncees) - fichier.size() / taille));
    // Runs after the whole first pass, since a page's role as overflow may be revealed by a cell
    // on a later page.
    for (const quint32 numero : std::as_const(aFouiller)) {
        const QByteArrayView page = pages.page(numero);
        // Une page de zéros n'a jamais rien tenu.
        if (lecteur.debordements.contains(numero) || std::all_of(page.begin(), page.end(), [](char c) { return c == 0; }))
            continue;
        // Only the count is restored for page 1; values and fragments found there stay in the
        // result.
        const int avant = resultat.pagesIllisibles;
        lecteur.fouiller(page);
        // La page 1 est celle du schéma : jamais une opération.
        if (numero == 1)
            resultat.pagesIllisibles = avant;
    }
    return resultat;
}

} // namespace cerulia
