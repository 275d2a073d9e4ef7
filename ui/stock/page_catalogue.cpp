/*
 * Builds the catalogue page and runs its server reads and writes as coroutines. A read goes from
 * the API through a preparation on a worker thread into the model, which feeds the card grid and
 * is filtered by the search box. The product dialog and the card photo button both end in an
 * upload that raises the photo version, so that photo addresses change, and then reload the list.
 * Results are tested for a closed page before members are touched again. m_occupe keeps form saves
 * and card uploads from overlapping, and m_generation lets only the newest read fill the list.
 */
#include "ui/stock/page_catalogue.h"

#include "core/api/api.h"
#include "core/travail.h"
#include "core/transport/erreurs.h"
#include "ui/widgets/attente_page.h"
#include "ui/widgets/chargeur_images.h"
#include "ui/widgets/etiquette.h"
#include "ui/widgets/modale.h"
#include "ui/stock/modele_catalogue.h"
#include "ui/stock/vue_cartes.h"
#include "ui/stock/vue_formulaire_produit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace cerulia {

namespace {
// Side of the preview in logical pixels. Images are requested at this size times the screen ratio:
// 160 by 160 pixels at a ratio of 2.
constexpr int tailleApercu = 80;
} // namespace

PageCatalogue::PageCatalogue(DependancesCatalogue dependances, QWidget *parent)
    : QWidget(parent), m_dep(std::move(dependances))
{
    setObjectName(QStringLiteral("pageCatalogue"));
    // The loader and the model come first because the grid built below takes references to both.
    m_chargeur = new ChargeurImages(m_dep.reseau, m_dep.dossierImages, ChargeurImages::plafondParDefaut, this);
    m_modele = new ModeleCatalogue(this);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(12);
    auto *tete = new QHBoxLayout;
    tete->addWidget(etiquetteTexte(QStringLiteral("Catalogue"), QStringLiteral("titrePage"), this, "titre"), 1);
    auto *nouveau = new QPushButton(QStringLiteral("+ Nouveau médicament"), this);
    nouveau->setObjectName(QStringLiteral("boutonNouveauMedicament"));
    nouveau->setCursor(Qt::PointingHandCursor);
    connect(nouveau, &QPushButton::clicked, this, &PageCatalogue::ouvrirNouveau);
    tete->addWidget(nouveau);
    v->addLayout(tete);

    m_banniere = etiquetteTexte(QString(), QStringLiteral("messageCatalogue"), this, "banniere");
    m_banniere->setWordWrap(true);
    m_banniere->hide();
    v->addWidget(m_banniere);

    m_recherche = new QLineEdit(this);
    m_recherche->setObjectName(QStringLiteral("rechercheCatalogue"));
    m_recherche->setPlaceholderText(QStringLiteral("Rechercher (nom, DCI, code-barres)…"));
    m_recherche->setClearButtonEnabled(true);
    // A new filter can leave no row at all, so the empty text is worked out again after each
    // change.
    connect(m_recherche, &QLineEdit::textChanged, this, [this](const QString &texte) {
        m_modele->definirRecherche(texte);
        actualiserVide();
    });
    v->addWidget(m_recherche);

    // The grid gets a function rather than fixed addresses: m_version is read at the time of the
    // call, so a photo sent later is asked for under its new address.
    m_grille = new VueCartes(*m_modele, *m_chargeur, [this](const Medicament &m) { return adressePhoto(m.id); }, this);
    m_grille->setMinimumHeight(420);
    connect(m_grille, &VueCartes::modifier, this, &PageCatalogue::ouvrirModification);
    connect(m_grille, &VueCartes::basculerStatut, this, [this](int ligne) { basculerStatut(ligne); });
    connect(m_grille, &VueCartes::photo, this, &PageCatalogue::choisirPhotoCarte);
    v->addWidget(m_grille, 1);
    m_vide = etiquetteTexte(QString(), QStringLiteral("catalogueVide"), this, "vide");
    m_vide->setAlignment(Qt::AlignCenter);
    v->addWidget(m_vide);
    v->addStretch(0);

    // These signals also fire for card images. That costs little when no form exists, as
    // actualiserApercu() then returns at once.
    connect(m_chargeur, &ChargeurImages::chargee, this, &PageCatalogue::actualiserApercu);
    connect(m_chargeur, &ChargeurImages::echec, this, &PageCatalogue::actualiserApercu);
    actualiserVide();
    charger();
}

