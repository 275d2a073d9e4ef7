/*
 * Shows and edits the pharmacy's profile: logo, text fields, on-call box and map position. The
 * page opens on a waiting line, reads the pharmacy, copies it into the widgets, then reveals the
 * form. Each edit goes straight into the form held by m_logique, which decides what may be sent.
 * Saving and uploading a logo follow the same path: mark the logic busy, refresh, wait for the
 * server, report the outcome to the logic, refresh again. After its wait, each coroutine checks
 * that the page is still open before touching a member.
 */
#include "ui/admin/page_profil.h"

#include "core/api/api.h"
#include "ui/admin/panneau.h"
#include "ui/frame/bandeau_marque.h"
#include "ui/map/carte_tuiles.h"
#include "ui/map/selecteur_position.h"
#include "ui/widgets/attente_page.h"
#include "ui/widgets/etiquette.h"
#include "ui/widgets/logo_officine.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace cerulia {

namespace {

constexpr int coteLogoProfil = 80;
constexpr int largeurDeuxColonnes = 640;

// Used when the dependencies bring no file chooser of their own. The chosen path arrives through
// suite, not as a return value, so the caller must not expect it on return.
void choisirLogoSysteme(QWidget *parent, std::function<void(const QString &)> suite)
{
    ouvrirChoixImage(parent, QStringLiteral("Changer le logo"), std::move(suite));
}

} // namespace

// --- Construire --------------------------------------------------------------------------

PageProfil::PageProfil(DependancesProfil dependances, QWidget *parent)
    : QWidget(parent)
    , m_dep(std::move(dependances))
{
    setObjectName(QStringLiteral("pageProfil"));
    // Tests the member and not the argument, which has been moved from.
    if (!m_dep.choisirFichier)
        m_dep.choisirFichier = choisirLogoSysteme;
    auto *pile = new QVBoxLayout(this);
    pile->setContentsMargins(0, 0, 0, 0);
    m_pile = new QStackedWidget(this);
    pile->addWidget(m_pile);
    m_attente = etiquetteTexte(m_logique.ligneAttente(), QStringLiteral("attenteProfil"), m_pile, "discret");
    m_attente->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_attente->setContentsMargins(24, 20, 24, 20);
    // The waiting line must be added first and the form second: the stack shows index 0 at
    // opening, and charger switches to index 1.
    m_pile->addWidget(m_attente);
    auto *defilement = new QScrollArea(m_pile);
    defilement->setObjectName(QStringLiteral("defilementProfil"));
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    // Le formulaire naît dans la zone : rattaché une fois poli, il serait repoli entier.
    defilement->setWidget(construireFormulaire(defilement->viewport()));
    m_pile->addWidget(defilement);
    // Called last because the coroutine starts running at once, and what follows its wait uses the
    // waiting line, the fields and the stack.
    charger();
}

PageProfil::~PageProfil() = default;

