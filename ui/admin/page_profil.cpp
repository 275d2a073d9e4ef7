#include "ui/admin/page_profil.h"

#include "core/api/api.h"
#include "core/api/corps_requete.h"
#include "core/transport/corps_borne.h"
#include "core/transport/erreurs.h"
#include "core/transport/transport.h"
#include "ui/admin/panneau.h"
#include "ui/frame/bandeau_marque.h"
#include "ui/widgets/etiquette.h"
#include "ui/map/carte_tuiles.h"
#include "ui/map/selecteur_position.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <QCoroNetworkReply>

#include <exception>

namespace cerulia {

namespace {

constexpr int coteLogoProfil = 80;
constexpr int largeurDeuxColonnes = 640;

// Carré de 80 px aux coins arrondis, l'image recadrée pour le remplir, sur fond gris clair.
QPixmap carreProfil(const QImage &image, qreal ratio)
{
    const int cote = qRound(coteLogoProfil * ratio);
    QPixmap carre(cote, cote);
    carre.fill(Qt::transparent);
    QPainter peintre(&carre);
    peintre.setRenderHint(QPainter::Antialiasing);
    peintre.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath arrondi;
    arrondi.addRoundedRect(QRectF(0, 0, cote, cote), 12 * ratio, 12 * ratio);
    peintre.setClipPath(arrondi);
    peintre.fillRect(carre.rect(), QColor(0xf1, 0xf5, 0xf9));
    const QImage remplie = image.scaled(cote, cote, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    peintre.drawImage(QPoint((cote - remplie.width()) / 2, (cote - remplie.height()) / 2), remplie);
    peintre.end();
    carre.setDevicePixelRatio(ratio);
    return carre;
}

// Un logo lu ne pèse jamais plus qu'un envoi accepté par le serveur (10 Mio).
constexpr qint64 plafondLogoLu = 10LL * 1024 * 1024;

void choisirImageSysteme(QWidget *parent, std::function<void(QString)> suite)
{
    auto *dialogue = new QFileDialog(parent, QStringLiteral("Changer le logo"));
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->setFileMode(QFileDialog::ExistingFile);
    dialogue->setNameFilter(QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.gif *.bmp)"));
    QObject::connect(dialogue, &QFileDialog::fileSelected, dialogue, [suite](const QString &f) { suite(f); });
    dialogue->open();
}

} // namespace

PageProfil::PageProfil(DependancesProfil dependances, QWidget *parent)
    : QWidget(parent)
    , m_dep(std::move(dependances))
{
    setObjectName(QStringLiteral("pageProfil"));
    if (!m_dep.choisirFichier)
        m_dep.choisirFichier = choisirImageSysteme;
    auto *pile = new QVBoxLayout(this);
    pile->setContentsMargins(0, 0, 0, 0);
    m_pile = new QStackedWidget(this);
    pile->addWidget(m_pile);
    m_attente = etiquetteTexte(QStringLiteral("Chargement…"), QStringLiteral("attenteProfil"), m_pile, "discret");
    m_attente->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_attente->setContentsMargins(24, 20, 24, 20);
    m_pile->addWidget(m_attente);
    auto *defilement = new QScrollArea(m_pile);
    defilement->setObjectName(QStringLiteral("defilementProfil"));
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setWidget(construireFormulaire());
    m_pile->addWidget(defilement);
    charger();
}

PageProfil::~PageProfil() = default;

QWidget *PageProfil::construireFormulaire()
{
    auto *fond = new QWidget;
    auto *centre = new QHBoxLayout(fond);
    centre->setContentsMargins(24, 20, 24, 20);
    auto *colonne = new QWidget(fond);
    colonne->setObjectName(QStringLiteral("colonneProfil"));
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

    QVBoxLayout *id = nullptr;
    QFrame *identite = panneauAdministration(QStringLiteral("Identité"), QStringLiteral("panneauIdentite"), id);
    auto *ligneLogo = new QHBoxLayout;
    m_logo = new QLabel(identite);
    m_logo->setObjectName(QStringLiteral("logoProfil"));
    m_logo->setFixedSize(coteLogoProfil, coteLogoProfil);
    m_logo->hide();
    ligneLogo->addWidget(m_logo);
    auto *actions = new QVBoxLayout;
    m_changerLogo = new QPushButton(QStringLiteral("Changer le logo"), identite);
    m_changerLogo->setObjectName(QStringLiteral("boutonChangerLogo"));
    m_changerLogo->setProperty("variante", "secondaire");
    connect(m_changerLogo, &QPushButton::clicked, this, [this] {
        m_dep.choisirFichier(window(), [garde = QPointer<PageProfil>(this)](const QString &chemin) {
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
    v->addWidget(identite);

    QVBoxLayout *ch = nullptr;
    QFrame *champs = panneauAdministration(QString(), QStringLiteral("panneauChamps"), ch);
    m_grille = new QGridLayout;
    m_grille->setHorizontalSpacing(14);
    m_grille->setVerticalSpacing(10);
    auto bloc = [&](const QString &libelle, const QString &nom) {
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
        return champ;
    };
    m_nom = bloc(QStringLiteral("Nom de la pharmacie *"), QStringLiteral("champNom"));
    m_autorisation = bloc(QStringLiteral("Numéro d'autorisation"), QStringLiteral("champAutorisation"));
    m_adresse = bloc(QStringLiteral("Adresse"), QStringLiteral("champAdresse"));
    m_telephone = bloc(QStringLiteral("Téléphone"), QStringLiteral("champTelephone"));
    m_email = bloc(QStringLiteral("E-mail"), QStringLiteral("champEmail"));
    m_horaires = bloc(QStringLiteral("Horaires (ex. Lun-Sam 8h-20h)"), QStringLiteral("champHoraires"));
    connect(m_nom, &QLineEdit::textChanged, this, &PageProfil::rafraichir);
    ch->addLayout(m_grille);
    QLabel *libDescription = etiquetteTexte(QStringLiteral("Description (visible par les patients)"),
                                            QStringLiteral("libelle-champDescription"), champs, "champ");
    m_description = new QPlainTextEdit(champs);
    m_description->setObjectName(QStringLiteral("champDescription"));
    m_description->setPlaceholderText(QStringLiteral("Présentez votre officine, vos services (livraison, garde…)"));
    m_description->setTabChangesFocus(true);
    m_description->setFixedHeight(90);
    libDescription->setBuddy(m_description);
    ch->addWidget(libDescription);
    ch->addWidget(m_description);
    m_garde = new QCheckBox(QStringLiteral("Pharmacie de garde permanente"), champs);
    m_garde->setObjectName(QStringLiteral("caseGarde"));
    ch->addWidget(m_garde);
    v->addWidget(champs);
    disposerChamps(2);

    QVBoxLayout *lo = nullptr;
    QFrame *localisation = panneauAdministration(QStringLiteral("Localisation précise"), QStringLiteral("panneauLocalisation"), lo);
    QLabel *aide = etiquetteTexte(QStringLiteral("Indispensable pour recevoir les commandes des patients les plus "
                                                 "proches. Placez l’épingle exactement sur votre officine."),
                                  QStringLiteral("aideLocalisation"), localisation, "discret");
    aide->setWordWrap(true);
    lo->addWidget(aide);
    m_selecteur = new SelecteurPosition(localisation, m_dep.carte);
    m_selecteur->setObjectName(QStringLiteral("selecteurProfil"));
    m_selecteur->onChange = [this](double lat, double lon) {
        m_latitude = lat;
        m_longitude = lon;
        m_selecteur->setPosition(lat, lon);
    };
    lo->addWidget(m_selecteur);
    v->addWidget(localisation);

    m_message = etiquetteTexte(QString(), QStringLiteral("messageProfil"), colonne, "erreur");
    m_message->setWordWrap(true);
    m_message->hide();
    m_enregistre = etiquetteTexte(QStringLiteral("Profil enregistré."), QStringLiteral("profilEnregistre"), colonne, "info");
    m_enregistre->hide();
    v->addWidget(m_message);
    v->addWidget(m_enregistre);
    m_enregistrer = new QPushButton(QStringLiteral("Enregistrer les modifications"), colonne);
    m_enregistrer->setObjectName(QStringLiteral("boutonEnregistrerProfil"));
    connect(m_enregistrer, &QPushButton::clicked, this, [this] { enregistrer(); });
    v->addWidget(m_enregistrer, 0, Qt::AlignLeft);
    v->addStretch(1);
    return fond;
}

void PageProfil::disposerChamps(int colonnes)
{
    if (colonnes == m_colonnes)
        return;
    m_colonnes = colonnes;
    for (QWidget *b : m_blocsChamps)
        m_grille->removeWidget(b);
    for (int i = 0; i < m_blocsChamps.size(); ++i)
        m_grille->addWidget(m_blocsChamps[i], i / colonnes, i % colonnes);
}

void PageProfil::annoncerAuCadre()
{
    // Le bandeau de la marque montre aussitôt le nom ou le logo enregistré sur ce poste,
    // sans attendre la prochaine connexion.
    if (auto *bandeau = window()->findChild<BandeauMarque *>())
        bandeau->relire();
}

void PageProfil::resizeEvent(QResizeEvent *e)
{
    QWidget::resizeEvent(e);
    // Deux colonnes sur une fenêtre large, une seule sinon.
    disposerChamps(width() >= largeurDeuxColonnes ? 2 : 1);
}

void PageProfil::afficherMessageLogo(const QString &message)
{
    m_messageLogo->setText(message);
    m_messageLogo->setVisible(!message.isEmpty());
}

void PageProfil::afficherMessage(const QString &message)
{
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
}

void PageProfil::rafraichir()
{
    m_changerLogo->setEnabled(!m_occupe);
    m_enregistrer->setEnabled(!m_occupe && m_nom->text().trimmed().size() >= 2);
}

void PageProfil::remplir(const Pharmacie &p)
{
    m_nom->setText(p.nom);
    m_autorisation->setText(p.numeroAutorisation.value_or(QString()));
    m_adresse->setText(p.adresse.value_or(QString()));
    m_telephone->setText(p.telephone.value_or(QString()));
    m_email->setText(p.email.value_or(QString()));
    m_horaires->setText(p.horaires.value_or(QString()));
    m_description->setPlainText(p.description.value_or(QString()));
    m_garde->setChecked(p.gardePermanente);
    m_latitude = p.latitude;
    m_longitude = p.longitude;
    m_selecteur->setPosition(p.latitude, p.longitude);
}

QCoro::Task<void> PageProfil::charger()
{
    QPointer<PageProfil> vivant(this);
    Api &api = m_dep.api;
    std::optional<Pharmacie> lue;
    QString erreur;
    try {
        lue = co_await api.maPharmacie();
    } catch (const ErreurApi &e) {
        erreur = e.message.isEmpty() ? QStringLiteral("Erreur.") : e.message;
    } catch (const std::exception &) {
        erreur = QStringLiteral("Erreur.");
    }
    if (!vivant)
        co_return;
    if (!lue) {
        m_attente->setText(erreur); // seule ligne de la page
        Q_EMIT chargementTermine();
        co_return;
    }
    m_pharmacie = lue;
    remplir(*lue);
    rafraichir();
    m_pile->setCurrentIndex(1);
    Q_EMIT chargementTermine();
    chargerLogo();
}

QCoro::Task<void> PageProfil::chargerLogo()
{
    if (!m_pharmacie)
        co_return;
    QPointer<PageProfil> vivant(this);
    // Le numéro de version force une nouvelle lecture après un envoi.
    QNetworkRequest requete{QUrl(m_dep.api.logoUrl(m_pharmacie->id) + QStringLiteral("?v=")
                                 + QString::number(m_versionLogo))};
    requete.setTransferTimeout(15000);
    QNetworkReply *reponse = m_dep.reseau.get(requete);
    CorpsBorne corps(reponse, plafondLogoLu);
    co_await reponse;
    reponse->deleteLater();
    if (!vivant)
        co_return;
    const int statut = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    QImage image;
    if (reponse->error() != QNetworkReply::NoError || statut < 200 || statut > 299
        || !image.loadFromData(corps.lire())) {
        m_logo->hide(); // pas encore de logo, ou serveur injoignable
        co_return;
    }
    m_logo->setPixmap(carreProfil(image, devicePixelRatioF()));
    m_logo->show();
}

QCoro::Task<void> PageProfil::enregistrer()
{
    if (m_occupe || m_nom->text().trimmed().size() < 2)
        co_return;
    QPointer<PageProfil> vivant(this);
    m_occupe = true;
    m_enregistre->hide();
    afficherMessage(QString());
    rafraichir();
    DonneesProfil d;
    d.nom = m_nom->text(); // tel que tapé
    d.adresse = m_adresse->text();
    d.telephone = m_telephone->text();
    d.email = m_email->text();
    d.description = m_description->toPlainText();
    d.horaires = m_horaires->text();
    d.numeroAutorisation = m_autorisation->text();
    d.gardePermanente = m_garde->isChecked();
    d.latitude = m_latitude;
    d.longitude = m_longitude;
    Api &api = m_dep.api;
    std::optional<Pharmacie> reponse;
    QString erreur;
    try {
        reponse = co_await api.majProfil(d.versJson());
    } catch (const ErreurApi &e) {
        erreur = e.message.isEmpty() ? QStringLiteral("Enregistrement impossible.") : e.message;
    } catch (const std::exception &) {
        erreur = QStringLiteral("Enregistrement impossible.");
    }
    if (!vivant)
        co_return;
    if (reponse) {
        m_pharmacie = reponse; // le formulaire reste tel que tapé
        m_enregistre->show();
        annoncerAuCadre();
    } else {
        afficherMessage(erreur);
    }
    m_occupe = false;
    rafraichir();
}

void PageProfil::envoyerLogo(const QString &chemin)
{
    if (m_occupe)
        return;
    // Contrôlé avant l'envoi : une image lisible, pas trop lourde.
    QFile fichier(chemin);
    if (QFileInfo(chemin).size() > poidsMaxLogo) {
        afficherMessageLogo(QStringLiteral("Image trop lourde : 5 Mo au plus."));
        return;
    }
    if (!fichier.open(QIODevice::ReadOnly)) {
        afficherMessageLogo(QStringLiteral("Fichier illisible."));
        return;
    }
    const QByteArray donnees = fichier.readAll();
    QImage image;
    if (!image.loadFromData(donnees)) {
        afficherMessageLogo(QStringLiteral("Ce fichier n’est pas une image (PNG ou JPG)."));
        return;
    }
    const QString type = QMimeDatabase().mimeTypeForData(donnees).name();
    televerserLogo(QFileInfo(chemin).fileName(), type, donnees);
}

QCoro::Task<void> PageProfil::televerserLogo(QString nom, QString typeMedia, QByteArray donnees)
{
    QPointer<PageProfil> vivant(this);
    m_occupe = true;
    afficherMessageLogo(QString());
    rafraichir();
    Api &api = m_dep.api;
    QString erreur;
    bool envoye = false;
    try {
        // Nommé hors de l'expression co_await (g++ 12 y détruit deux fois les temporaires).
        FichierEnvoye fichier{nom, typeMedia, donnees};
        co_await api.uploadLogo(std::move(fichier));
        envoye = true;
    } catch (const ErreurApi &e) {
        erreur = e.message.isEmpty() ? QStringLiteral("Envoi du logo impossible.") : e.message;
    } catch (const std::exception &) {
        erreur = QStringLiteral("Envoi du logo impossible.");
    }
    if (!vivant)
        co_return;
    m_occupe = false;
    if (envoye) {
        ++m_versionLogo;
        m_enregistre->show();
        chargerLogo();
        annoncerAuCadre();
    } else {
        m_enregistre->hide(); // un vert d'un enregistrement d'avant ne contredit pas l'échec
        afficherMessageLogo(erreur);
    }
    rafraichir();
}

} // namespace cerulia