// The dialog goes while the page's members still exist, since its onClose captures the page.
// m_dialogue is a QPointer: if the dialog was never opened or is already gone, it is null and
// delete does nothing.
PageCatalogue::~PageCatalogue()
{
    delete m_dialogue;
}

// The version is shared by all products: when it goes from 3 to 4, every address ends in "?v=4"
// instead of "?v=3", and an image kept under the old address no longer matches.
QString PageCatalogue::adressePhoto(const QString &id) const
{
    return m_dep.api.photoUrl(id) + QStringLiteral("?v=") + QString::number(m_version);
}

// No value hides the banner. An empty string is still a message and would show an empty banner, so
// clear with std::nullopt.
void PageCatalogue::definirMessage(std::optional<QString> message)
{
    m_message = std::move(message);
    m_banniere->setText(m_message.value_or(QString()));
    m_banniere->setVisible(m_message.has_value());
}

void PageCatalogue::actualiserVide()
{
    // Textes d'attente et de liste vide : la page en dit plus qu'une grille blanche.
    QString texte;
    // The order of the tests matters: before the first read ends the model is empty too, and
    // testing it first would announce an empty catalogue while it is still loading.
    if (!m_charge)
        texte = QStringLiteral("Chargement du catalogue…");
    else if (m_modele->produits().isEmpty())
        texte = QStringLiteral("Aucun produit au catalogue.");
    else if (m_modele->rowCount() == 0)
        texte = QStringLiteral("Aucun produit ne correspond à « %1 ».").arg(m_recherche->text());
    m_vide->setText(texte);
    m_vide->setVisible(!texte.isEmpty());
    m_grille->setVisible(m_modele->rowCount() > 0);
}

// Reads the whole catalogue and keeps only the newest of overlapping reads. If read 1 is still
// waiting when a save starts read 2, m_generation is 2, so read 1 leaves the list alone and does
// not emit charge(), even if it answers last.
QCoro::Task<void> PageCatalogue::charger()
{
    const quint64 generation = ++m_generation;
    // A counter rather than a flag, because several reads can be under way: chargementEnCours()
    // stays true until the last one ends.
    ++m_chargements;
    auto lu = co_await dans(this, m_dep.api.catalogue());
    if (lu.pageFermee())
        co_return;
    // Les textes pliés de la recherche se préparent sur un fil de travail.
    std::optional<ModeleCatalogue::Preparation> preparation;
    // A failed or overtaken read skips the preparation. The list is moved into the worker's
    // function, and from then on lu only serves to tell success from failure.
    if (lu && generation == m_generation) {
        auto preparer = [produits = std::move(*lu)]() mutable { return ModeleCatalogue::preparer(std::move(produits)); };
        auto prete = co_await dans(this, auTravail(std::move(preparer)));
        if (prete.pageFermee())
            co_return;
        preparation = std::move(prete).valeurOu({});
    }
    // Done before the generation test, so that an overtaken read is counted out as well.
    --m_chargements;
    // Past this test, a successful read has a preparation to hand over: m_generation only grows,
    // so a number that is current now was also current when the preparation was decided.
    if (generation != m_generation)
        co_return;
    // Means that a read has ended, not that it succeeded: the waiting text must go after a failure
    // too.
    m_charge = true;
    // La lecture ne vide pas un message déjà affiché ; un échec garde la liste.
    if (!lu)
        definirMessage(lu.message(QStringLiteral("Erreur de chargement.")));
    else
        m_modele->definir(std::move(*preparation));
    actualiserVide();
    Q_EMIT charge();
}

void PageCatalogue::ouvrirNouveau()
{
    // An empty m_edite is what makes enregistrer() create a product instead of updating one.
    m_edite.reset();
    m_enregistre.reset();
    ouvrirDialogue(QStringLiteral("Nouveau médicament"), FormulaireProduit{}, true);
}

