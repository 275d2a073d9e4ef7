/*
 * Filters options as the user types, in a drop-down laid over the window, and offers to create an
 * entry when no proposed label equals the text. ouvrir() raises m_ouverte, reconstruireListe()
 * redoes the rows on each edit or option change, choisir() and creer() report through callbacks,
 * and fermer() puts the field back to the option named by m_value. Options may come late:
 * m_attente marks the wait and m_demande holds a request launched at most once. m_options and
 * m_plies run in parallel, index by index, and must change together.
 */
#include "ui/widgets/combo_creation.h"
#include "ui/widgets/etiquette.h"
#include "ui/widgets/recherche_texte.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <utility>

namespace cerulia {

namespace {

constexpr int hauteurMaxListe = 240;

// Une ligne de la liste : elle ne prend jamais le focus, pour que le champ le garde et
// que l'appui ne soit pas pris pour un clic au-dehors.
class LigneCombo : public QFrame
{
public:
    LigneCombo(QWidget *parent, std::function<void()> action) : QFrame(parent), m_action(std::move(action))
    {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setProperty("role", QStringLiteral("ligneCombo"));
    }

protected:
    // Accepting stops the press from climbing to the window, where the application filter of
    // ComboCreation would see a click outside and close the list before the release.
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    // Acts on release, and only with the pointer still on the row, so sliding off cancels.
    // m_action comes last because it can replace the rows, this one included.
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        e->accept();
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && m_action)
            m_action();
    }

private:
    std::function<void()> m_action;
};

QLabel *etiquette(const QString &texte, QWidget *parent)
{
    QLabel *l = etiquetteTexte(texte, QString(), parent);
    l->setFocusPolicy(Qt::NoFocus);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

} // namespace

ComboCreation::ComboCreation(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("comboCreation"));
    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    m_champ = new QLineEdit(this);
    m_champ->setObjectName(QStringLiteral("comboChamp"));
    disposition->addWidget(m_champ);
    setFocusProxy(m_champ);
    m_champ->installEventFilter(this);

    // textEdited fires for typing, not for setText(), so afficherChoix() and choisir() can rewrite
    // the field without reopening the list.
    connect(m_champ, &QLineEdit::textEdited, this, [this] {
        if (m_ouverte)
            reconstruireListe();
        else
            ouvrir();
    });
}

// The list is a child of the window, not of this widget, so it would outlive the field if it were
// not released here.
ComboCreation::~ComboCreation()
{
    qApp->removeEventFilter(this);
    // Différé : la destruction peut venir de l'action d'une ligne de cette liste.
    if (m_liste) {
        m_liste->hide();
        m_liste->deleteLater();
    }
}

void ComboCreation::setOptions(const QList<OptionCombo> &options)
{
    setOptions(plier(options));
}

// Entry i of plies is the folded form of option i; its id stays empty because affichees() goes
// back to the original by index.
ComboCreation::OptionsPliees ComboCreation::plier(QList<OptionCombo> options)
{
    OptionsPliees p;
    p.plies.reserve(options.size());
    for (const OptionCombo &o : std::as_const(options))
        p.plies.append({QString(), plierTexte(o.label), plierTexte(o.sub)});
    p.options = std::move(options);
    return p;
}

// The wait ends before the redraw, so the loading row goes away and creation is possible again. A
// request not yet launched is dropped. When closed, the field takes the label of m_value, or is
// cleared if the new options lack it.
void ComboCreation::setOptions(OptionsPliees options)
{
    m_attente = false;
    m_demande = {};
    m_options = std::move(options.options);
    m_plies = std::move(options.plies);
    if (m_ouverte)
        reconstruireListe();
    else
        afficherChoix();
}

ComboCreation::OptionsPliees ComboCreation::prendreOptions()
{
    OptionsPliees p{std::exchange(m_options, {}), std::exchange(m_plies, {})};
    if (m_ouverte)
        reconstruireListe();
    return p;
}

// When closed, the request is kept for the next opening or non-empty setValue(). It is taken out
// of m_demande before being called, here as elsewhere, so that it runs once and may itself call
// setOptions() or attendreOptions() without destroying the function being run.
void ComboCreation::attendreOptions(std::function<void()> demande)
{
    m_attente = true;
    m_demande = std::move(demande);
    // Une grande liste à détruire ailleurs se prend avant (prendreOptions).
    m_options.clear();
    m_plies.clear();
    if (m_ouverte) {
        if (auto d = std::exchange(m_demande, {}))
            d();
        reconstruireListe();
    }
}