QWidget *PageProfil::construireFormulaire(QWidget *parent)
{
    auto *fond = new QWidget(parent);
    auto *centre = new QHBoxLayout(fond);
    centre->setContentsMargins(24, 20, 24, 20);
    auto *colonne = new QWidget(fond);
    colonne->setObjectName(QStringLiteral("colonneProfil"));
    // On a wide window the column stops at 860 px and stays centred between the margins.
    colonne->setMaximumWidth(860);
    centre->addWidget(colonne);
    auto *v = new QVBoxLayout(colonne);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(14);
    v->addWidget(etiquetteTexte(QStringLiteral("Profil de la pharmacie"), QStringLiteral("titreProfil"), colonne, "titre"));
    // Texte fixe, seul passage en gras : aucune donnée n'y entre.
    auto *intro = new QLabel(QStringLiteral("Ces informations constituent votre vitrine : le nom, le logo, l'adresse, "
                                            "les horaires et la description sont <b>visibles par les patients</b> "
                                            "dans l'application."),
                             colonne);
    intro->setObjectName(QStringLiteral("introProfil"));
    intro->setTextFormat(Qt::RichText);
    intro->setWordWrap(true);
    intro->setProperty("role", "discret");
    v->addWidget(intro);
    v->addWidget(construireIdentite(colonne));
    // The fields built here call rafraichir when their text changes, and rafraichir uses the
    // messages and the save button created further down. No text may therefore be set in them
    // before this method is finished; remplir does it later.
    v->addWidget(construireChamps(colonne));
    v->addWidget(construireLocalisation(colonne));

    m_message = etiquetteTexte(QString(), QStringLiteral("messageProfil"), colonne, "erreur");
    m_message->setWordWrap(true);
    m_message->hide();
    m_enregistre = etiquetteTexte(QStringLiteral("Profil enregistré."), QStringLiteral("profilEnregistre"), colonne, "info");
    m_enregistre->hide();
    v->addWidget(m_message);
    v->addWidget(m_enregistre);
    m_enregistrer = new QPushButton(QStringLiteral("Enregistrer les modifications"), colonne);
    m_enregistrer->setObjectName(QStringLiteral("boutonEnregistrerProfil"));
    // The task is not awaited: the click returns at the first wait and enregistrer finishes by
    // itself.
    connect(m_enregistrer, &QPushButton::clicked, this, [this] { enregistrer(); });
    v->addWidget(m_enregistrer, 0, Qt::AlignLeft);
    v->addStretch(1);
    return fond;
}

QWidget *PageProfil::construireIdentite(QWidget *parent)
{
    QVBoxLayout *id = nullptr;
    QFrame *identite = panneauAdministration(QStringLiteral("Identité"), QStringLiteral("panneauIdentite"), id, parent);
    auto *ligneLogo = new QHBoxLayout;
    m_logo = new QLabel(identite);
    m_logo->setObjectName(QStringLiteral("logoProfil"));
    m_logo->setFixedSize(coteLogoProfil, coteLogoProfil);
    // Hidden until chargerLogo has an image, so that no empty square shows.
    m_logo->hide();
    ligneLogo->addWidget(m_logo);
    auto *actions = new QVBoxLayout;
    m_changerLogo = new QPushButton(QStringLiteral("Changer le logo"), identite);
    m_changerLogo->setObjectName(QStringLiteral("boutonChangerLogo"));
    m_changerLogo->setProperty("variante", "secondaire");
    connect(m_changerLogo, &QPushButton::clicked, this, [this] {
        // Le choix peut revenir après la fermeture de la page : rien ne suit alors.
        m_dep.choisirFichier(window(), [garde = QPointer<PageProfil>(this)](const QString &chemin) {
            // garde becomes null when the page is destroyed, and an empty path means there is no
            // file to send.
            if (garde && !chemin.isEmpty())
                garde->envoyerLogo(chemin);
        });
    });
    actions->addWidget(m_changerLogo, 0, Qt::AlignLeft);
    actions->addWidget(etiquetteTexte(QStringLiteral("PNG ou JPG, carré de préférence."), QStringLiteral("noteLogo"),
                                      identite, "discret"));
    // L'échec du logo se dit à côté de son bouton, pas en bas de la page.
    m_messageLogo = etiquetteTexte(QString(), QStringLiteral("messageLogo"), identite, "erreur");
    m_messageLogo->setWordWrap(true);
    m_messageLogo->hide();
    actions->addWidget(m_messageLogo);
    ligneLogo->addLayout(actions, 1);
    id->addLayout(ligneLogo);
    return identite;
}