void PageCatalogue::ouvrirModification(int ligne)
{
    if (ligne < 0 || ligne >= m_modele->rowCount())
        return;
    const Medicament &m = m_modele->produit(ligne);
    m_edite = m.id;
    // With nothing recorded as saved, the first save sends an update even if no field was changed.
    m_enregistre.reset();
    ouvrirDialogue(QStringLiteral("Modifier le médicament"), FormulaireProduit::depuis(m), false);
}

void PageCatalogue::ouvrirDialogue(const QString &titre, const FormulaireProduit &f, bool nouveau)
{
    // The dialog is created once and then reused. Closing it only hides it, so its form lives on
    // until the next opening replaces it.
    if (!m_dialogue) {
        m_dialogue = new Modale(this);
        m_dialogue->setObjectName(QStringLiteral("dialogueProduit"));
        m_dialogue->setLarge(true);
        m_dialogue->onClose = [this] { m_dialogue->setOpen(false); };
    }
    m_dialogue->setTitre(titre);
    // A chosen photo belongs to one opening. Left in place, it would be uploaded to the next
    // product saved.
    m_cheminPhoto.clear();
    m_photo.reset();
    // Le contenu est refait à chaque ouverture, qui remplit la fiche.
    auto *bloc = new QWidget;
    bloc->setObjectName(QStringLiteral("blocPhoto"));
    auto *h = new QHBoxLayout(bloc);
    h->setContentsMargins(0, 4, 0, 4);
    h->setSpacing(12);
    m_apercu = new QLabel(bloc);
    m_apercu->setObjectName(QStringLiteral("apercuPhoto"));
    m_apercu->setProperty("role", "repliPhoto");
    m_apercu->setFixedSize(tailleApercu, tailleApercu);
    m_apercu->setAlignment(Qt::AlignCenter);
    h->addWidget(m_apercu);
    auto *colonne = new QVBoxLayout;
    m_boutonPhoto = new QPushButton(bloc);
    m_boutonPhoto->setObjectName(QStringLiteral("boutonPhoto"));
    m_boutonPhoto->setProperty("variante", "secondaire");
    connect(m_boutonPhoto, &QPushButton::clicked, this, &PageCatalogue::choisirPhotoFiche);
    colonne->addWidget(m_boutonPhoto, 0, Qt::AlignLeft);
    colonne->addWidget(etiquetteTexte(QStringLiteral("Visible partout, y compris dans l'app patient."),
                                      QStringLiteral("notePhoto"), bloc, "discret"));
    colonne->addStretch(1);
    h->addLayout(colonne, 1);
    m_formulaire = new VueFormulaireProduit(VueFormulaireProduit::Presentation::Catalogue, nouveau,
                                            QStringLiteral("Enregistrer"), bloc);
    m_formulaire->remplir(f);
    // A save started from an earlier opening may still be running; the new form then starts out
    // busy.
    m_formulaire->definirOccupe(m_occupe);
    connect(m_formulaire, &VueFormulaireProduit::enregistrement, this, [this] { enregistrer(); });
    m_dialogue->setContenu(m_formulaire);
    // Must come after m_formulaire is set, otherwise the refresh finds no form and leaves the
    // preview blank.
    actualiserApercu();
    m_dialogue->setOpen(true);
    m_formulaire->champ(QStringLiteral("libelle"))->setFocus();
}

// Picks the preview in order: the file just chosen, then the photo of the product being edited,
// then a pill symbol for a new product.
void PageCatalogue::actualiserApercu()
{
    // m_apercu is a plain pointer replaced at each opening. The QPointer on the form tells whether
    // that content still exists.
    if (!m_formulaire || !m_apercu)
        return;
    m_boutonPhoto->setText(m_photo ? QStringLiteral("Changer la photo") : QStringLiteral("Ajouter une photo"));
    QPixmap image;
    if (m_photo) {
        image = QPixmap::fromImage(decoderImage(m_photo->donnees, QSize(tailleApercu, tailleApercu) * devicePixelRatioF()));
    } else if (m_edite) {
        image = m_chargeur->image(adressePhoto(*m_edite), QSize(tailleApercu, tailleApercu) * devicePixelRatioF());
    }
    if (!image.isNull()) {
        // At a ratio of 1.5 the image is requested at 120 pixels; declaring the ratio makes it
        // draw at 80. Without this it would be too big for the label.
        image.setDevicePixelRatio(devicePixelRatioF());
        m_apercu->setPixmap(image);
        m_apercu->setText(QString());
        m_apercu->show();
    } else if (m_edite) {
        // Produit existant sans photo lisible : l'aperçu est caché.
        m_apercu->setPixmap(QPixmap());
        m_apercu->setVisible(false);
    } else {
        m_apercu->setPixmap(QPixmap());
        m_apercu->setText(QStringLiteral("💊"));
        m_apercu->show();
    }
}

