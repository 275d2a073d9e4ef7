/*
 * Shows the officine's logo, name and address beside the product mark. The constructor draws the
 * fallback texts, then starts charger(), which reads the record first and the logo second, since
 * the logo URL needs the record's id. rafraichir() redraws from m_pharmacie, m_logo and
 * m_logoEchoue, so a change to one of them shows only after it runs. relire() clears the logo
 * state and goes through charger() again.
 */
#include "ui/frame/bandeau_marque.h"

#include "ui/widgets/etiquette.h"
#include "ui/widgets/etiquette_elidee.h"
#include "core/api/api.h"
#include "ui/widgets/attente_page.h"
#include "ui/widgets/disposition_centree.h"
#include "ui/widgets/logo_officine.h"
#include "ui/widgets/repolir.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QVBoxLayout>

namespace cerulia {

BandeauMarque::BandeauMarque(Api &api, QNetworkAccessManager &reseau, QWidget *parent)
    : QFrame(parent)
    , m_api(api)
    , m_reseau(reseau)
{
    setObjectName(QStringLiteral("bandeauMarque"));
    setAttribute(Qt::WA_StyledBackground);
    // Colonne centrée d'au plus 1280 px, marges de 16 px comprises.
    auto *bande = new DispositionCentree(this, largeurColonneCadre - 32);
    bande->setContentsMargins(16, 10, 16, 10);
    auto *colonne = new QWidget(this);
    colonne->setObjectName(QStringLiteral("colonneBandeau"));
    bande->addWidget(colonne);
    auto *ligne = new QHBoxLayout(colonne);
    ligne->setContentsMargins(0, 0, 0, 0);
    ligne->setSpacing(12);

    m_carre = etiquetteTexte(QString(), "logoOfficine", colonne);
    m_carre->setFixedSize(coteLogo, coteLogo);
    m_carre->setAlignment(Qt::AlignCenter);
    m_carre->setAccessibleName(QStringLiteral("Logo"));
    ligne->addWidget(m_carre);

    auto *bloc = new QVBoxLayout;
    bloc->setSpacing(0);
    // Nom et adresse viennent du serveur : coupés par « … » plutôt que d'élargir le cadre.
    m_nom = new EtiquetteElidee(QStringLiteral("nomOfficine"), colonne);
    m_adresse = new EtiquetteElidee(QStringLiteral("adresseOfficine"), colonne);
    bloc->addWidget(m_nom);
    bloc->addWidget(m_adresse);
    ligne->addLayout(bloc, 1);

    auto *marque = new QVBoxLayout;
    marque->setSpacing(0);
    auto *produit = etiquetteTexte(QStringLiteral("Cerulia"), "marqueProduit", colonne);
    auto *fabricant = etiquetteTexte(QStringLiteral("by Orvalis"), "marqueFabricant", colonne);
    produit->setAlignment(Qt::AlignRight);
    fabricant->setAlignment(Qt::AlignRight);
    marque->addWidget(produit);
    marque->addWidget(fabricant);
    ligne->addLayout(marque);

    rafraichir();
    charger();
}

// m_logoEchoue must be cleared, or charger() would skip the image after one failure. Until the new
// record arrives the labels keep what they showed; the placeholder then replaces the logo until
// its image is read.
void BandeauMarque::relire()
{
    m_logoEchoue = false;
    m_logo = QPixmap();
    charger();
}

QCoro::Task<void> BandeauMarque::charger()
{
    Api &api = m_api;
    // Refus ou aucune copie hors ligne : « Ma pharmacie » et le carré « 💊 » restent.
    auto lue = co_await dans(this, api.maPharmacie());
    // A closed page ends the coroutine here, before a member is touched and without
    // chargementTermine.
    if (lue.pageFermee())
        co_return;
    // A failed read also drops a record read earlier, so the fallback name returns.
    m_pharmacie = lue ? std::optional<Pharmacie>(*lue) : std::nullopt;
    rafraichir();
    if (m_pharmacie && !m_logoEchoue) {
        // La source commune du logo : même plafond, même lecture que le profil et le ticket.
        auto logo = co_await dans(this, lireLogoOfficine(m_reseau, api.logoUrl(m_pharmacie->id)));
        if (logo.pageFermee())
            co_return;
        m_logoEchoue = !logo;
        if (logo)
            m_logo = carreLogo(*logo, devicePixelRatioF());
        rafraichir();
    }
    // Reached on failure too, and when the logo step is skipped for want of a record.
    Q_EMIT chargementTermine();
}

QPixmap BandeauMarque::carreLogo(const QImage &image, qreal ratioPixels)
{
    return carreArrondi(image, coteLogo, 6, Qt::white, ratioPixels);
}

void BandeauMarque::rafraichir()
{
    // False between the two refreshes of charger(): the record is known but m_logo is still null.
    const bool avecLogo = m_pharmacie && !m_logoEchoue && !m_logo.isNull();
    if (avecLogo) {
        m_carre->setPixmap(m_logo);
        m_carre->setProperty("role", "logo");
    } else {
        m_carre->setPixmap(QPixmap());
        m_carre->setText(QStringLiteral("💊"));
        m_carre->setProperty("role", "logoProvisoire");
    }
    // A changed dynamic property does not restyle a widget in Qt by itself, hence the repolish
    // after the role.
    repolir(m_carre);

    m_nom->setText(m_pharmacie ? m_pharmacie->nom : QStringLiteral("Ma pharmacie"));
    const QString adresse = m_pharmacie ? m_pharmacie->adresse.value_or(QString()) : QString();
    m_adresse->setText(adresse);
    // An absent address and an empty one both hide the row.
    m_adresse->setVisible(!adresse.isEmpty());
}

} // namespace cerulia