QWidget *PageProfil::construireChamps(QWidget *parent)
{
    QVBoxLayout *ch = nullptr;
    QFrame *champs = panneauAdministration(QString(), QStringLiteral("panneauChamps"), ch, parent);
    m_grille = new QGridLayout;
    m_grille->setHorizontalSpacing(14);
    m_grille->setVerticalSpacing(10);
    // The handlers below keep references to the strings of this form after the method returns.
    // That holds because the form is a member of m_logique, and recevoir assigns its fields in
    // place.
    DonneesProfil &f = m_logique.formulaire();
    // Chaque champ écrit dans le formulaire de la logique à chaque frappe.
    auto bloc = [&](const QString &libelle, const QString &nom, QString &valeur) {
        auto *b = new QWidget(champs);
        auto *l = new QVBoxLayout(b);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(4);
        QLabel *e = etiquetteTexte(libelle, QStringLiteral("libelle-") + nom, b, "champ");
        auto *champ = new QLineEdit(b);
        champ->setObjectName(nom);
        e->setBuddy(champ);
        l->addWidget(e);
        l->addWidget(champ);
        m_blocsChamps.append(b);
        // textChanged also fires on setText, so filling the form from the server goes through the
        // same handler as typing.
        connect(champ, &QLineEdit::textChanged, this, [this, &valeur](const QString &t) {
            valeur = t;
            // Each change re-evaluates the save button. The name needs two characters once
            // trimmed: « A » followed by a space counts as 1 and disables it, « AB » enables it.
            rafraichir();
        });
        return champ;
    };
    m_nom = bloc(QStringLiteral("Nom de la pharmacie *"), QStringLiteral("champNom"), f.nom);
    m_autorisation = bloc(QStringLiteral("Numéro d'autorisation"), QStringLiteral("champAutorisation"), f.numeroAutorisation);
    m_adresse = bloc(QStringLiteral("Adresse"), QStringLiteral("champAdresse"), f.adresse);
    m_telephone = bloc(QStringLiteral("Téléphone"), QStringLiteral("champTelephone"), f.telephone);
    m_email = bloc(QStringLiteral("E-mail"), QStringLiteral("champEmail"), f.email);
    m_horaires = bloc(QStringLiteral("Horaires (ex. Lun-Sam 8h-20h)"), QStringLiteral("champHoraires"), f.horaires);
    ch->addLayout(m_grille);
    QLabel *libDescription = etiquetteTexte(QStringLiteral("Description (visible par les patients)"),
                                            QStringLiteral("libelle-champDescription"), champs, "champ");
    m_description = new QPlainTextEdit(champs);
    m_description->setObjectName(QStringLiteral("champDescription"));
    m_description->setPlaceholderText(QStringLiteral("Présentez votre officine, vos services (livraison, garde…)"));
    m_description->setTabChangesFocus(true);
    m_description->setFixedHeight(90);
    libDescription->setBuddy(m_description);
    // No refresh here, nor for the on-call box: whether saving is allowed depends on the name and
    // the busy state alone.
    connect(m_description, &QPlainTextEdit::textChanged, this,
            [this] { m_logique.formulaire().description = m_description->toPlainText(); });
    ch->addWidget(libDescription);
    ch->addWidget(m_description);
    m_garde = new QCheckBox(QStringLiteral("Pharmacie de garde permanente"), champs);
    m_garde->setObjectName(QStringLiteral("caseGarde"));
    connect(m_garde, &QCheckBox::toggled, this, [this](bool coche) { m_logique.formulaire().gardePermanente = coche; });
    ch->addWidget(m_garde);
    // Up to this point the blocks are only listed in m_blocsChamps, not placed in m_grille.
    disposerChamps(2);
    return champs;
}

QWidget *PageProfil::construireLocalisation(QWidget *parent)
{
    QVBoxLayout *lo = nullptr;
    QFrame *localisation = panneauAdministration(QStringLiteral("Localisation précise"), QStringLiteral("panneauLocalisation"), lo, parent);
    QLabel *aide = etiquetteTexte(QStringLiteral("Indispensable pour recevoir les commandes des patients les plus "
                                                 "proches. Placez l’épingle exactement sur votre officine."),
                                  QStringLiteral("aideLocalisation"), localisation, "discret");
    aide->setWordWrap(true);
    lo->addWidget(aide);
    m_selecteur = new SelecteurPosition(localisation, m_dep.carte);
    m_selecteur->setObjectName(QStringLiteral("selecteurProfil"));
    // The position goes to the logic first, so that it is part of the next save, then back to the
    // selector, so that both hold the same one.
    m_selecteur->onChange = [this](double lat, double lon) {
        m_logique.placer(lat, lon);
        m_selecteur->setPosition(lat, lon);
    };
    lo->addWidget(m_selecteur);
    return localisation;
}

