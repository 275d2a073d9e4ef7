#include "ui/widgets/modale.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace cerulia {

namespace {
constexpr int largeurNormale = 448;
constexpr int largeurLarge = 672;
constexpr int margeContenu = 20;
constexpr int margeFenetre = 16; // le panneau ne touche jamais les bords de la fenêtre

// Les boîtes ouvertes, la dernière au premier plan : seule celle-ci garde le clavier.
QList<Modale *> &ouvertes()
{
    static QList<Modale *> liste;
    return liste;
}
} // namespace

Modale::Modale(QWidget *hote) : QWidget(hote ? hote->window() : nullptr)
{
    setObjectName(QStringLiteral("modale"));
    setAttribute(Qt::WA_StyledBackground);
    setFocusPolicy(Qt::StrongFocus);
    hide();

    m_panneau = new QFrame(this);
    m_panneau->setObjectName(QStringLiteral("modalePanneau"));
    auto *ombre = new QGraphicsDropShadowEffect(m_panneau);
    ombre->setBlurRadius(40);
    ombre->setOffset(0, 12);
    ombre->setColor(QColor(0, 0, 0, 70));
    m_panneau->setGraphicsEffect(ombre);

    auto *disposition = new QVBoxLayout(m_panneau);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->setSpacing(0);

    auto *tete = new QWidget(m_panneau);
    tete->setObjectName(QStringLiteral("modaleTete"));
    auto *ligneTete = new QHBoxLayout(tete);
    ligneTete->setContentsMargins(margeContenu, 14, 12, 14);
    m_titre = new QLabel(tete);
    m_titre->setObjectName(QStringLiteral("modaleTitre"));
    m_titre->setTextFormat(Qt::PlainText);
    m_titre->setWordWrap(true);
    m_fermer = new QPushButton(QStringLiteral("×"), tete);
    m_fermer->setObjectName(QStringLiteral("modaleFermer"));
    m_fermer->setAccessibleName(QStringLiteral("Fermer"));
    m_fermer->setToolTip(QStringLiteral("Fermer"));
    m_fermer->setCursor(Qt::PointingHandCursor);
    ligneTete->addWidget(m_titre, 1);
    ligneTete->addWidget(m_fermer, 0, Qt::AlignTop);
    disposition->addWidget(tete);

    m_zone = new QScrollArea(m_panneau);
    m_zone->setObjectName(QStringLiteral("modaleCorps"));
    m_zone->setFrameShape(QFrame::NoFrame);
    m_zone->setWidgetResizable(true);
    m_zone->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Pas un arrêt de Tab : le clavier va aux champs et boutons, que la zone fait défiler.
    m_zone->setFocusPolicy(Qt::NoFocus);
    m_corps = new QWidget(m_zone);
    m_corps->setObjectName(QStringLiteral("modaleContenu"));
    auto *dispositionCorps = new QVBoxLayout(m_corps);
    dispositionCorps->setContentsMargins(margeContenu, 0, margeContenu, margeContenu);
    m_zone->setWidget(m_corps);
    m_corps->installEventFilter(this);
    disposition->addWidget(m_zone, 1);
    m_piedCadre = new QWidget(m_panneau);
    m_piedCadre->setObjectName(QStringLiteral("modalePied"));
    auto *dispositionPied = new QVBoxLayout(m_piedCadre);
    dispositionPied->setContentsMargins(margeContenu, 12, margeContenu, margeContenu);
    m_piedCadre->hide();
    disposition->addWidget(m_piedCadre);

    connect(m_fermer, &QPushButton::clicked, this, &Modale::demanderFermeture);
    if (parentWidget())
        parentWidget()->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &Modale::garderFocus);
}

Modale::~Modale()
{
    // Les enfants détruits après ce corps rendent leur focus : la boîte ne doit plus l'entendre.
    disconnect(qApp, nullptr, this, nullptr);
    m_ouverte = false;
    ouvertes().removeAll(this);
}