// m_value is set before the request, so options delivered during that call already find the right
// label. While the list is open the field is left alone, to keep what is being typed; fermer()
// will show the choice.
void ComboCreation::setValue(const QString &id)
{
    m_value = id;
    // Un choix sans son nom : les options attendues servent à le montrer.
    if (m_attente && !id.isEmpty())
        if (auto d = std::exchange(m_demande, {}))
            d();
    if (!m_ouverte)
        afficherChoix();
}

void ComboCreation::setPlaceholder(const QString &texte) { m_champ->setPlaceholderText(texte); }

void ComboCreation::setCreateLabel(const QString &texte)
{
    m_libelleCreation = texte;
    if (m_ouverte)
        reconstruireListe();
}

QList<OptionCombo> ComboCreation::optionsAffichees(const QList<OptionCombo> &options, const QString &texte)
{
    // Accents et casse ne comptent pas : « paracetamol » trouve « Paracétamol », et
    // l'entrée de création ne peut pas faire un doublon par mégarde.
    const QString requete = plierTexte(texte.trimmed());
    QList<OptionCombo> affichees;
    for (const OptionCombo &o : options) {
        if (affichees.size() >= maxOptionsAffichees)
            break;
        if (requete.isEmpty() || plierTexte(o.label).contains(requete) || plierTexte(o.sub).contains(requete))
            affichees.append(o);
    }
    return affichees;
}

QList<OptionCombo> ComboCreation::affichees(const QString &texte) const
{
    // Même règle que optionsAffichees, sur les textes pliés d'avance.
    const QString requete = plierTexte(texte.trimmed());
    QList<OptionCombo> resultat;
    for (qsizetype i = 0; i < m_options.size() && resultat.size() < maxOptionsAffichees; ++i) {
        const OptionCombo &p = m_plies.at(i);
        if (requete.isEmpty() || p.label.contains(requete) || p.sub.contains(requete))
            resultat.append(m_options.at(i));
    }
    return resultat;
}

// Only the label counts, and it must be equal, not just contain the text: « para » against «
// Paracétamol » gives false, so creation stays on offer.
bool ComboCreation::correspondanceExacte(const QList<OptionCombo> &affichees, const QString &texte)
{
    const QString requete = plierTexte(texte.trimmed());
    for (const OptionCombo &o : affichees)
        if (plierTexte(o.label) == requete)
            return true;
    return false;
}

// Needs two characters once trimmed: « a » followed by a space counts as one and is refused.
bool ComboCreation::peutCreer() const
{
    if (m_attente)
        return false;
    const QString texte = m_champ->text().trimmed();
    return texte.size() >= 2 && !correspondanceExacte(affichees(texte), texte);
}

// With no value, or a value absent from the options, the field is cleared, which also discards
// text typed but not chosen.
void ComboCreation::afficherChoix()
{
    if (m_attente && !m_value.isEmpty())
        return; // le nom montré reste jusqu'aux options
    for (const OptionCombo &o : m_options) {
        if (o.id == m_value && !m_value.isEmpty()) {
            m_champ->setText(o.label);
            return;
        }
    }
    m_champ->clear();
}

// m_ouverte is raised first because reconstruireListe() does nothing without it, even when the
// request delivers its options at once. The application filter is there to see clicks anywhere
// outside, and is kept only while the list is open.
void ComboCreation::ouvrir()
{
    if (m_ouverte)
        return;
    m_ouverte = true;
    qApp->installEventFilter(this);
    if (auto d = std::exchange(m_demande, {}))
        d();
    reconstruireListe();
}

void ComboCreation::fermer()
{
    if (!m_ouverte)
        return;
    m_ouverte = false;
    qApp->removeEventFilter(this);
    if (m_liste)
        m_liste->hide();
    afficherChoix();
}