// Le choix d'image peut revenir après la fermeture de la page : rien n'est alors touché.
void PageCatalogue::choisirPhotoFiche()
{
    m_dep.choisirImage(this, [garde = QPointer<PageCatalogue>(this)](const QString &chemin) {
        if (garde)
            garde->photoFicheChoisie(chemin);
    });
}

// Reads the chosen file and holds it in m_photo; nothing is sent before enregistrer(). A refused
// file leaves an earlier valid choice in place.
void PageCatalogue::photoFicheChoisie(const QString &chemin)
{
    if (!m_formulaire)
        return;
    QString erreur;
    std::optional<FichierEnvoye> fichier = lireImageAEnvoyer(chemin, erreur);
    if (!fichier) {
        m_formulaire->definirErreur(erreur);
        definirMessage(erreur);
        // Kept so that a later valid photo can recognise this message in the banner and clear it
        // without erasing another one.
        m_erreurPhoto = erreur;
        return;
    }
    m_formulaire->definirErreur(QString());
    // Une photo valide efface le refus de la précédente, pas un autre message.
    if (!m_erreurPhoto.isEmpty() && m_message == m_erreurPhoto)
        definirMessage(std::nullopt);
    m_erreurPhoto.clear();
    m_cheminPhoto = chemin;
    m_photo = std::move(fichier);
    actualiserApercu();
}

// Saves the form so that a retry resumes where it stopped. If the creation succeeds and the photo
// fails, m_edite holds the new id and m_enregistre equals the form: saving again unchanged sends
// only the photo. If the price was edited in between, an update goes first.
QCoro::Task<void> PageCatalogue::enregistrer()
{
    if (m_occupe || !m_formulaire)
        co_return;
    // A snapshot: m_enregistre will record what was really sent, even if the form changes while
    // the server answers.
    const FormulaireProduit f = m_formulaire->formulaire();
    QString erreur, champ;
    // Fixed before any wait, because m_edite is filled in as soon as the creation succeeds.
    const bool creation = !m_edite;
    const std::optional<DonneesMedicament> corps =
        donneesProduit(f, QStringLiteral("Le libellé et le prix de vente sont obligatoires."), creation, erreur, &champ);
    m_formulaire->definirErreurChamp(corps ? QString() : champ, corps ? QString() : erreur);
    if (!corps) {
        definirMessage(erreur);
        m_formulaire->definirErreur(erreur);
        co_return;
    }
    // Held until the sends are over. The only exits before its release are those where the page
    // was closed.
    m_occupe = true;
    definirMessage(std::nullopt);
    m_formulaire->definirErreur(QString());
    m_formulaire->definirOccupe(true);
    // Trois envois de suite (création ou modification, puis photo) ; le premier échec arrête.
    std::exception_ptr echec;
    if (creation) {
        auto cree = co_await dans(this, m_dep.api.createMedicament(corps->versJson()));
        if (cree.pageFermee())
            co_return;
        if (cree) {
            // Dès ici la fiche est celle du produit créé : un nouvel essai ne le recrée pas.
            m_edite = cree->id;
            m_enregistre = f;
            if (m_dialogue)
                m_dialogue->setTitre(QStringLiteral("Modifier le médicament"));
        }
        echec = cree.echec();
    } else if (!m_enregistre || !(*m_enregistre == f)) {
        DonneesMedicament maj = *corps;
        maj.stock.reset(); // une modification n'envoie jamais le stock
        auto fait = co_await dans(this, m_dep.api.updateMedicament(*m_edite, maj.versJson()));
        if (fait.pageFermee())
            co_return;
        if (fait)
            m_enregistre = f;
        echec = fait.echec();
    }
    if (!echec && m_photo) {
        // Read after the first send, when m_edite has a value even for a new product. Without a
        // resolver the id is used as it is.
        const QString id = m_dep.resoudreId ? m_dep.resoudreId(*m_edite) : *m_edite;
        auto envoi = co_await dans(this, m_dep.api.uploadPhotoMedicament(id, *m_photo));
        if (envoi.pageFermee())
            co_return;
        if (envoi) {
            // Comes before the increment: the photo to forget is the one shown under the old
            // version. The upload done, m_photo is emptied so that a retry does not send it again.
            m_chargeur->oublier(m_dep.api.photoUrl(id), m_version);
            ++m_version;
            m_photo.reset();
        }
        echec = envoi.echec();
    }
    m_occupe = false;
    if (m_formulaire)
        m_formulaire->definirOccupe(false);
    if (echec) {
        const QString message = messagePourUtilisateur(echec, QStringLiteral("Enregistrement impossible."));
        definirMessage(message);
        if (m_formulaire)
            m_formulaire->definirErreur(message);
        // Also emitted on failure, with the dialog left open for another try. A form refused
        // before sending emits nothing.
        Q_EMIT actionTerminee();
        co_return;
    }
    if (m_dialogue)
        m_dialogue->setOpen(false);
    // The reload is awaited so that actionTerminee() comes after the read has ended.
    if ((co_await dans(this, charger())).pageFermee())
        co_return;
    Q_EMIT actionTerminee();
}

