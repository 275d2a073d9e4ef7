#pragma once

#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QPrinter;
class QWidget;

namespace cerulia {

class DocumentFacture;
class Parametres;
class VueFacture;
struct StyleImpression;

// Ce qui reçoit le document d'impression prêt : le dialogue d'impression du système,
// ou une sortie PDF dans les tests.
class Imprimante
{
public:
    virtual ~Imprimante() = default;
    virtual void imprimer(std::unique_ptr<DocumentFacture> document) = 0;
    // L'imprimante retenue sur ce poste pour ce format (vide : aucune).
    virtual QString imprimanteRetenue(const QString & /*format*/) const { return {}; }
    // Imprime sans dialogue sur l'imprimante retenue ; faux (rien fait) quand il n'y en a pas.
    virtual bool imprimerSansDialogue(std::unique_ptr<DocumentFacture> /*document*/) { return false; }
};

// Les papiers que le pilote d'une imprimante propose.
struct PapiersImprimante
{
    QString nom; // vide : impression dans un fichier
    QList<QPageSize> offerts; // vide : n'importe quel papier
    bool libre = true; // accepte un papier de taille quelconque (fichier PDF, pilote à longueur libre)
    QPageSize defaut;
};
// Les papiers de l'imprimante choisie (une sortie PDF accepte tout papier).
PapiersImprimante papiersDe(const QPrinter &imprimante);

// La mise en page réappliquée après le dialogue, quelle que soit l'imprimante choisie :
// une page A4/A5 reprend ses marges de 14 mm ; un ticket garde sa longueur exacte quand le
// pilote l'accepte, sinon prend le plus long papier de sa largeur que le pilote offre (la
// suite passe sur la page suivante, coupée entre deux rangées).
QPageLayout miseEnPageSurImprimante(const StyleImpression &style, const QPageLayout &voulue,
                                    const QPageLayout &choisie, const PapiersImprimante &papiers);
// Vrai quand l'imprimante n'offre que des rouleaux étroits : une page A4/A5 y serait illisible.
bool rouleauSeulement(const PapiersImprimante &papiers);

// Vrai quand le papier choisi dans le dialogue d'impression est celui que le dialogue met
// de lui-même (Letter, A4, Legal, le papier par défaut de l'imprimante) à la place du papier
// voulu : le papier du document doit alors revenir. Un autre papier a été choisi exprès.
bool papierRemisParDefaut(const QPageSize &choisi, const QPageSize &voulu, const QPageSize &defautImprimante);

// Clé du réglage qui retient, pour ce poste, l'imprimante choisie pour un format.
QString cleImprimanteRetenue(const QString &format);

inline const QString texteServiceImpressionMuet = QStringLiteral(
    "L’impression ne peut pas démarrer : le service d’impression de l’ordinateur ne répond pas. "
    "Réessayez dans un instant.");

// Le dialogue d'impression du système, ouvert sur la fenêtre principale sans boucle
// imbriquée ; rien n'est imprimé sans lui. On ne sait pas si l'utilisateur a imprimé.
// La liste des imprimantes est d'abord lue hors du fil de l'interface : un service
// d'impression qui ne répond pas ne fige pas la fenêtre, et un message le dit après un
// court délai. L'imprimante choisie est retenue par format (paramètres donnés).
class ImprimanteSysteme : public Imprimante
{
public:
    explicit ImprimanteSysteme(QWidget *fenetre, Parametres *parametres = nullptr);
    ~ImprimanteSysteme() override;
    void imprimer(std::unique_ptr<DocumentFacture> document) override;
    // Sur l'imprimante retenue, en une touche ; si elle a disparu, le dialogue s'ouvre.
    bool imprimerSansDialogue(std::unique_ptr<DocumentFacture> document) override;
    QString imprimanteRetenue(const QString &format) const override;

    // Ce qui interroge le service d'impression (hors du fil de l'interface) et les papiers
    // d'une imprimante : remplaçables par une imprimante de substitution.
    std::function<QStringList()> sonde;
    std::function<PapiersImprimante(const QPrinter &)> papiers;
    int delaiSondeMs = 4000;
    // Essais : ce qu'un pilote règle avant l'impression directe (sortie dans un fichier…).
    std::function<void(QPrinter &)> sortieDirecte;
    bool sondeEnCours() const { return *m_sondeEnCours; }

private:
    struct ContexteDialogue
    {
        QPointer<QWidget> fenetre;
        Parametres *parametres;
        std::function<PapiersImprimante(const QPrinter &)> papiers;
        std::function<void(QPrinter &)> sortie;
    };
    void lancer(std::unique_ptr<DocumentFacture> document, bool direct);
    static void imprimerDirect(const ContexteDialogue &contexte, std::shared_ptr<const DocumentFacture> document,
                               const QStringList &imprimantes);
    static void ouvrirDialogue(const ContexteDialogue &contexte, std::shared_ptr<const DocumentFacture> document,
                               const QStringList &imprimantes);

    QPointer<QWidget> m_fenetre;
    Parametres *m_parametres;
    std::shared_ptr<bool> m_sondeEnCours;
};

// Imprime la facture affichée par vue (rien sans facture affichée), au format donné,
// sinon au format enregistré. Le titre est « Facture {numeroFacture} ».
void imprimerFacture(const VueFacture *vue, const std::optional<QString> &numeroFacture,
                     const std::optional<QString> &format, const Parametres &parametres, Imprimante &imprimante);
// La même, sur l'imprimante retenue pour le format, sans dialogue ; faux quand il n'y en a pas.
bool imprimerFactureSansDialogue(const VueFacture *vue, const std::optional<QString> &numeroFacture,
                                 const Parametres &parametres, Imprimante &imprimante);

} // namespace cerulia