// The frame is reused from one opening to the next and rebuilt only if the field has moved to
// another window; the resize filter follows the same move. The rows are made anew each time.
void ComboCreation::reconstruireListe()
{
    if (!m_ouverte)
        return;
    QWidget *fenetre = window();
    if (m_liste && m_liste->parentWidget() != fenetre) {
        m_liste->hide();
        m_liste->deleteLater();
        m_liste = nullptr;
    }
    if (!m_liste) {
        // Posée sur la fenêtre, la liste passe au-dessus du contenu qui suit le champ.
        m_liste = new QFrame(fenetre);
        m_liste->setObjectName(QStringLiteral("comboListe"));
        m_liste->setFocusPolicy(Qt::NoFocus);
        auto *cadre = new QVBoxLayout(m_liste);
        cadre->setContentsMargins(1, 1, 1, 1);
        auto *zone = new QScrollArea(m_liste);
        zone->setObjectName(QStringLiteral("comboDefilement"));
        zone->setFocusPolicy(Qt::NoFocus);
        zone->setFrameShape(QFrame::NoFrame);
        zone->setWidgetResizable(true);
        zone->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        cadre->addWidget(zone);
    }
    if (m_fenetreSuivie != fenetre) {
        if (m_fenetreSuivie)
            m_fenetreSuivie->removeEventFilter(this);
        m_fenetreSuivie = fenetre;
        fenetre->installEventFilter(this);
    }

    auto *zone = m_liste->findChild<QScrollArea *>(QStringLiteral("comboDefilement"));
    auto *lignes = new QWidget;
    lignes->setObjectName(QStringLiteral("comboLignes"));
    auto *pile = new QVBoxLayout(lignes);
    pile->setContentsMargins(0, 4, 0, 4);
    pile->setSpacing(0);

    const QString texte = m_champ->text().trimmed();
    const QList<OptionCombo> proposees = affichees(texte);
    for (const OptionCombo &o : proposees) {
        // id and label are copied: the options can be replaced while the row is still alive.
        auto *ligne = new LigneCombo(lignes, [this, id = o.id, label = o.label] { choisir(id, label); });
        auto *rang = new QHBoxLayout(ligne);
        rang->setContentsMargins(12, 7, 12, 7);
        QLabel *nom = etiquette(o.label, ligne);
        // Faute de place (écran étroit), le nom cède, jamais le texte secondaire.
        nom->setMinimumWidth(1);
        nom->setToolTip(o.label);
        rang->addWidget(nom, 1);
        if (!o.sub.isEmpty()) {
            QLabel *sub = etiquette(o.sub, ligne);
            sub->setProperty("role", QStringLiteral("discret"));
            rang->addWidget(sub, 0, Qt::AlignRight);
        }
        pile->addWidget(ligne);
    }
    const bool creation = peutCreer();
    // With no match, « z » shows the no-result row since one character cannot create, while « zz »
    // shows only the creation row.
    if (m_attente) {
        QLabel *attente = etiquette(QStringLiteral("Chargement…"), lignes);
        attente->setObjectName(QStringLiteral("comboChargement"));
        attente->setContentsMargins(12, 7, 12, 7);
        pile->addWidget(attente);
    } else if (proposees.isEmpty() && !creation) {
        QLabel *vide = etiquette(QStringLiteral("Aucun résultat."), lignes);
        vide->setObjectName(QStringLiteral("comboAucunResultat"));
        vide->setContentsMargins(12, 7, 12, 7);
        pile->addWidget(vide);
    }
    if (creation) {
        auto *ligne = new LigneCombo(lignes, [this] { creer(); });
        ligne->setObjectName(QStringLiteral("comboCreer"));
        ligne->setProperty("ton", QStringLiteral("ambre"));
        auto *rang = new QHBoxLayout(ligne);
        rang->setContentsMargins(12, 7, 12, 7);
        // The two-argument arg() substitutes in one pass, so a « %1 » or « %2 » typed by the user
        // stays as is.
        rang->addWidget(etiquette(QStringLiteral("➕ %1 « %2 »").arg(m_libelleCreation, texte), ligne));
        pile->addWidget(ligne);
    }
    pile->addStretch(1);
    // Différé : la ligne cliquée peut être en train d'exécuter son action.
    if (QWidget *anciennes = zone->takeWidget()) {
        anciennes->hide();
        anciennes->deleteLater();
    }
    zone->setWidget(lignes);
    placerListe();
    m_liste->show();
    m_liste->raise();
}

