#include "core/memoire.h"
#include "host/application_hote.h"

#include "core/info_reseau.h"
#include "core/journal.h"
#include "core/outbox/operation.h"
#include "core/storage/base_locale.h"
#include "core/storage/coffre_secrets.h"
#include "core/storage/droits_fichiers.h"
#include "core/storage/parametres.h"
#include "core/storage/reprise_base.h"
#include "core/temps.h"
#include "host/fenetre_principale.h"
#include "host/instance_unique.h"
#include "host/flux_mise_a_jour.h"
#include "host/lanceur.h"
#include "host/service_mise_a_jour.h"
#include "host/pages_routes.h"
#include "identite.h"
#include "ui/widgets/boites_dialogue.h"
#include "ui/frame/description_operation.h"
#include "ui/frame/interface_application.h"
#include "ui/frame/registre_routes.h"
#include "ui/widgets/theme.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QStackedWidget>
#include <QHash>
#include <QIcon>
#include <QIconEngine>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTranslator>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <exception>

namespace cerulia {

namespace {

constexpr int taillesIcone[] = {16, 24, 32, 48, 64, 256};

// L'icône du programme : les PNG embarqués, décodés seulement quand une taille est demandée
// (la fenêtre ne la pose qu'après sa première image). Le lecteur PNG de Qt est pris tel
// quel : deviné, le format ferait charger chaque module d'image installé.
class MoteurIconeApplication : public QIconEngine
{
public:
    QIconEngine *clone() const override { return new MoteurIconeApplication(*this); }
    QString key() const override { return QStringLiteral("cerulia"); }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> tailles;
        for (int t : taillesIcone)
            tailles.append(QSize(t, t));
        return tailles;
    }

    QSize actualSize(const QSize &taille, QIcon::Mode, QIcon::State) override
    {
        const int cote = std::min(taille.width(), taille.height());
        const int reelle = std::min(cote, dessinee(cote));
        return QSize(reelle, reelle);
    }

    QPixmap pixmap(const QSize &taille, QIcon::Mode, QIcon::State) override
    {
        const int cote = std::min(taille.width(), taille.height());
        if (cote <= 0)
            return {};
        QPixmap image = decodee(dessinee(cote));
        if (image.width() > cote)
            image = image.scaled(cote, cote, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return image;
    }

    void paint(QPainter *peintre, const QRect &zone, QIcon::Mode mode, QIcon::State etat) override
    {
        peintre->drawPixmap(zone, pixmap(zone.size(), mode, etat));
    }

private:
    // La plus petite taille dessinée qui couvre le côté demandé, sinon la plus grande.
    static int dessinee(int cote)
    {
        for (int t : taillesIcone)
            if (t >= cote)
                return t;
        return taillesIcone[std::size(taillesIcone) - 1];
    }

    QPixmap decodee(int t)
    {
        QPixmap &image = m_decodees[t];
        if (image.isNull()) {
            image = QPixmap::fromImage(lirePngEmbarque(QStringLiteral(":/icons/cerulia-%1.png").arg(t)));
        }
        return image;
    }

    QHash<int, QPixmap> m_decodees;
};

} // namespace

QIcon iconeApplication()
{
    // Les tailles dessinées d'avance, en PNG : aucun module d'image à charger au démarrage.
    return QIcon(new MoteurIconeApplication);
}

void configurerApplication(QApplication &app)
{
    reglerAllocateur();
    // Pas de setApplicationDisplayName : Qt l'ajouterait au titre de la fenêtre.
    QApplication::setApplicationName(QString::fromUtf8(identite::nomProduit));
    QApplication::setApplicationVersion(QString::fromUtf8(identite::version));
    QApplication::setOrganizationName(QString::fromUtf8(identite::organisation));
    QApplication::setDesktopFileName(QString::fromUtf8(identite::identifiant));
    QApplication::setWindowIcon(iconeApplication());
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));

    // Textes standard de Qt en français (« Annuler », « Oui »…), compilés dans l'exécutable.
    auto *traducteur = new QTranslator(&app);
    if (traducteur->load(QStringLiteral(":/i18n/qtbase_fr.qm")))
        QApplication::installTranslator(traducteur);
    appliquerTheme(app);
}

ApplicationHote::ApplicationHote()
    : m_fenetre(std::make_unique<FenetrePrincipale>())
{
}