void Modale::setOpen(bool ouverte)
{
    const bool etaitOuverte = m_ouverte;
    m_ouverte = ouverte;
    if (!ouverte) {
        const bool avaitLeFocus = isAncestorOf(QApplication::focusWidget()) || hasFocus();
        ouvertes().removeAll(this);
        hide();
        // Le clavier revient où il était, sauf si l'appelant l'a déjà porté ailleurs ; comme à
        // la fin d'un menu, ce retour n'ouvre pas la liste d'un sélecteur.
        if (etaitOuverte && m_focusAvant && m_focusAvant->isVisible() && m_focusAvant->isEnabled()
            && (avaitLeFocus || !QApplication::focusWidget()))
            m_focusAvant->setFocus(Qt::PopupFocusReason);
        m_focusAvant = nullptr;
        return;
    }
    if (!etaitOuverte) {
        QWidget *focus = QApplication::focusWidget();
        m_focusAvant = focus && focus != this && !isAncestorOf(focus) ? focus : nullptr;
        ouvertes().removeAll(this);
        ouvertes().append(this);
    }
    disposer();
    // Une boîte rouverte repart du haut : son premier champ, qui prend le focus, est en vue.
    if (!etaitOuverte)
        m_zone->verticalScrollBar()->setValue(0);
    show();
    raise();
    // Le clavier passe dans la boîte : la page dessous ne reçoit plus la saisie. Le
    // premier arrêt du contenu d'abord, « × » seulement quand le contenu n'en a aucun.
    const QList<QWidget *> arrets = arretsClavier();
    for (QWidget *w : arrets) {
        if (m_corps->isAncestorOf(w)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    if (!arrets.isEmpty())
        arrets.first()->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

void Modale::setTitre(const QString &titre) { m_titre->setText(titre); }

QString Modale::titre() const { return m_titre->text(); }

void Modale::setLarge(bool large)
{
    m_large = large;
    disposer();
}

void Modale::setContenu(QWidget *contenu)
{
    if (m_contenu == contenu)
        return;
    if (m_contenu) {
        // Différé : l'ancien contenu peut être l'émetteur du signal en cours.
        m_corps->layout()->removeWidget(m_contenu);
        m_contenu->hide();
        m_contenu->deleteLater();
    }
    m_contenu = contenu;
    if (contenu)
        m_corps->layout()->addWidget(contenu);
    disposer();
}

void Modale::setPied(QWidget *pied)
{
    if (m_pied == pied)
        return;
    if (m_pied) {
        m_piedCadre->layout()->removeWidget(m_pied);
        m_pied->hide();
        m_pied->deleteLater();
    }
    m_pied = pied;
    if (pied)
        m_piedCadre->layout()->addWidget(pied);
    m_piedCadre->setVisible(pied != nullptr);
    disposer();
}

bool Modale::eventFilter(QObject *objet, QEvent *evenement)
{
    if (objet == parentWidget() && evenement->type() == QEvent::Resize)
        disposer();
    else if (objet == m_corps && evenement->type() == QEvent::LayoutRequest && isVisible())
        disposer();
    return QWidget::eventFilter(objet, evenement);
}

void Modale::mousePressEvent(QMouseEvent *evenement)
{
    // Seul un clic commencé et fini sur le voile ferme : une sélection de texte commencée
    // dans le panneau et relâchée dehors ne ferme rien.
    m_appuiSurVoile = evenement->button() == Qt::LeftButton
                      && !m_panneau->geometry().contains(evenement->position().toPoint());
    evenement->accept();
}

void Modale::mouseReleaseEvent(QMouseEvent *evenement)
{
    const bool surVoile = !m_panneau->geometry().contains(evenement->position().toPoint());
    const bool clic = m_appuiSurVoile && surVoile && evenement->button() == Qt::LeftButton;
    m_appuiSurVoile = false;
    evenement->accept();
    if (clic)
        demanderFermeture();
}

void Modale::keyPressEvent(QKeyEvent *evenement)
{
    // Échap ferme comme « × » ; aucune autre touche ne traverse le voile vers la page.
    evenement->accept();
    if (evenement->key() == Qt::Key_Escape && evenement->modifiers() == Qt::NoModifier)
        demanderFermeture();
}

QList<QWidget *> Modale::arretsClavier() const
{
    // L'ordre de la chaîne de focus de la fenêtre, restreint au panneau.
    QList<QWidget *> arrets;
    for (QWidget *w = m_panneau->nextInFocusChain(); w && w != m_panneau; w = w->nextInFocusChain()) {
        if (m_panneau->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()
            && !w->focusProxy())
            arrets.append(w);
    }
    return arrets;
}

bool Modale::focusNextPrevChild(bool suivant)
{
    if (!m_ouverte)
        return QWidget::focusNextPrevChild(suivant);
    // Tab tourne dans le panneau : la page sous le voile n'est jamais atteinte.
    const QList<QWidget *> arrets = arretsClavier();
    if (arrets.isEmpty()) {
        setFocus(Qt::TabFocusReason);
        return true;
    }
    const qsizetype ici = arrets.indexOf(QApplication::focusWidget());
    qsizetype rang = 0;
    if (ici < 0)
        rang = suivant ? 0 : arrets.size() - 1;
    else
        rang = (ici + (suivant ? 1 : arrets.size() - 1)) % arrets.size();
    arrets.at(rang)->setFocus(suivant ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool Modale::auPremierPlan() const
{
    return !ouvertes().isEmpty() && ouvertes().constLast() == this;
}

void Modale::garderFocus(QWidget *ancien, QWidget *nouveau)
{
    // Un widget sous le voile prend le focus (la page qui se relit, un clic programmé) :
    // le clavier revient dans la boîte. Les autres fenêtres (boîtes du système) sont libres.
    if (!m_ouverte || !isVisible() || !auPremierPlan() || !nouveau || nouveau == this || isAncestorOf(nouveau)
        || nouveau->window() != window())
        return;
    if (ancien && isAncestorOf(ancien) && ancien->isVisible() && ancien->isEnabled()) {
        ancien->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QList<QWidget *> arrets = arretsClavier();
    if (!arrets.isEmpty())
        arrets.first()->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

void Modale::demanderFermeture()
{
    QPointer<Modale> garde(this);
    Q_EMIT fermetureDemandee();
    if (garde && onClose)
        onClose();
}

void Modale::disposer()
{
    QWidget *fenetre = parentWidget();
    if (!fenetre)
        return;
    setGeometry(fenetre->rect());
    const int largeurMax = m_large ? largeurLarge : largeurNormale;
    const int largeur = std::max(0, std::min(largeurMax, width() - 2 * margeFenetre));
    const int hauteurMax = height() * 9 / 10;

    auto *disposition = m_panneau->layout();
    QWidget *tete = disposition->itemAt(0)->widget();
    const int hauteurTete = tete->hasHeightForWidth() ? tete->heightForWidth(largeur) : tete->sizeHint().height();
    const int hauteurCorps = m_corps->hasHeightForWidth() ? m_corps->heightForWidth(largeur)
                                                          : m_corps->sizeHint().height();
    const int hauteurPied = m_pied ? m_piedCadre->sizeHint().height() : 0;
    const int hauteur = std::min(hauteurMax, hauteurTete + hauteurCorps + hauteurPied);
    m_panneau->setGeometry((width() - largeur) / 2, (height() - hauteur) / 2, largeur, hauteur);
}

} // namespace cerulia
