/*
 * Shows the products listed by the sales logic, one entry of two lines each, and reports the one
 * picked by click or key. The model holds only ranks into the logic's catalogue; after the logic
 * changes, actualiser() must be called to turn the difference into view signals. Stock decides the
 * item flags, which painting, clicks and keys all consult. Texts are cached at two levels:
 * composed strings per catalogue rank in the model, and cut, laid-out texts in the delegate.
 */
#include "ui/sales/liste_produits.h"

#include "ui/widgets/nom_produit.h"
#include "ui/widgets/formats.h"
#include "ui/widgets/recherche_texte.h"
#include "ui/sales/logique_point_de_vente.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStaticText>
#include <QToolTip>

#include <algorithm>

namespace cerulia {

MarquesProduit marquesProduit(const Medicament &produit)
{
    MarquesProduit m;
    // Zero and negative stock both count as out of stock, whatever the threshold. With a threshold
    // of 5, a stock of 6 stays normal, 5 is low and 0 is out.
    if (produit.stock <= 0) {
        m.texte = QStringLiteral("⛔ Rupture");
        m.ton = MarquesProduit::Rupture;
    } else {
        m.texte = QStringLiteral("Stock : %1").arg(produit.stock);
        // Le seuil lui-même compte comme stock bas.
        if (produit.stock <= produit.seuilAlerte) {
            m.texte += QStringLiteral(" (stock bas)");
            m.ton = MarquesProduit::Bas;
        }
    }
    if (produit.necessiteOrdonnance)
        m.texte += QStringLiteral(" · sur ordonnance");
    return m;
}

QString intituleProduit(const Medicament &produit)
{
    QString t = libelleEtDosage(produit);
    // La forme et la DCI distinguent des produits aux libellés proches ; jamais deux fois.
    const QString libellePlie = plierTexte(produit.libelle);
    const QString forme = produit.forme.value_or(QString()).trimmed();
    // Both sides go through plierTexte(), so they are compared in the same folded form. A missing
    // or blank form has become empty by now and adds nothing.
    if (!forme.isEmpty() && !libellePlie.contains(plierTexte(forme)))
        t += QStringLiteral(" · ") + forme;
    const QString dci = produit.dci.value_or(QString()).trimmed();
    if (!dci.isEmpty() && !libellePlie.contains(plierTexte(dci)))
        t += QStringLiteral(" (") + dci + QLatin1Char(')');
    return t;
}

ModeleProduits::ModeleProduits(const LogiquePointDeVente &logique, QObject *parent)
    : QAbstractListModel(parent), m_logique(logique)
{
}

void ModeleProduits::actualiser()
{
    const QList<qsizetype> &nouveaux = m_logique.indicesListes();
    // Un autre catalogue : les mêmes rangs ne désignent plus les mêmes produits.
    if (m_version != m_logique.versionProduits()) {
        beginResetModel();
        m_version = m_logique.versionProduits();
        // The texts are keyed by catalogue rank, so they go with the old catalogue. A change of
        // filter, handled below, keeps them.
        m_textes.clear();
        m_indices = nouveaux;
        endResetModel();
        return;
    }
    // Une frappe : seul ce qui change entre le début et la fin communs est retiré puis
    // inséré (deux signaux au plus) ; la vue garde sa position et ne refait que ces rangées.
    const qsizetype ancien = m_indices.size();
    const qsizetype nouveau = nouveaux.size();
    const qsizetype commun = std::min(ancien, nouveau);
    qsizetype debut = 0;
    // Example: from ranks 1 2 3 5 8 to 1 2 4 8, debut stops at 2 and fin at 1, so rows 2 to 3 are
    // removed and then row 2 is inserted.
    while (debut < commun && m_indices[debut] == nouveaux[debut])
        ++debut;
    qsizetype fin = 0;
    // The bound keeps the common start and end from overlapping: for two equal lists of three,
    // debut reaches 3 and fin must stay at 0.
    while (fin < commun - debut && m_indices[ancien - 1 - fin] == nouveaux[nouveau - 1 - fin])
        ++fin;
    if (debut + fin == ancien && debut + fin == nouveau) {
        m_indices = nouveaux; // mêmes rangs : la liste partagée suffit
        return;
    }
    if (ancien - fin > debut) {
        beginRemoveRows({}, int(debut), int(ancien - fin - 1));
        // rowCount() reads m_indices, so the list has to change between the begin and end calls
        // for the view to see matching counts.
        m_indices.remove(debut, ancien - fin - debut);
        endRemoveRows();
    }
    if (nouveau - fin > debut) {
        beginInsertRows({}, int(debut), int(nouveau - fin - 1));
        // After the removal only the common start and end are left, so taking the new list whole
        // amounts to inserting the middle rows, and shares the logic's list instead of keeping an
        // edited copy.
        m_indices = nouveaux;
        endInsertRows();
    } else {
        m_indices = nouveaux;
    }
}

const Medicament &ModeleProduits::produit(int rang) const
{
    // Takes a row, not a catalogue rank: with m_indices at 4, 9, 12, row 2 gives product 12 of the
    // catalogue. The row must be in range, since at() does no more than assert.
    return m_logique.produits().at(m_indices.at(rang));
}

int ModeleProduits::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_indices.size());
}