void ApplicationHote::mettreEnPlace()
{
    if (m_interface)
        return;
    m_parametres = std::make_unique<ParametresIni>();
    m_coffre = std::make_unique<CoffreTrousseau>();
    m_temps = std::make_unique<TempsSysteme>();
    m_infoReseau = std::make_unique<InfoReseauPlateforme>();
    m_registre = std::make_unique<RegistreRoutes>();
    m_lanceur = creerLanceurSysteme();
    ConfigurationMiseAJour miseAJour = configurationProgramme();
    miseAJour.argumentsRelance = QCoreApplication::arguments().mid(1);
    m_serviceMiseAJour = std::make_unique<ServiceMiseAJour>(std::move(miseAJour), *m_lanceur);
    m_fluxMiseAJour = std::make_unique<FluxMiseAJour>(*m_serviceMiseAJour, nullptr, m_parametres.get());
    const QString chemin = BaseLocale::cheminParDefaut();
    // Une base endommagée est mise de côté et remplacée ; l'utilisateur le saura au démarrage.
    RapportReprise reprise;
    m_base = ouvrirBaseAvecReprise(chemin, reprise);
    if (reprise.endommagee)
        m_avisReprise = reprise.message([](const OperationIllisible &illisible) {
            Operation op;
            op.methode = illisible.methode;
            op.chemin = illisible.chemin;
            op.creeLe = illisible.creeLe.isEmpty() ? QStringLiteral("date illisible") : illisible.creeLe;
            return descriptionOperation(op);
        });
    monterPages(*m_registre, m_fluxMiseAJour.get());

    ConfigurationCoeur configuration;
    configuration.parametres = m_parametres.get();
    configuration.base = m_base.get();
    configuration.coffre = m_coffre.get();
    configuration.temps = m_temps.get();
    configuration.infoReseau = m_infoReseau.get();
    m_interface = std::make_unique<InterfaceApplication>(configuration, *m_registre, m_fenetre->zonePages());
    // Le contrôle silencieux part à chaque démarrage de l'interface ; personne ne l'attend.
    m_interface->controleMiseAJourSilencieux = [this] { m_fluxMiseAJour->controlerMiseAJour(m_fenetre.get(), true); };
    m_fenetre->operationsBloqueesALaFermeture = [this] { return m_interface->operationsBloqueesALaFermeture(); };
    QObject::connect(m_interface.get(), &InterfaceApplication::sessionNonMemorisee, m_fenetre.get(), [this] {
        m_fenetre->afficherAvis(QStringLiteral("Le trousseau du système ne répond pas : votre connexion ne sera "
                                               "pas mémorisée après la fermeture du logiciel."));
    });
}

ApplicationHote::~ApplicationHote()
{
    // L'interface avant la fenêtre qui la porte et les objets qu'elle emprunte.
    m_interface.reset();
    m_fluxMiseAJour.reset();
    m_fenetre.reset();
}

namespace {

// Un démarrage qui échoue (base ou réglages inutilisables) arrête le programme : une
// fenêtre vide ne servirait à rien.
QCoro::Task<void> demarrerOuQuitter(QPointer<InterfaceApplication> interface)
{
    try {
        co_await interface->demarrer();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Cerulia : échec du démarrage : %s\n", e.what());
        QCoreApplication::exit(101);
    }
}

} // namespace

void ApplicationHote::demarrer()
{
    QObject::connect(m_fenetre.get(), &FenetrePrincipale::premiereImage, m_fenetre.get(), [this] { poursuivre(); });
    m_fenetre->montrer();
}

void ApplicationHote::poursuivre()
{
    if (m_poursuivi)
        return;
    m_poursuivi = true;
    try {
        mettreEnPlace();
    } catch (const std::exception &e) {
        // Base ou réglages inutilisables : arrêt (101), comme quand c'était dit avant la fenêtre.
        std::fprintf(stderr, "Cerulia : échec du démarrage : %s\n", e.what());
        QCoreApplication::exit(101);
        return;
    }
    if (!m_avisReprise.isEmpty())
        afficherMessage(m_fenetre.get(), m_avisReprise);
    demarrerOuQuitter(m_interface.get());
}

int executerHote(int argc, char **argv)
{
    try {
        QApplication app(argc, argv);
        configurerApplication(app);
        // « --help » donne aussi le chemin du journal de diagnostic.
        const QString journalDiagnostic = journal::cheminParDefaut();
        QCommandLineParser options;
        options.setApplicationDescription(QStringLiteral("Cerulia — Gestion de pharmacie.\nJournal de diagnostic : ")
                                          + QDir::toNativeSeparators(journalDiagnostic));
        options.addHelpOption();
        options.addVersionOption();
        options.process(app);
        // Le dossier du journal (et ses parents manquants) naît réservé à l'utilisateur.
        creerDossierPrive(QFileInfo(journalDiagnostic).absolutePath());
        if (!journal::installer(journalDiagnostic))
            std::fprintf(stderr, "Cerulia : journal de diagnostic impossible à ouvrir.\n");

        // Une seule instance par utilisateur : la seconde montre la première et s'arrête.
        InstanceUnique instance;
        if (!instance.prendre())
            return 0;
        ApplicationHote hote;
        QObject::connect(&instance, &InstanceUnique::activationDemandee, &hote.fenetre(), [&hote] {
            QWidget &fenetre = hote.fenetre();
            fenetre.show();
            fenetre.setWindowState((fenetre.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
            fenetre.raise();
            fenetre.activateWindow();
        });
        hote.demarrer();
        const int statut = QApplication::exec();
        if (statut != 0) {
            if (statut != 101) // 101 : démarrage manqué, déjà dit
                std::fprintf(stderr, "Cerulia : la boucle d'événements a échoué (%d).\n", statut);
            return 101;
        }
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Cerulia : échec du démarrage : %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Cerulia : échec du démarrage.\n");
    }
    return 101;
}

} // namespace cerulia