void ComboCreation::placerListe()
{
    if (!m_liste)
        return;
    const QPoint origine = m_champ->mapTo(m_liste->parentWidget(), QPoint(0, m_champ->height() + 4));
    auto *zone = m_liste->findChild<QScrollArea *>(QStringLiteral("comboDefilement"));
    const int contenu = zone->widget() ? zone->widget()->sizeHint().height() : 0;
    // Première pose pour mesurer ce que prennent bordure et marges, puis hauteur juste.
    m_liste->setGeometry(origine.x(), origine.y(), m_champ->width(), hauteurMaxListe);
    m_liste->layout()->activate();
    // If the viewport gets 236 of the 240 pixels, the surround takes 4: rows of 100 give a list of
    // 104, rows of 500 stay capped at 240 and scroll.
    const int habillage = m_liste->height() - zone->viewport()->height();
    const int hauteur = std::min(hauteurMaxListe, contenu + habillage);
    // Aussi large que les noms le demandent (au moins le champ), dans la fenêtre : un nom
    // long et « {stock} en stock » restent lisibles.
    const QMargins marges = m_liste->layout()->contentsMargins();
    const int cadre = m_liste->width() - m_liste->contentsRect().width() + marges.left() + marges.right()
        + 2 * zone->frameWidth();
    int largeur = zone->widget() ? zone->widget()->sizeHint().width() + cadre : 0;
    if (contenu + habillage > hauteurMaxListe)
        largeur += zone->verticalScrollBar()->sizeHint().width();
    constexpr int marge = 8;
    const int disponible = m_liste->parentWidget()->width() - 2 * marge;
    // In a window 400 wide, 384 are available. A field 200 wide at x = 250 whose rows ask for 300
    // gets a list of 300; as 550 passes the right limit of 392, x moves back to 92.
    largeur = std::max(m_champ->width(), std::min(largeur, disponible));
    int x = origine.x();
    if (x + largeur > m_liste->parentWidget()->width() - marge)
        x = std::max(marge, m_liste->parentWidget()->width() - marge - largeur);
    m_liste->setGeometry(x, origine.y(), largeur, hauteur);
}

// onSelect may destroy this widget, hence the guard. fermer() then shows the label of m_value, so
// the choice stays only if the caller passed it to setValue(). The label written here matters when
// onSelect leaves the options awaited: with a value set, afficherChoix() then keeps the text.
void ComboCreation::choisir(const QString &id, const QString &label)
{
    QPointer<ComboCreation> garde(this);
    if (onSelect)
        onSelect(id);
    if (!garde)
        return;
    m_champ->setText(label);
    fermer();
}

void ComboCreation::creer()
{
    const QString texte = m_champ->text().trimmed();
    QPointer<ComboCreation> garde(this);
    if (onCreate)
        onCreate(texte);
    if (garde)
        fermer();
}

// The first proposed option wins over creation: « para » picks « Paracétamol » if it heads the
// list, and Enter creates only when nothing matches. The options are a local copy, so the
// references given to choisir() survive a setOptions() made by onSelect.
void ComboCreation::validerEntree()
{
    if (m_attente)
        return;
    const QList<OptionCombo> proposees = affichees(m_champ->text());
    if (!proposees.isEmpty())
        choisir(proposees.first().id, proposees.first().label);
    else if (peutCreer())
        creer();
}

void ComboCreation::hideEvent(QHideEvent *evenement)
{
    // La liste vit sur la fenêtre : elle ne doit pas survivre au champ caché.
    fermer();
    QWidget::hideEvent(evenement);
}

// While the list is open, the field's events arrive twice, through the application and through the
// field's own filter. So ouvrir() must tolerate repeats, and Enter and Escape return true to stop
// at the first pass.
bool ComboCreation::eventFilter(QObject *objet, QEvent *evenement)
{
    if (objet == m_champ) {
        if (evenement->type() == QEvent::FocusIn) {
            // Le retour dans la fenêtre ou la fin d'un menu ne rouvrent pas la liste.
            const auto raison = static_cast<QFocusEvent *>(evenement)->reason();
            if (raison != Qt::ActiveWindowFocusReason && raison != Qt::PopupFocusReason)
                ouvrir();
        } else if (evenement->type() == QEvent::MouseButtonPress) {
            // Un clic sur le champ qui a déjà le focus vaut une prise de focus.
            ouvrir();
        } else if (evenement->type() == QEvent::KeyPress) {
            auto *touche = static_cast<QKeyEvent *>(evenement);
            if (touche->key() == Qt::Key_Return || touche->key() == Qt::Key_Enter) {
                // Entrée reste dans le champ : aucun bouton par défaut de la page ne part.
                validerEntree();
                return true;
            }
            if (touche->key() == Qt::Key_Escape && m_ouverte) {
                fermer();
                return true;
            }
        }
        return false;
    }
    if (objet == m_fenetreSuivie && (evenement->type() == QEvent::Resize || evenement->type() == QEvent::Move)) {
        placerListe();
        return false;
    }
    // The application filter also sees presses sent to objects that are not widgets, such as the
    // native window; isWidgetType() must come before the cast. The list is tested apart because it
    // hangs from the window, not from this widget.
    if (m_ouverte && evenement->type() == QEvent::MouseButtonPress && objet->isWidgetType()) {
        auto *cible = static_cast<QWidget *>(objet);
        const bool dedans = cible == this || isAncestorOf(cible) || (m_liste && (cible == m_liste || m_liste->isAncestorOf(cible)));
        if (!dedans)
            fermer();
    }
    return false;
}

} // namespace cerulia