void PageProfil::disposerChamps(int colonnes)
{
    // Resizing calls this method continually; the grid is only redone when the number of columns
    // really changes.
    if (colonnes == m_colonnes)
        return;
    m_colonnes = colonnes;
    // All blocks leave the grid before any is placed again, so none keeps its former cell. The
    // fourth, the telephone (i = 3), is at row 1, column 1 with two columns, and at row 3, column
    // 0 with one.
    for (QWidget *b : m_blocsChamps)
        m_grille->removeWidget(b);
    for (int i = 0; i < m_blocsChamps.size(); ++i)
        m_grille->addWidget(m_blocsChamps[i], i / colonnes, i % colonnes);
}

void PageProfil::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Deux colonnes sur une fenêtre large, une seule sinon.
    disposerChamps(width() >= largeurDeuxColonnes ? 2 : 1);
}

// --- Charger -----------------------------------------------------------------------------

QCoro::Task<void> PageProfil::charger()
{
    auto lue = co_await dans(this, m_dep.api.maPharmacie());
    // When the page has closed during the wait, nothing is touched and no signal is emitted.
    if (lue.pageFermee())
        co_return;
    // On failure the stack stays on the waiting line, whose text becomes the error, and the form
    // is never shown. chargementTermine is emitted all the same: it says that the reading is over,
    // not that it succeeded.
    if (!lue) {
        m_logique.lectureEchouee(lue.message(QStringLiteral("Erreur.")));
        m_attente->setText(m_logique.ligneAttente()); // seule ligne de la page
        Q_EMIT chargementTermine();
        co_return;
    }
    // The order matters: recevoir fills the form of the logic, remplir copies it into the widgets,
    // rafraichir sets the buttons, and only then is the form revealed, already complete.
    m_logique.recevoir(*lue);
    remplir();
    rafraichir();
    m_pile->setCurrentIndex(1);
    Q_EMIT chargementTermine();
    // Not awaited: the form can be used while the logo is still on its way, and a missing logo
    // does not hold it back.
    chargerLogo();
}

void PageProfil::remplir()
{
    // Copie : chaque champ rempli réécrit le formulaire de la logique.
    const DonneesProfil f = m_logique.formulaire();
    m_nom->setText(f.nom);
    m_autorisation->setText(f.numeroAutorisation);
    m_adresse->setText(f.adresse);
    m_telephone->setText(f.telephone);
    m_email->setText(f.email);
    m_horaires->setText(f.horaires);
    m_description->setPlainText(f.description);
    m_garde->setChecked(f.gardePermanente);
    // The selector is set directly, without going through onChange: the logic already holds this
    // position.
    m_selecteur->setPosition(f.latitude, f.longitude);
}

QCoro::Task<void> PageProfil::chargerLogo()
{
    // The address needs the pharmacy's id, known only once recevoir has run.
    if (!m_logique.pharmacie())
        co_return;
    // The version is part of the address: it ends in « ?v=0 » at opening and « ?v=1 » after a
    // first upload, so a cached copy of the former logo does not answer for the new one.
    const QString adresse = m_logique.adresseLogo(m_dep.api.logoUrl(m_logique.pharmacie()->id));
    auto logo = co_await dans(this, lireLogoOfficine(m_dep.reseau, adresse));
    if (logo.pageFermee())
        co_return;
    // Pas encore de logo, ou serveur injoignable : l'image est cachée.
    if (logo)
        m_logo->setPixmap(carreArrondi(*logo, coteLogoProfil, 12, QColor(0xf1, 0xf5, 0xf9), devicePixelRatioF()));
    m_logo->setVisible(logo.reussie());
}