void PageCatalogue::choisirPhotoCarte(int ligne)
{
    if (ligne < 0 || ligne >= m_modele->rowCount())
        return;
    // The id is kept, not the row: a search or a reload can move the rows while the file choice is
    // open.
    const QString id = m_modele->produit(ligne).id;
    m_dep.choisirImage(this, [garde = QPointer<PageCatalogue>(this), id](const QString &chemin) {
        if (!garde)
            return;
        QString erreur;
        if (std::optional<FichierEnvoye> fichier = lireImageAEnvoyer(chemin, erreur))
            garde->envoyerPhotoCarte(id, std::move(*fichier));
        else
            garde->definirMessage(erreur);
    });
}

// The arguments are taken by value because the coroutine outlives its caller's variables once it
// is suspended.
QCoro::Task<void> PageCatalogue::envoyerPhotoCarte(QString id, FichierEnvoye fichier)
{
    if (m_occupe)
        co_return;
    m_occupe = true;
    definirMessage(std::nullopt);
    const QString cible = m_dep.resoudreId ? m_dep.resoudreId(id) : id;
    auto envoi = co_await dans(this, m_dep.api.uploadPhotoMedicament(cible, std::move(fichier)));
    if (envoi.pageFermee())
        co_return;
    m_occupe = false;
    if (!envoi) {
        definirMessage(envoi.message(QStringLiteral("Envoi de la photo impossible.")));
    } else {
        // As in enregistrer(), the old version is forgotten before the number moves on, and the
        // reload follows.
        m_chargeur->oublier(m_dep.api.photoUrl(cible), m_version);
        ++m_version;
        if ((co_await dans(this, charger())).pageFermee())
            co_return;
    }
    Q_EMIT actionTerminee();
}

QCoro::Task<void> PageCatalogue::basculerStatut(int ligne)
{
    if (ligne < 0 || ligne >= m_modele->rowCount())
        co_return;
    const Medicament m = m_modele->produit(ligne);
    // Only the status is sent. "ACTIF" becomes "RETIRE", and any other value becomes "ACTIF".
    const QJsonObject corps{{QStringLiteral("statut"),
                             m.statut == QLatin1String("ACTIF") ? QStringLiteral("RETIRE") : QStringLiteral("ACTIF")}};
    auto fait = co_await dans(this, m_dep.api.updateMedicament(m.id, corps));
    if (fait.pageFermee())
        co_return;
    if (!fait) {
        // The model was not changed in advance, so a refusal has nothing to undo: the new status
        // reaches the card only through the reload.
        definirMessage(fait.message(QStringLiteral("Action impossible.")));
    } else {
        if ((co_await dans(this, charger())).pageFermee())
            co_return;
    }
    Q_EMIT actionTerminee();
}

} // namespace cerulia
