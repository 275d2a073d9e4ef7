// Le comptoir au clavier : boîtes ouvertes et focus, raccourcis, navigation de la recherche
// à la liste, douchette lue sur toute la page.
#include "ui/sales/page_point_de_vente.h"

#include "ui/widgets/formats.h"
#include "ui/widgets/modale.h"
#include "ui/sales/dialogue_facture.h"
#include "ui/sales/liste_produits.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QTimer>

#include <algorithm>

namespace cerulia {

bool PagePointDeVente::boiteOuverte() const
{
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
        return true;
    // Les boîtes (facture, nouveau client, refus du cadre…) sont posées sur la fenêtre.
    const QWidget *fenetre = window();
    const auto boites = fenetre->findChildren<Modale *>(Qt::FindDirectChildrenOnly);
    return std::any_of(boites.begin(), boites.end(), [](const Modale *m) { return m->isVisible(); });
}

void PagePointDeVente::focusRechercheSiLibre()
{
    if (boiteOuverte())
        return;
    const QWidget *f = QApplication::focusWidget();
    if (f && f != m_recherche && (f == this || isAncestorOf(f)))
        return;
    const bool dejaLa = f == m_recherche;
    m_recherche->setFocus(Qt::OtherFocusReason);
    // Arrivé d'ailleurs (la page montrée, son chargement fini plus tard) : le texte d'avant
    // est sélectionné, la frappe le remplace ; une recherche en cours de frappe reste telle.
    if (!dejaLa)
        m_recherche->selectAll();
}

void PagePointDeVente::showEvent(QShowEvent *evenement)
{
    QWidget::showEvent(evenement);
    // Montrée (en ligne comme hors ligne, où le cache répond avant que la page soit à
    // l'écran) : la frappe et la douchette vont à la recherche, dont le texte d'avant est
    // sélectionné pour que la frappe le remplace au lieu de s'y ajouter.
    QTimer::singleShot(0, this, [this] { focusRechercheSiLibre(); });
}

void PagePointDeVente::installerRaccourcis()
{
    // Sur la page seulement : une boîte ouverte (posée sur la fenêtre) ne les reçoit pas.
    auto raccourci = [this](const QKeySequence &touches, auto action) {
        auto *r = new QShortcut(touches, this);
        r->setContext(Qt::WidgetWithChildrenShortcut);
        connect(r, &QShortcut::activated, this, action);
    };
    const auto modes = modesPaiement();
    for (qsizetype i = 0; i < modes.size() && i < 4; ++i) {
        const QString code = modes[i].code;
        raccourci(QKeySequence(Qt::Key_F1 + int(i)), [this, code] {
            m_logique.definirMode(code);
            actualiser();
        });
    }
    for (const QKeySequence &s : {QKeySequence(Qt::Key_F12), QKeySequence(Qt::CTRL | Qt::Key_Return),
                                  QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        raccourci(s, [this] {
            if (m_logique.peutEncaisser())
                encaisser();
        });
}

void PagePointDeVente::ajouterDepuisRecherche()
{
    // Le produit surligné, sinon le seul trouvé qui soit vendable (une rupture ne compte pas).
    QModelIndex index = m_liste->currentIndex();
    if (!index.isValid()) {
        for (int i = 0; i < m_modele->rowCount(); ++i) {
            const QModelIndex candidat = m_modele->index(i);
            if (!(candidat.flags() & Qt::ItemIsEnabled))
                continue;
            if (index.isValid()) {
                index = QModelIndex(); // plusieurs : rien sans surlignage
                break;
            }
            index = candidat;
        }
    }
    if (!index.isValid() || !(index.flags() & Qt::ItemIsEnabled))
        return;
    m_logique.ajouter(m_modele->produit(index.row()));
    actualiser();
    m_recherche->selectAll(); // la frappe suivante remplace la recherche
}

void PagePointDeVente::entrerDansLaListe()
{
    for (int i = 0; i < m_modele->rowCount(); ++i) {
        const QModelIndex index = m_modele->index(i);
        if (index.flags() & Qt::ItemIsEnabled) {
            m_liste->setFocus(Qt::TabFocusReason);
            m_liste->setCurrentIndex(index);
            return;
        }
    }
}

// Vrai quand la touche est absorbée (retenue, lue comme code, ou tapée sous une boîte).
bool PagePointDeVente::filtrerTouche(QWidget *cible, QKeyEvent *touche)
{
    const Modale *facture = m_facture->modale();
    const bool dansFacture = facture && facture->isVisible() && facture->isAncestorOf(cible);
    bool dansBoite = false;
    for (const QWidget *w = cible; w && !dansBoite; w = w->parentWidget())
        dansBoite = qobject_cast<const Modale *>(w) != nullptr;
    // Le cadre qui porte la page (sa zone de défilement) compte comme la page ; une boîte non.
    const bool dansPage = !dansBoite
        && (cible == this || isAncestorOf(cible) || (cible->isAncestorOf(this) && cible->window() == window()));
    if (!dansPage && !dansFacture)
        return false;
    // Rien ne s'écrit sous une boîte ouverte.
    if (dansPage && boiteOuverte())
        return true;
    // La touche remonte aux parents quand un champ l'ignore : seule sa première arrivée compte.
    if (cible != QApplication::focusWidget())
        return false;

    const int k = touche->key();
    if (dansPage && !m_douchette->retient()) {
        if (cible == m_recherche && k == Qt::Key_Down && m_modele->rowCount() > 0) {
            entrerDansLaListe();
            return true;
        }
        if (cible == m_recherche && k == Qt::Key_Escape) {
            m_recherche->clear();
            return true;
        }
        if (cible == m_liste && k == Qt::Key_Up && m_liste->currentIndex().row() <= 0) {
            m_liste->setCurrentIndex(QModelIndex()); // plus rien de surligné : Entrée revient au seul trouvé
            m_recherche->setFocus(Qt::BacktabFocusReason);
            return true;
        }
    }
    if (!m_dep.douchetteSurLaPage || cible == m_champCode || !isVisible())
        return false;
    return m_douchette->traiter(cible, *touche);
}

bool PagePointDeVente::eventFilter(QObject *objet, QEvent *evenement)
{
    // Le choix du client pose son propre filtre sur l'application quand il s'ouvre (au focus,
    // au clic) ; les filtres posés en dernier passent les premiers : la page reprend la tête
    // pour voir la douchette avant lui.
    if ((evenement->type() == QEvent::FocusIn || evenement->type() == QEvent::MouseButtonRelease)
        && objet->isWidgetType() && isAncestorOf(static_cast<QWidget *>(objet)) && !m_filtreEnAttente) {
        m_filtreEnAttente = true;
        QTimer::singleShot(0, this, [this] {
            m_filtreEnAttente = false;
            qApp->removeEventFilter(this);
            qApp->installEventFilter(this);
        });
    }
    if (evenement->type() == QEvent::KeyPress && !m_douchette->rejoue() && objet->isWidgetType()
        && filtrerTouche(static_cast<QWidget *>(objet), static_cast<QKeyEvent *>(evenement)))
        return true;
    if (objet == m_fenetreSuivie && evenement->type() == QEvent::Resize)
        ajusterHauteurListe();
    return QWidget::eventFilter(objet, evenement);
}

} // namespace cerulia
