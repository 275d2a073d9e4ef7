// Pharmacie de démonstration : catalogue, lots, fournisseurs, clients, quatre-vingt-dix jours
// de ventes, caisse du jour, commandes en ligne dans chaque statut, livreurs, second compte.
#include "semence.h"

#include "auth.h"
#include "outils.h"
#include "semence_donnees.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUuid>

namespace cerulia::demo {

namespace {

using namespace semence;

// Keeps in memory what the later steps need from a product already inserted, so that lots, sales
// and orders need not read it back.
struct Produit
{
    QString id, libelle;
    double prix = 0, achat = 0;
    // The stock written with the product. The generated sales and orders do not reduce it: it is
    // the state after them, and the lots are cut to match it.
    qint64 stock = 0;
    QString statut;
};

// Fills the base step by step from a single sequence of draws. The steps share the product,
// supplier and client lists, so their order in semer() matters. An added or removed draw shifts
// the values that come after it, ids included.
class Semeur
{
public:
    // The fixed seed makes the catalogue repeat from one creation to the next with the same
    // options, ids, prices and stocks alike; dates still follow the clock. Base and options are
    // held by reference and must outlive the object.
    Semeur(Base &base, const Options &o) : m_base(base), m_o(o), m_hasard(20240517) {}
    void semer();

private:
    // Builds the id from the seeded generator instead of asking Qt for a random one, which would
    // differ on each creation. Each call uses sixteen draws.
    QString id()
    {
        QByteArray b(16, '\0');
        for (char &c : b)
            c = char(m_hasard.bounded(256));
        // Marks the UUID as version 4: the low half of the byte is kept and the high half becomes
        // 4, so 0xAB turns into 0x4B.
        b[6] = char((b[6] & 0x0f) | 0x40);
        // Sets the two top bits to the standard variant: 0xFF becomes 0xBF.
        b[8] = char((b[8] & 0x3f) | 0x80);
        return QUuid::fromRfc4122(b).toString(QUuid::WithoutBraces);
    }
    // Both ends are included. bounded() leaves out its upper limit, hence the + 1: entre(0, 7)
    // draws among eight values. max must not be below min.
    int entre(int min, int max) { return min + int(m_hasard.bounded(max - min + 1)); }
    // The draw runs from 0 to 99, so 0 never succeeds and 100 always does.
    bool chance(int pourcent) { return int(m_hasard.bounded(100)) < pourcent; }
    QString instant(const QDateTime &t) const { return horodatage(t); }
    QString codeBarre();
    void catalogue();
    void grandCatalogue();
    QByteArray photoProduit(int rang);
    void fournisseursEtLots();
    void clients();
    void historique();
    void commandes();
    QString ordonnancePdf();
    QString ordonnanceImage();