QVariant ModeleProduits::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_indices.size())
        return {};
    const Medicament &m = produit(index.row());
    // Composés une fois par produit montré : la vue les redemande à chaque image.
    auto textes = [&]() -> const Textes & {
        // The reference returned points into the hash and would not outlive a later insertion.
        // Calls within one data() look up the same rank, so at most one of them inserts.
        const qsizetype rang = m_indices.at(index.row());
        auto it = m_textes.constFind(rang);
        if (it == m_textes.constEnd()) {
            const MarquesProduit marques = marquesProduit(m);
            it = m_textes.insert(rang, Textes{intituleProduit(m), marques.texte, int(marques.ton), formaterMontant(m.prix)});
        }
        return *it;
    };
    switch (role) {
    case Qt::DisplayRole:
        return textes().intitule;
    case Qt::AccessibleTextRole:
        return textes().intitule + QStringLiteral(", ") + textes().prix + QStringLiteral(", ") + textes().marques;
    case RoleMarques:
        return textes().marques;
    case RoleTon:
        return textes().ton;
    case RolePrix:
        return textes().prix;
    case RoleId:
        return m.id;
    default:
        return {};
    }
}

Qt::ItemFlags ModeleProduits::flags(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_indices.size())
        return Qt::NoItemFlags;
    // En rupture : ni clic ni choix au clavier.
    return produit(index.row()).stock > 0 ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

ListeProduits::ListeProduits(QWidget *parent) : QListView(parent)
{
    setObjectName(QStringLiteral("listeProduits"));
    // Entries share one height, so the view can measure a single one and reuse its size for the
    // rest.
    setUniformItemSizes(true);
    // Entries are laid out 200 at a time with a return to the event loop in between, so a long
    // list does not hold up the interface.
    setLayoutMode(QListView::Batched);
    setBatchSize(200);
    // Without selection the view still keeps a current index, which is what keyPressEvent() works
    // from.
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setMouseTracking(true);
    viewport()->setCursor(Qt::PointingHandCursor);
    setItemDelegate(new DelegueProduit(this));
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.flags() & Qt::ItemIsEnabled)
            Q_EMIT produitChoisi(index);
    });
}

void ListeProduits::keyPressEvent(QKeyEvent *evenement)
{
    const int touche = evenement->key();
    if (touche == Qt::Key_Return || touche == Qt::Key_Enter || touche == Qt::Key_Space) {
        const QModelIndex index = currentIndex();
        if (index.isValid() && (index.flags() & Qt::ItemIsEnabled))
            Q_EMIT produitChoisi(index);
        // Accepted even when the current entry is out of stock, so that the key does not travel on
        // to a parent widget.
        evenement->accept();
        return;
    }
    QListView::keyPressEvent(evenement);
}

