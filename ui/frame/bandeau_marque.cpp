#include "ui/frame/bandeau_marque.h"

#include "ui/widgets/etiquette.h"
#include "ui/widgets/etiquette_elidee.h"
#include "core/api/api.h"
#include "core/journal.h"
#include "core/transport/corps_borne.h"
#include "core/transport/transport.h"
#include "ui/widgets/choix_fichier_image.h"
#include "ui/widgets/disposition_centree.h"
#include "ui/widgets/repolir.h"

#include <QCoroNetworkReply>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>

#include <exception>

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

void BandeauMarque::relire()
{
    m_logoEchoue = false;
    m_logo = QPixmap();
    charger();
}

QCoro::Task<void> BandeauMarque::charger()
{
    QPointer<BandeauMarque> vivant(this);
    Api &api = m_api;
    std::optional<Pharmacie> lue;
    try {
        lue = co_await api.maPharmacie();
    } catch (const std::exception &) {
        // Refus ou aucune copie hors ligne : « Ma pharmacie » et le carré « 💊 » restent.
    }
    if (!vivant)
        co_return;
    m_pharmacie = std::move(lue);
    rafraichir();
    if (m_pharmacie && !m_logoEchoue) {
        const bool charge = co_await chargerLogo(api.logoUrl(m_pharmacie->id));
        if (!vivant)
            co_return;
        m_logoEchoue = !charge;
        rafraichir();
    }
    Q_EMIT chargementTermine();
}

QCoro::Task<bool> BandeauMarque::chargerLogo(QString adresse)
{
    QPointer<BandeauMarque> vivant(this);
    // Une simple image : ni politique de requêtes, ni jeton.
    QNetworkRequest requete{QUrl(adresse)};
    requete.setTransferTimeout(delaiStandard);
    QNetworkReply *reponse = m_reseau.get(requete);
    // Un logo ne pèse jamais plus qu'un envoi accepté par le serveur.
    CorpsBorne corps(reponse, tailleMaxImage);
    co_await reponse;
    reponse->deleteLater();
    if (!vivant)
        co_return false;
    if (corps.depasse()) {
        qCWarning(journalUi) << "logo de l'officine plus lourd que" << tailleMaxImage << "octets : ignoré";
        co_return false;
    }
    const int status = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reponse->error() != QNetworkReply::NoError || status < 200 || status > 299)
        co_return false;
    QImage image;
    if (!image.loadFromData(corps.lire()))
        co_return false;
    m_logo = carreLogo(image, devicePixelRatioF());
    co_return true;
}

QPixmap BandeauMarque::carreLogo(const QImage &image, qreal ratioPixels)
{
    const int cote = qRound(coteLogo * ratioPixels);
    QPixmap carre(cote, cote);
    carre.fill(Qt::transparent);
    QPainter peintre(&carre);
    peintre.setRenderHint(QPainter::Antialiasing);
    peintre.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath arrondi;
    arrondi.addRoundedRect(QRectF(0, 0, cote, cote), 6 * ratioPixels, 6 * ratioPixels);
    peintre.setClipPath(arrondi);
    peintre.fillRect(carre.rect(), Qt::white);
    const QImage remplie = image.scaled(cote, cote, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    peintre.drawImage(QPoint((cote - remplie.width()) / 2, (cote - remplie.height()) / 2), remplie);
    peintre.end();
    carre.setDevicePixelRatio(ratioPixels);
    return carre;
}

void BandeauMarque::rafraichir()
{
    const bool avecLogo = m_pharmacie && !m_logoEchoue && !m_logo.isNull();
    if (avecLogo) {
        m_carre->setPixmap(m_logo);
        m_carre->setProperty("role", "logo");
    } else {
        m_carre->setPixmap(QPixmap());
        m_carre->setText(QStringLiteral("💊"));
        m_carre->setProperty("role", "logoProvisoire");
    }
    repolir(m_carre);

    m_nom->setText(m_pharmacie ? m_pharmacie->nom : QStringLiteral("Ma pharmacie"));
    const QString adresse = m_pharmacie ? m_pharmacie->adresse.value_or(QString()) : QString();
    m_adresse->setText(adresse);
    m_adresse->setVisible(!adresse.isEmpty());
}

} // namespace cerulia