    Base &m_base;
    const Options &m_o;
    QRandomGenerator m_hasard;
    // Read once, so that dates computed at different steps are relative to the same moment, even
    // if the seeding takes a while.
    QDateTime m_maintenant = QDateTime::currentDateTimeUtc();
    QString m_pharmacie;
    // Filled by one of the two catalogues and left unchanged afterwards: historique() and
    // commandes() keep pointers to its elements, which an append could invalidate.
    QList<Produit> m_produits;
    QStringList m_fournisseurs;
    QList<std::pair<QString, QString>> m_clients; // id, nom
    // Number of the last invoice given out, handed over to the pharmacy's row at the end of
    // historique().
    qint64 m_factures = 0;
};

QString Semeur::codeBarre()
{
    // EAN-13 en « 2 » : numéros à usage interne, jamais attribués à un fabricant réel.
    QString c = QStringLiteral("2") + QString::number(entre(0, 9));
    // Ten more digits bring the code to twelve; the check digit makes thirteen. Nothing rules out
    // drawing a code twice, and the index on code_barre accepts it.
    for (int i = 0; i < 10; ++i)
        c += QString::number(entre(0, 9));
    // Digits weigh 1 and 3 in turn, starting with 1, and the last digit brings the sum up to a
    // multiple of ten. For 210000000000 the sum is 2 + 3 = 5, so the check digit is 5. The second
    // % 10 turns a result of 10 into 0.
    int somme = 0;
    for (int i = 0; i < 12; ++i)
        somme += c[i].digitValue() * (i % 2 ? 3 : 1);
    return c + QString::number((10 - somme % 10) % 10);
}

// Makes one product for each molecule, presentation and pack size. The position of the
// presentation and of the pack both weigh on the price, so reordering the data changes prices.
void Semeur::catalogue()
{
    int n = 0;
    for (const Molecule &m : molecules) {
        const QStringList presentations = QString::fromUtf8(m.presentations).split(QLatin1Char(';'));
        for (qsizetype i = 0; i < presentations.size(); ++i) {
            // Presentations are written « forme:dosage » and separated by semicolons. The cut is
            // at the first colon; anything after it belongs to the dosage.
            const QString forme = presentations[i].section(QLatin1Char(':'), 0, 0);
            const QString dosage = presentations[i].section(QLatin1Char(':'), 1);
            const bool solide = forme.startsWith(QLatin1String("comprimé")) || forme == QLatin1String("gélule");
            const bool liquide = forme.contains(QLatin1String("sirop")) || forme.contains(QLatin1String("suspension"));
            QStringList conditionnements{QStringLiteral("Unité")};
            if (solide)
                conditionnements = m.ordonnance ? QStringList{QStringLiteral("Boîte de 10"), QStringLiteral("Boîte de 30")}
                                                : QStringList{QStringLiteral("Boîte de 10"), QStringLiteral("Boîte de 30"),
                                                              QStringLiteral("Boîte de 100")};
            else if (liquide)
                conditionnements = {QStringLiteral("Flacon de 100 ml"), QStringLiteral("Flacon de 200 ml")};
            else if (forme == QLatin1String("injectable"))
                conditionnements = {QStringLiteral("Ampoule"), QStringLiteral("Boîte de 10 ampoules")};
            for (qsizetype k = 0; k < conditionnements.size(); ++k) {
                Produit p;
                p.id = id();
                // Le dosage a son propre champ : le libellé ne le répète pas (le comptoir les montre ensemble).
                p.libelle = QStringLiteral("%1 %2").arg(QString::fromUtf8(m.dci), forme);
                // The first pack keeps the plain label and the others name theirs, which tells
                // apart the packs of one presentation.
                if (k > 0)
                    p.libelle += QStringLiteral(" (") + conditionnements[k].toLower() + QStringLiteral(")");
                // Grows by 35 % per presentation, then with the pack, and varies by 10 % either
                // way. The second presentation in its second pack with a middle draw gives 1.35 ×
                // 2.6 × 1.0 = 3.51.
                const double facteur = (1.0 + 0.35 * double(i)) * (k == 0 ? 1.0 : k == 1 ? 2.6 : 8.0) * (0.9 + double(entre(0, 20)) / 100.0);
                // Rounded to the nearest 500, with 500 as the least. A base price of 2000 and a
                // factor of 3.51 give 7020, so 7000.
                p.prix = std::max(500.0, std::round(double(m.prixBase) * facteur / 500.0) * 500.0);
                // Between 62 and 76 % of the selling price, to the nearest 50: 70 % of 7000 is
                // 4900. As the price is at least 500, the rounding cannot push the cost up to it
                // and the margin stays positive.
                p.achat = std::round(p.prix * double(entre(62, 76)) / 100.0 / 50.0) * 50.0;
                const int seuil = m.ordonnance ? 5 : 10;
                // A single draw decides both status and stock: 6 % out of stock, 4 % withdrawn, 12
                // % active but at or under the threshold, and the remaining 78 % well supplied.
                const int tirage = entre(1, 100);
                p.statut = QStringLiteral("ACTIF");
                if (tirage <= 6) {
                    p.stock = 0;
                    p.statut = QStringLiteral("RUPTURE");
                } else if (tirage <= 10) {
                    p.stock = entre(0, 20);
                    p.statut = QStringLiteral("RETIRE");
                } else if (tirage <= 22) {
                    // At or below the threshold, so that the dashboard's stock alert has something
                    // to count.
                    p.stock = entre(1, seuil);
                } else {
                    // Starts five units above the threshold, clear of that alert.
                    p.stock = entre(seuil + 5, 160);
                }
                const bool avecCode = chance(90);
                // Nineteen columns for nineteen values, in the same order. The code is padded to
                // four digits, so the seventh product is P0007. The creation date, 200 days back,
                // comes before the oldest lot and the oldest sale. A product without a bar code
                // stores NULL, and then no digits are drawn.
                m_base.executer(
                    QStringLiteral("INSERT INTO medicaments (id, pharmacie_id, libelle, dci, code, code_barre, forme, dosage, "
                                   "conditionnement, categorie, fabricant, description, prix, prix_achat, stock, seuil_alerte, "
                                   "necessite_ordonnance, statut, cree_le) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                    {p.id, m_pharmacie, p.libelle, QString::fromUtf8(m.dci), QStringLiteral("P%1").arg(++n, 4, 10, QLatin1Char('0')),
                     avecCode ? QVariant(codeBarre()) : QVariant(), forme, dosage, conditionnements[k],
                     QString::fromUtf8(m.categorie),
                     QString::fromUtf8(laboratoires[m_hasard.bounded(int(std::size(laboratoires)))]), QVariant(), p.prix,
                     p.achat, p.stock, seuil, m.ordonnance ? 1 : 0, p.statut, instant(m_maintenant.addDays(-200))});
                // Appended once complete, as the list holds a copy that would not see later
                // changes to p.
                m_produits.append(p);
            }
        }
    }
}

QByteArray Semeur::photoProduit(int rang)
{
    // Une boîte de couleur avec l'initiale : de vraies images PNG, petites.
    QImage image(96, 96, QImage::Format_RGB32);
    // Each rank moves the hue by 47 degrees around the circle: rank 8 gives 376, so 16. The
    // picture depends on the rank alone and uses no draw, so changing it does not disturb the
    // other data.
    image.fill(QColor::fromHsv((rang * 47) % 360, 90, 235));
    QPainter peintre(&image);
    peintre.setPen(QColor::fromHsv((rang * 47) % 360, 200, 120));
    peintre.setBrush(Qt::white);
    peintre.drawRoundedRect(QRect(18, 26, 60, 44), 6, 6);
    QFont f = peintre.font();
    f.setPixelSize(26);
    f.setBold(true);
    peintre.setFont(f);
    // The remainder keeps at most two digits, which fit in the box: rank 108 shows 8. Drawing text
    // with Qt needs a QGuiApplication.
    peintre.drawText(QRect(18, 26, 60, 44), Qt::AlignCenter, QString::number(rang % 100));
    // The painter must let go of the image before it is saved.
    peintre.end();
    QByteArray octets;
    QBuffer tampon(&octets);
    // The buffer writes straight into octets, which holds the finished PNG once save() returns.
    tampon.open(QIODevice::WriteOnly);
    image.save(&tampon, "PNG");
    return octets;
}

// Grande officine pour les mesures : n produits tirés des molécules, un sur huit avec photo.
void Semeur::grandCatalogue()
{
    // Flattens the data into one list of pairs, so that the loop below can walk through it by
    // plain index. The pairs point into molecules rather than copying its entries.
    QList<std::pair<const Molecule *, QString>> presentations;
    for (const Molecule &m : molecules)
        for (const QString &p : QString::fromUtf8(m.presentations).split(QLatin1Char(';')))
            presentations.append({&m, p});
    for (int n = 0; n < m_o.produits; ++n) {
        // Starts again at the beginning when the list runs out, so any number of products can be
        // made. The number in the label, n + 1, tells the repeats apart.
        const auto &[m, presentation] = presentations[n % presentations.size()];
        const QString forme = presentation.section(QLatin1Char(':'), 0, 0);
        const QString dosage = presentation.section(QLatin1Char(':'), 1);
        Produit p;
        p.id = id();
        p.libelle = QStringLiteral("%1 %2 %3 n° %4").arg(QString::fromUtf8(m->dci), dosage, forme).arg(n + 1);
        // Varies from 0.8 to 1.4 times the base price, then rounds to 500: 2000 × 1.1 = 2200 gives
        // 2000.
        p.prix = std::max(500.0, std::round(double(m->prixBase) * (0.8 + double(entre(0, 60)) / 100.0) / 500.0) * 500.0);
        p.achat = std::round(p.prix * double(entre(62, 76)) / 100.0 / 50.0) * 50.0;
        const int seuil = m->ordonnance ? 5 : 10;
        const int tirage = entre(1, 100);
        // Status and stock read the same draw with different limits. From 1 to 5 the product is
        // out of stock, from 6 to 8 withdrawn with a low stock, from 9 to 20 active with a low
        // stock, and beyond that well supplied.
        p.statut = tirage <= 5 ? QStringLiteral("RUPTURE") : tirage <= 8 ? QStringLiteral("RETIRE") : QStringLiteral("ACTIF");
        p.stock = tirage <= 5 ? 0 : tirage <= 20 ? entre(1, seuil) : entre(seuil + 5, 160);
        // Starts with the first product: a catalogue of 1000 gets 125 photos.
        const bool photo = n % 8 == 0;
        const QByteArray image = photo ? photoProduit(n) : QByteArray();
        // The photo, its type and its key are filled together or left NULL together. Codes are
        // five digits wide here, from P00001 on, to leave room for a large catalogue.
        m_base.executer(
            QStringLiteral("INSERT INTO medicaments (id, pharmacie_id, libelle, dci, code, code_barre, forme, dosage, "
                           "conditionnement, categorie, fabricant, prix, prix_achat, stock, seuil_alerte, "
                           "necessite_ordonnance, statut, photo, photo_type, photo_cle, cree_le) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {p.id, m_pharmacie, p.libelle, QString::fromUtf8(m->dci), QStringLiteral("P%1").arg(n + 1, 5, 10, QLatin1Char('0')),
             chance(90) ? QVariant(codeBarre()) : QVariant(), forme, dosage, QStringLiteral("Boîte de 10"),
             QString::fromUtf8(m->categorie), QString::fromUtf8(laboratoires[m_hasard.bounded(int(std::size(laboratoires)))]),
             p.prix, p.achat, p.stock, seuil, m->ordonnance ? 1 : 0, p.statut,
             photo ? QVariant(image) : QVariant(), photo ? QVariant(QStringLiteral("image/png")) : QVariant(),
             photo ? QVariant(QStringLiteral("photos/%1/semence").arg(p.id)) : QVariant(), instant(m_maintenant.addDays(-200))});
        m_produits.append(p);
    }
}

// Needs the products already in m_produits. Each supplier's id is kept, because the lots pick one
// at random.
void Semeur::fournisseursEtLots()
{
    for (const auto &f : fournisseurs) {
        m_fournisseurs << id();
        m_base.executer(QStringLiteral("INSERT INTO fournisseurs (id, pharmacie_id, nom, telephone, adresse, cree_le) VALUES (?, ?, ?, ?, ?, ?)"),
                        {m_fournisseurs.last(), m_pharmacie, QString::fromUtf8(f[0]), QString::fromUtf8(f[1]),
                         QString::fromUtf8(f[2]), instant(m_maintenant.addDays(-300))});
    }
    const QDate aujourdhui = m_maintenant.date();
    for (const Produit &p : std::as_const(m_produits)) {
        // Nothing remains of a product that is out of stock, so it gets neither lot nor reception.
        if (p.stock <= 0)
            continue;
        // Un ou deux lots dont les restes font le stock ; quelques-uns périment bientôt.
        const int nbLots = p.stock > 30 && chance(50) ? 2 : 1;
        qint64 reste = p.stock;
        for (int l = 0; l < nbLots; ++l) {
            // The last lot takes whatever is left, so the remainders add up to the stock whatever
            // the rounding: 41 units in two lots make 20, then 21.
            const qint64 restant = l + 1 == nbLots ? reste : reste / 2;
            reste -= restant;
            // About one lot in eleven expires within 10 to 85 days; the others have at least 120
            // days left.
            const int jours = chance(9) ? entre(10, 85) : entre(120, 900);
            // Received 5 to 120 days ago, up to ten hours earlier in the day, which falls after
            // the product's creation.
            const QDateTime recu = m_maintenant.addDays(-entre(5, 120)).addSecs(-entre(0, 36000));
            const QString lot = id();
            // Takes up to four letters from the label. The KD form separates accents from their
            // letters, and the pattern then drops accents, spaces and digits: « Épin » gives EPIN.
            // The year is next year's, not the one of the expiry date, and the letter runs from A
            // to H. The number need not be unique, as the row has its own id.
            const QString numero = QStringLiteral("%1-%2-%3")
                                       .arg(p.libelle.left(4).toUpper().normalized(QString::NormalizationForm_KD)
                                                .remove(QRegularExpression(QStringLiteral("[^A-Z]"))))
                                       .arg(aujourdhui.year() + 1)
                                       .arg(QChar(QLatin1Char('A' + entre(0, 7))));
            // What came in is at least what remains; the difference stands for units already gone.
            const qint64 recue = restant + entre(0, 40);
            m_base.executer(QStringLiteral("INSERT INTO lots (id, pharmacie_id, medicament_id, fournisseur_id, numero_lot, "
                                           "date_peremption, quantite, restant, prix_achat, recu_le) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                            {lot, m_pharmacie, p.id, m_fournisseurs[m_hasard.bounded(int(m_fournisseurs.size()))], numero,
                             aujourdhui.addDays(jours).toString(Qt::ISODate), recue, restant, p.achat, instant(recu)});
            // The movement records the full quantity received, not the remainder, with the lot's
            // id as its reference and the same moment as the lot.
            m_base.executer(QStringLiteral("INSERT INTO mouvements (id, pharmacie_id, medicament_id, nature, quantite, stock_apres, "
                                           "reference, cree_le) VALUES (?, ?, ?, 'RECEPTION', ?, ?, ?, ?)"),
                            {id(), m_pharmacie, p.id, recue, p.stock, lot, instant(recu)});
        }
    }
}

void Semeur::clients()
{
    // The fixed number also guarantees that historique() has clients to draw from. First and last
    // names are drawn separately, so two clients can share a name and only the id tells them
    // apart.
    for (int i = 0; i < 40; ++i) {
        const QString nom = QStringLiteral("%1 %2").arg(QString::fromUtf8(prenoms[m_hasard.bounded(int(std::size(prenoms)))]),
                                                        QString::fromUtf8(noms[m_hasard.bounded(int(std::size(noms)))]));
        const QString cid = id();
        // The lower limit of the draw keeps the phone number at seven digits after the prefix
        // without padding. The youngest client dates from 95 days ago, before the oldest sale,
        // which is 89 days old at most in whole days.
        m_base.executer(QStringLiteral("INSERT INTO clients (id, pharmacie_id, nom, telephone, adresse, notes, cree_le) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                        {cid, m_pharmacie, nom, QStringLiteral("+22462%1").arg(entre(1000000, 9999999)),
                         chance(70) ? QVariant(QStringLiteral("%1, Conakry").arg(QString::fromUtf8(quartiers[m_hasard.bounded(int(std::size(quartiers)))])))
                                    : QVariant(),
                         chance(15) ? QVariant(QStringLiteral("Allergie à la pénicilline")) : QVariant(),
                         instant(m_maintenant.addDays(-entre(95, 400)))});
        m_clients.append({cid, nom});
    }
}

// Needs the catalogue and the clients. Each sale goes in before its lines and its repayments,
// which refer to it.
void Semeur::historique()
{
    // Withdrawn products are left out, but those out of stock stay: they may have sold before
    // running out.
    QList<const Produit *> vendables;
    for (const Produit &p : std::as_const(m_produits))
        if (p.statut != QLatin1String("RETIRE"))
            vendables << &p;
    const QDateTime minuit = QDateTime(m_maintenant.date(), QTime(0, 0), Qt::UTC);
    // Ninety days from the oldest to today, so that invoice numbers grow with time.
    for (int jour = 89; jour >= 0; --jour) {
        const QDate date = m_maintenant.date().addDays(-jour);
        // Day 7 is Sunday in Qt, with fewer sales.
        const int nombre = date.dayOfWeek() == 7 ? entre(5, 10) : entre(12, 26);
        QList<QDateTime> moments;
        for (int i = 0; i < nombre; ++i) {
            // Between 8:00 and 20:00 UTC.
            QDateTime t = QDateTime(date, QTime(0, 0), Qt::UTC).addSecs(8 * 3600 + entre(0, 12 * 3600));
            // Places the sale between 5 and 95 % of the time elapsed since midnight: at 10:00, a
            // draw of 50 gives 5:00. The sale may therefore precede the usual opening hour.
            if (jour == 0) // aujourd'hui : des ventes déjà passées, jamais à venir
                t = minuit.addSecs(qint64(double(minuit.secsTo(m_maintenant)) * double(entre(5, 95)) / 100.0));
            moments << t;
        }
        // Moments are drawn in no order. Sorting them before numbering keeps the invoices of a day
        // in the order of their times.
        std::sort(moments.begin(), moments.end());
        for (const QDateTime &t : std::as_const(moments)) {
            // 58 % cash, 26 % mobile money, 7 % card and 9 % credit.
            const int tirage = entre(1, 100);
            const QString mode = tirage <= 58 ? QStringLiteral("ESPECES")
                : tirage <= 84                 ? QStringLiteral("MOBILE_MONEY")
                : tirage <= 91                 ? QStringLiteral("CARTE")
                                               : QStringLiteral("CREDIT");
            const bool credit = mode == QLatin1String("CREDIT");
            // A credit sale needs a debtor, so it has a client without fail; other sales name one
            // about once in five.
            const bool avecClient = credit || chance(20);
            const auto &client = m_clients[m_hasard.bounded(int(m_clients.size()))];
            const QString vid = id();
            double total = 0;
            QList<std::pair<const Produit *, int>> lignes;
            const int nbLignes = entre(1, 4);
            for (int l = 0; l < nbLignes; ++l) {
                // The same product can come up on two lines of one sale. The price is the
                // catalogue's current one.
                lignes.append({vendables[m_hasard.bounded(int(vendables.size()))], entre(1, 3)});
                total += lignes.last().first->prix * lignes.last().second;
            }
            // Sales are settled in full by default; the credit branch below lowers these amounts.
            double acompte = total;
            double paye = total;
            QList<std::pair<double, QString>> reglements;
            QString statut = QStringLiteral("PAYEE");
            if (credit) {
                // Half of the credits start with no deposit, the others with about 30 % to the
                // nearest 500: 3000 on 10000. On a very small sale the rounding can bring the
                // deposit down to 0.
                acompte = chance(50) ? 0 : std::round(total * 0.3 / 500.0) * 500.0;
                paye = acompte;
                // Les vieux crédits ont le plus souvent été remboursés.
                const bool rembourse = jour > 20 ? chance(80) : chance(25);
                if (rembourse || chance(20)) {
                    // A partial repayment covers about half of what is owed, to the nearest 500:
                    // after a deposit of 3000 on 10000, 7000 remain and 3500 are paid.
                    const double verse = rembourse ? total - acompte : std::round((total - acompte) / 2.0 / 500.0) * 500.0;
                    if (verse > 0) {
                        // Paid one to fifteen days after the sale, but capped at the present so
                        // that no repayment lies in the future.
                        reglements.append({verse, instant(std::min(m_maintenant, t.addDays(entre(1, 15))))});
                        paye += verse;
                    }
                }
                // The status follows from the amounts, not from the draws: with 500 owed, the
                // rounded half is 500 and settles the debt. The tolerance absorbs the inexactness
                // of doubles. A repaid credit sale keeps CREDIT as its payment mode while its
                // status is PAYEE.
                if (total - paye > 0.001)
                    statut = QStringLiteral("CREDIT");
            }
            // The counter runs on across a change of year: only the year in the number changes.
            // montant_paye includes the deposit, while reglements holds just the later payment.
            m_base.executer(QStringLiteral("INSERT INTO ventes (id, pharmacie_id, numero_facture, mode_paiement, statut, montant_total, "
                                           "montant_paye, acompte, client_id, client_nom, client_telephone, cree_le) "
                                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, ?)"),
                            {vid, m_pharmacie, QStringLiteral("FA-%1-%2").arg(t.date().year()).arg(++m_factures, 6, 10, QLatin1Char('0')),
                             mode, statut, total, paye, acompte, avecClient ? QVariant(client.first) : QVariant(),
                             avecClient ? QVariant(client.second) : QVariant(), instant(t)});
            // Ranks start at 0. Label, price and cost are copied onto the line, where the reports
            // read them.
            for (qsizetype l = 0; l < lignes.size(); ++l) {
                const Produit *p = lignes[l].first;
                m_base.executer(QStringLiteral("INSERT INTO lignes_vente (id, vente_id, rang, medicament_id, libelle, prix_unitaire, "
                                               "prix_achat, quantite) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                                {id(), vid, l, p->id, p->libelle, p->prix, p->achat, lignes[l].second});
            }
            for (const auto &[montant, le] : reglements)
                m_base.executer(QStringLiteral("INSERT INTO reglements (id, vente_id, montant, cree_le) VALUES (?, ?, ?, ?)"),
                                {id(), vid, montant, le});
        }
    }
    // Comes after the loop, once the last number is known, so that the numbering can go on from
    // there instead of starting again at 1.
    m_base.executer(QStringLiteral("UPDATE pharmacies SET compteur_facture = ? WHERE id = ?"), {m_factures, m_pharmacie});
    // La caisse du jour est ouverte depuis le matin (ou depuis une heure, tôt le matin).
    const QDateTime ouverture = std::min(minuit.addSecs(7 * 3600 + 1800), m_maintenant.addSecs(-3600));
    // ferme_le stays NULL, as the till has not been closed. At noon the opening time is 7:30; at
    // 5:00 it is 4:00.
    m_base.executer(QStringLiteral("INSERT INTO caisses (id, pharmacie_id, fond_initial, ouvert_le) VALUES (?, ?, 200000, ?)"),
                    {id(), m_pharmacie, instant(ouverture)});
}

QString Semeur::ordonnancePdf()
{
    // Une vraie ordonnance PDF (fictive), fabriquée à la création de la base.
    QBuffer tampon;
    tampon.open(QIODevice::WriteOnly);
    {
        // The inner block ends the painter first, then the writer, which completes the PDF in the
        // buffer. Reading the buffer before that would give an unfinished file.
        QPdfWriter pdf(&tampon);
        pdf.setPageSize(QPageSize(QPageSize::A5));
        // Set before the painter starts, as the coordinates below are in dots at this resolution:
        // 60 dots make 0.4 inch.
        pdf.setResolution(150);
        pdf.setTitle(QStringLiteral("Ordonnance de démonstration"));
        QPainter p(&pdf);
        QFont f = p.font();
        f.setPointSize(14);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QPointF(60, 90), QStringLiteral("Centre de santé de Dixinn (fictif)"));
        f.setPointSize(10);
        f.setBold(false);
        // f is a copy of the painter's font, so changes to it take effect only when it is set
        // again.
        p.setFont(f);
        p.drawText(QPointF(60, 140), QStringLiteral("Dr Kadiatou Loua — médecin généraliste (personnage inventé)"));
        p.drawText(QPointF(60, 170), QStringLiteral("Patient : Alpha Kamano, 34 ans — le %1").arg(m_maintenant.date().toString(QStringLiteral("dd/MM/yyyy"))));
        const QStringList lignes{QStringLiteral("1. Artéméther + luméfantrine 20/120 mg — 1 boîte, 4 cp matin et soir pendant 3 jours"),
                                 QStringLiteral("2. Paracétamol 500 mg — 1 boîte, 1 cp toutes les 6 heures si fièvre"),
                                 QStringLiteral("3. Sels de réhydratation orale — 5 sachets")};
        // The three lines fall at 240, 280 and 320. y leaves the loop at 360, which puts the
        // closing note at 420.
        qreal y = 240;
        for (const QString &l : lignes) {
            p.drawText(QPointF(60, y), l);
            y += 40;
        }
        p.drawText(QPointF(60, y + 60), QStringLiteral("Document de démonstration sans valeur médicale."));
    }
    const QString oid = id();
    // Dated an hour and a half back. The id is returned because an order refers to it.
    m_base.executer(QStringLiteral("INSERT INTO ordonnances (id, contenu, type, cree_le) VALUES (?, ?, 'application/pdf', ?)"),
                    {oid, tampon.data(), instant(m_maintenant.addSecs(-5400))});
    return oid;
}

QString Semeur::ordonnanceImage()
{
    QImage img(600, 800, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The block closes the painter before the image is encoded below.
        QPainter p(&img);
        p.setPen(QPen(Qt::darkBlue, 3));
        p.drawRect(20, 20, 560, 760);
        QFont f = p.font();
        f.setPixelSize(24);
        p.setFont(f);
        p.drawText(QPointF(50, 80), QStringLiteral("Ordonnance (fictive)"));
        f.setPixelSize(18);
        p.setFont(f);
        p.drawText(QPointF(50, 150), QStringLiteral("Amoxicilline 500 mg — 1 boîte"));
        p.drawText(QPointF(50, 190), QStringLiteral("Ibuprofène 400 mg — 1 boîte"));
        p.drawText(QPointF(50, 700), QStringLiteral("Sans valeur médicale."));
    }
    QBuffer tampon;
    tampon.open(QIODevice::WriteOnly);
    img.save(&tampon, "PNG");
    const QString oid = id();
    // Stored with its own type, two hours old, so that the demo has both an image and a PDF to
    // show.
    m_base.executer(QStringLiteral("INSERT INTO ordonnances (id, contenu, type, cree_le) VALUES (?, ?, 'image/png', ?)"),
                    {oid, tampon.data(), instant(m_maintenant.addSecs(-7200))});
    return oid;
}

void Semeur::commandes()
{
    // Orders draw on active products with at least ten units. The list must not be empty, since
    // the draw needs a positive limit.
    QList<const Produit *> actifs;
    for (const Produit &p : std::as_const(m_produits))
        if (p.statut == QLatin1String("ACTIF") && p.stock >= 10)
            actifs << &p;
    QStringList livreurs;
    const char *const nomsLivreurs[] = {"Mohamed Kaba", "Aminata Condé", "Boubacar Haba", "Fanta Millimono"};
    for (int i = 0; i < 4; ++i) {
        const QString uid = creerUtilisateur(m_base, m_o, QStringLiteral("+22466%1").arg(1000001 + i), QString(),
                                             QString::fromUtf8(nomsLivreurs[i]), QStringLiteral("LIVREUR"), QString(), QString(),
                                             instant(m_maintenant.addDays(-60)), id());
        // A courier has an id distinct from that of the user account, and commandes.livreur_id
        // refers to this one.
        livreurs << id();
        m_base.executer(QStringLiteral("INSERT INTO livreurs (id, utilisateur_id) VALUES (?, ?)"), {livreurs.last(), uid});
    }
    // Both documents are inserted before the orders that refer to them.
    const QString pdf = ordonnancePdf();
    const QString png = ordonnanceImage();
    // Describes one order to create. With lignes at 0 the order has no lines and a total of 0, as
    // when just a prescription was sent. routee gives it a routing deadline.
    struct Modele
    {
        const char *status;
        bool livraison;
        int lignes;
        QString ordonnance;
        bool routee;
        int heures; // ancienneté
    };
    // Fourteen orders covering the ten statuses used here. To show another case, add a row: the
    // loop below needs no change, unless the new status calls for a courier.
    const Modele modeles[] = {
        {"EN_ATTENTE_PAIEMENT", true, 2, {}, true, 0},   {"EN_ATTENTE_PAIEMENT", false, 2, {}, true, 1},
        {"EN_ATTENTE_PAIEMENT", false, 1, {}, false, 2},
        {"PAYEE", false, 3, {}, false, 1},                {"ORDONNANCE_A_VERIFIER", true, 0, pdf, false, 1},
        {"ORDONNANCE_A_VERIFIER", false, 2, png, false, 2}, {"ORDONNANCE_REFUSEE", false, 0, {}, false, 30},
        {"EN_PREPARATION", true, 2, {}, false, 3},        {"EN_PREPARATION", false, 1, {}, false, 4},
        {"PRETE_RETRAIT", false, 2, {}, false, 6},        {"EN_LIVRAISON", true, 3, {}, false, 5},
        {"LIVREE", true, 2, {}, false, 50},               {"RETIREE", false, 1, {}, false, 28},
        {"ANNULEE", true, 1, {}, false, 75},
    };
    int n = 0;
    for (const Modele &m : modeles) {
        const QString cid = id();
        const QString status = QString::fromLatin1(m.status);
        double total = 0;
        QList<std::pair<const Produit *, int>> lignes;
        for (int l = 0; l < m.lignes; ++l) {
            lignes.append({actifs[m_hasard.bounded(int(actifs.size()))], entre(1, 2)});
            total += lignes.last().first->prix * lignes.last().second;
        }
        // n goes up here, in the middle of the iteration, and the names and couriers below use the
        // new value: the first order takes district 0, first name 1 and last name 7. The factor 7
        // makes last names advance at another pace than first names.
        const QString quartier = QString::fromUtf8(quartiers[(n++) % int(std::size(quartiers))]);
        // The routing deadline falls four hours after the seeding. The creation time goes back by
        // the model's hours plus 1 to 50 minutes, so even an order aged 0 hours lies in the past.
        // A courier is set only for orders on their way or delivered, and an address only for home
        // delivery.
        m_base.executer(QStringLiteral("INSERT INTO commandes (id, pharmacie_id, patient_nom, status, mode_remise, adresse, ordonnance_id, "
                                       "routage_expire_le, livreur_id, montant_total, cree_le) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        {cid, m_pharmacie,
                         QStringLiteral("%1 %2").arg(QString::fromUtf8(prenoms[n % int(std::size(prenoms))]),
                                                     QString::fromUtf8(noms[(n * 7) % int(std::size(noms))])),
                         status, m.livraison ? QStringLiteral("LIVRAISON_DOMICILE") : QStringLiteral("RETRAIT_PHARMACIE"),
                         m.livraison ? QVariant(QStringLiteral("Rue %1, %2, Conakry").arg(entre(100, 900)).arg(quartier)) : QVariant(),
                         m.ordonnance.isEmpty() ? QVariant() : QVariant(m.ordonnance),
                         m.routee ? QVariant(instant(m_maintenant.addSecs(4 * 3600))) : QVariant(),
                         status == QLatin1String("EN_LIVRAISON") || status == QLatin1String("LIVREE") ? QVariant(livreurs[n % 4]) : QVariant(),
                         total, instant(m_maintenant.addSecs(-3600LL * m.heures - entre(60, 3000)))});
        // Label and unit price are copied from the product, the same figures as in the total
        // above.
        for (qsizetype l = 0; l < lignes.size(); ++l)
            m_base.executer(QStringLiteral("INSERT INTO lignes_commande (id, commande_id, rang, medicament_id, libelle, prix, quantite) "
                                           "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                            {id(), cid, l, lignes[l].first->id, lignes[l].first->libelle, lignes[l].first->prix, lignes[l].second});
    }
}

void Semeur::semer()
{
    // Drawn first, because the rows written by the other steps carry this id.
    m_pharmacie = id();
    m_base.executer(QStringLiteral("INSERT INTO pharmacies (id, nom, adresse, telephone, email, description, horaires, numero_autorisation, "
                                   "garde_permanente, latitude, longitude, statut, cree_le) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, 'ACTIVE', ?)"),
                    {m_pharmacie, QStringLiteral("Pharmacie de la Corniche (démo)"),
                     QStringLiteral("Boulevard du Commerce, Kaloum, Conakry"), QStringLiteral("+224620000100"),
                     QStringLiteral("contact@corniche.demo"),
                     QStringLiteral("Pharmacie de démonstration : conseil, ordonnances, livraison à domicile dans Conakry."),
                     QStringLiteral("Lun–Sam 8h–21h, Dim 9h–13h"), QStringLiteral("AUT-GN-DEMO-0173"), 9.5092, -13.7122,
                     instant(m_maintenant.addDays(-400))});
    // Created after the pharmacy, to which this account is attached as administrator. The email is
    // put in lower case before it is stored.
    creerUtilisateur(m_base, m_o, m_o.telephoneDemo, m_o.emailDemo.toLower(), QStringLiteral("Mariama Sylla (démo)"),
                     QStringLiteral("ADMIN_PHARMACIE"), m_pharmacie, m_o.motDePasseDemo, instant(m_maintenant.addDays(-400)), id());
    // Second compte : se connecte, mais n'administre aucune pharmacie.
    creerUtilisateur(m_base, m_o, m_o.telephoneSecond, QString(), QStringLiteral("Ousmane Touré (démo)"),
                     QStringLiteral("PATIENT"), QString(), m_o.motDePasseSecond, instant(m_maintenant.addDays(-100)), id());
    // A positive number of products asks for the large catalogue; 0 gives the ordinary one. Both
    // fill m_produits, so the steps that follow do not differ.
    if (m_o.produits > 0)
        grandCatalogue();
    else
        catalogue();
    // Lots need the products, and the sales need both products and clients.
    fournisseursEtLots();
    clients();
    historique();
    commandes();
}

} // namespace

void semerDemo(Base &base, const Options &options)
{
    // One pharmacy is enough to leave the base untouched, so a restart keeps what was done in the
    // demo and adds no second set of data.
    if (base.scalaire(QStringLiteral("SELECT COUNT(*) FROM pharmacies")).toLongLong() > 0)
        return;
    // The pharmacy is the first row written and also what the check above looks for. Without a
    // transaction, a seeding cut short would pass for a complete one at the next start. Grouping
    // the many inserts also spares SQLite a commit for each.
    Transaction t(base);
    Semeur(base, options).semer();
    // Reached only if semer() returned normally.
    t.valider();
}

} // namespace cerulia::demo