// --- Agir --------------------------------------------------------------------------------

QCoro::Task<void> PageProfil::enregistrer()
{
    // Checks and marks busy in a single step: a second call before the answer gets nothing and
    // sends nothing. The body is a local of the coroutine and so outlives the wait.
    const std::optional<QJsonObject> corps = m_logique.commencerEnregistrement();
    if (!corps)
        co_return;
    // Shows the busy state before waiting: both buttons are disabled, and the messages of the
    // previous save disappear.
    rafraichir();
    auto reponse = co_await dans(this, m_dep.api.majProfil(*corps));
    if (reponse.pageFermee())
        co_return;
    if (reponse) {
        // The reply replaces the pharmacy held by the logic, but remplir is not called, so what
        // was typed during the wait is kept.
        m_logique.enregistrementReussi(*reponse); // le formulaire reste tel que tapé
        annoncerAuCadre();
    } else {
        // The busy state ends here too, with the form untouched, so the user can try again without
        // retyping.
        m_logique.enregistrementEchoue(reponse.message(QStringLiteral("Enregistrement impossible.")));
    }
    rafraichir();
}

void PageProfil::envoyerLogo(const QString &chemin)
{
    // The file is checked before anything is sent: exactly 5 × 1024 × 1024 = 5242880 bytes passes,
    // one byte more is refused. While another operation is running, the refusal comes without a
    // new message.
    std::optional<FichierEnvoye> fichier = m_logique.controlerLogo(chemin);
    // Refreshes whatever the result, since a refusal leaves its reason in messageLogo().
    rafraichir();
    if (fichier)
        televerserLogo(std::move(*fichier));
}

// Takes the file by value: envoyerLogo returns at the first wait and its own variable disappears,
// while the coroutine keeps this one until the upload.
QCoro::Task<void> PageProfil::televerserLogo(FichierEnvoye fichier)
{
    // Sets the same busy flag as a save, so a save and an upload cannot run at the same time.
    m_logique.commencerEnvoiLogo();
    rafraichir();
    auto envoi = co_await dans(this, m_dep.api.uploadLogo(std::move(fichier)));
    if (envoi.pageFermee())
        co_return;
    if (envoi) {
        // Must come before chargerLogo: it raises the version, and the address would otherwise be
        // that of the former logo.
        m_logique.logoEnvoye();
        chargerLogo(); // sous sa nouvelle version
        annoncerAuCadre();
    } else {
        m_logique.envoiLogoEchoue(envoi.message(QStringLiteral("Envoi du logo impossible.")));
    }
    rafraichir();
}

// Writes the state of the logic to the buttons and messages, and never to the fields. It can
// therefore run at each keystroke without disturbing what is being typed.
void PageProfil::rafraichir()
{
    // Both buttons follow the busy flag and share m_focusARendre, the memory of the focus to give
    // back once a button is enabled again.
    activerSansPerdreLeFocus(m_changerLogo, m_logique.peutChangerLogo(), this, m_focusARendre);
    activerSansPerdreLeFocus(m_enregistrer, m_logique.peutEnregistrer(), this, m_focusARendre);
    // This line also appears after a logo upload, which sets the same flag. Typing does not remove
    // it: it goes when the next save begins or when an upload fails.
    m_enregistre->setVisible(m_logique.enregistre());
    m_message->setText(m_logique.message());
    m_message->setVisible(!m_logique.message().isEmpty());
    m_messageLogo->setText(m_logique.messageLogo());
    m_messageLogo->setVisible(!m_logique.messageLogo().isEmpty());
}

// Called only after a success. The banner is searched for in the whole window at that moment; when
// the page is shown without one, nothing happens.
void PageProfil::annoncerAuCadre()
{
    // Le bandeau de la marque relit aussitôt le nom et le logo (par la même source que
    // cette page), sans attendre la prochaine connexion.
    if (auto *bandeau = window()->findChild<BandeauMarque *>())
        bandeau->relire();
}

} // namespace cerulia