void DelegueProduit::paint(QPainter *peintre, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *liste = qobject_cast<const ListeProduits *>(option.widget);
    // In a view of another type the fixed defaults are used; they equal the initial colours of
    // ListeProduits.
    auto couleur = [liste](const char *nom, QColor defaut) { return liste ? liste->couleur(nom) : defaut; };
    const bool actif = index.flags() & Qt::ItemIsEnabled;
    const QRect r = option.rect;

    peintre->save();
    if (!actif)
        peintre->setOpacity(0.4);
    if (actif && (option.state & QStyle::State_MouseOver))
        peintre->fillRect(r, couleur("couleurSurvol", QColor(248, 250, 252)));
    // Un rectangle d'un pixel plutôt qu'une ligne : le moteur le remplit d'un coup, sans
    // découper la ligne en segments répartis sur des fils.
    peintre->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), couleur("couleurSeparateur", QColor(226, 232, 240)));
    // La rangée courante de la liste qui a le focus : un anneau à la couleur de la marque.
    if (option.state & QStyle::State_HasFocus) {
        peintre->save();
        peintre->setRenderHint(QPainter::Antialiasing);
        // The ring is drawn at full opacity even on a dimmed entry. The inner save and restore
        // then bring back the 0.4 for the texts.
        peintre->setOpacity(1.0);
        peintre->setPen(QPen(couleur("couleurFocus", QColor(2, 128, 144)), 2));
        peintre->setBrush(couleur("couleurSurvol", QColor(248, 250, 252)));
        peintre->drawRoundedRect(QRectF(r).adjusted(2, 2, -2, -2), 6, 6);
        peintre->restore();
    }

    const QRect interieur = r.adjusted(12, 7, -12, -7);
    const int moitie = interieur.height() / 2;
    // At the entry height of 54 the interior is 40 high: the top band gets 22 and the bottom one
    // 18.
    const QRect haut(interieur.left(), interieur.top(), interieur.width(), moitie + 2);
    const QRect bas(interieur.left(), interieur.top() + moitie + 2, interieur.width(), interieur.height() - moitie - 2);

    QFont policePrix = option.font;
    policePrix.setWeight(QFont::Bold);
    // This must come before the first call to texte(), because the cache key holds the kind of
    // font but not the font itself.
    if (option.font != m_police) {
        m_police = option.font; // une autre police : les textes prêts ne valent plus
        m_textes.clear();
    }
    // The price is laid out first and never cut, as its width decides the room left for the name.
    const QStaticText prix = texte(0, index.data(ModeleProduits::RolePrix).toString(), policePrix, -1);
    peintre->setFont(policePrix);
    peintre->setPen(couleur("couleurPrix", QColor(2, 128, 144)));
    dessiner(peintre, prix, haut, true);

    QFont policeNom = option.font;
    policeNom.setWeight(QFont::DemiBold);
    // The 12 is the gap between name and price. In an entry 320 wide the interior is 296, so a
    // price of 60 leaves 224 for the name.
    const int placeNom = haut.width() - (int(prix.size().width()) + 12);
    peintre->setFont(policeNom);
    peintre->setPen(couleur("couleurTexte", QColor(15, 23, 42)));
    dessiner(peintre, texte(1, index.data(Qt::DisplayRole).toString(), policeNom, placeNom), haut, false);

    QFont petite = option.font;
    petite.setPixelSize(12);
    const auto ton = MarquesProduit::Ton(index.data(ModeleProduits::RoleTon).toInt());
    if (ton == MarquesProduit::Rupture) {
        petite.setWeight(QFont::DemiBold);
        peintre->setPen(couleur("couleurRupture", QColor(220, 38, 38)));
    } else if (ton == MarquesProduit::Bas) {
        peintre->setPen(couleur("couleurBas", QColor(180, 83, 9)));
    } else {
        peintre->setPen(couleur("couleurNormale", QColor(100, 116, 139)));
    }
    peintre->setFont(petite);
    // Out-of-stock marks have their own kind, 3, since their heavier font gives other widths than
    // the plain marks of kind 2.
    dessiner(peintre, texte(ton == MarquesProduit::Rupture ? 3 : 2, index.data(ModeleProduits::RoleMarques).toString(), petite,
                            bas.width()),
             bas, false);
    peintre->restore();
}

QStaticText DelegueProduit::texte(int genre, const QString &brut, const QFont &police, int largeur) const
{
    // Coupé et mis en forme une fois par texte, genre de police et place : une frappe
    // redessine la liste entière, chaque rangée ne refait plus ses calculs de texte.
    const QString cle = QString::number(genre * 100000 + largeur) + QLatin1Char('|') + brut;
    auto it = m_textes.constFind(cle);
    if (it != m_textes.constEnd())
        return *it;
    // The width is part of the key, so each resize of the list adds new entries; past 2000 the
    // cache is emptied instead of growing on. Texts are returned by value, so those already handed
    // out stay valid.
    if (m_textes.size() > 2000)
        m_textes.clear();
    const QString coupe = largeur >= 0 ? QFontMetrics(police).elidedText(brut, Qt::ElideRight, largeur) : brut;
    QStaticText t(coupe);
    // The default mode guesses the format, and a name that looks like markup would be drawn as
    // rich text.
    t.setTextFormat(Qt::PlainText);
    t.setPerformanceHint(QStaticText::AggressiveCaching);
    // The layout is made for this font, so callers set the same one on the painter; another would
    // force a new layout at drawing time.
    t.prepare(QTransform(), police);
    return *m_textes.insert(cle, t);
}

void DelegueProduit::dessiner(QPainter *peintre, const QStaticText &t, const QRect &zone, bool aDroite)
{
    const QSizeF taille = t.size();
    // QRect::right() is left + width - 1, hence the 1 added: a zone from 12 with a width of 296
    // has right() at 307 and its real edge at 308.
    const qreal x = aDroite ? zone.right() + 1 - taille.width() : zone.left();
    peintre->drawStaticText(QPointF(x, zone.top() + (zone.height() - taille.height()) / 2), t);
}

bool DelegueProduit::helpEvent(QHelpEvent *evenement, QAbstractItemView *vue, const QStyleOptionViewItem &option,
                               const QModelIndex &index)
{
    // Le nom entier en bulle, seulement quand la ligne l'a coupé ; sinon la bulle de la liste
    // (ses raccourcis).
    if (evenement && evenement->type() == QEvent::ToolTip && index.isValid()) {
        if (!nomCoupe(option, index))
            return false;
        QToolTip::showText(evenement->globalPos(), index.data(Qt::DisplayRole).toString(), vue);
        return true;
    }
    return QStyledItemDelegate::helpEvent(evenement, vue, option, index);
}

bool DelegueProduit::nomCoupe(const QStyleOptionViewItem &option, const QModelIndex &index)
{
    QFont policePrix = option.font;
    policePrix.setWeight(QFont::Bold);
    QFont policeNom = option.font;
    policeNom.setWeight(QFont::DemiBold);
    const int largeurPrix = QFontMetrics(policePrix).horizontalAdvance(index.data(ModeleProduits::RolePrix).toString());
    // Repeats the geometry of paint(): 24 for the two side margins and 12 for the gap, so 320 with
    // a price of 60 leaves 224. Change both together, or the tooltip will no longer match what is
    // cut.
    const int place = option.rect.width() - 24 - largeurPrix - 12;
    return QFontMetrics(policeNom).horizontalAdvance(index.data(Qt::DisplayRole).toString()) > place;
}

QSize DelegueProduit::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The height is constant, as setUniformItemSizes() requires; 320 serves only when the option
    // has no width yet.
    return QSize(option.rect.width() > 0 ? option.rect.width() : 320, ListeProduits::hauteurEntree);
}

} // namespace cerulia
