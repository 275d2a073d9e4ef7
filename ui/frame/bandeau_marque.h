#pragma once

#include "core/api/enregistrements_officine.h"

#include <QCoroTask>
#include <QFrame>
#include <QPixmap>

#include <optional>

class QLabel;
class QNetworkAccessManager;

namespace cerulia {

class Api;

inline constexpr int coteLogo = 36;

// Bandeau de la marque : logo, nom et adresse de l'officine, « Cerulia / by Orvalis ».
// L'officine est lue une fois, à la création ; un échec est ignoré. Le logo est chargé
// comme simple image, sans jeton ; s'il échoue, « 💊 » reste jusqu'à la prochaine création.
class BandeauMarque : public QFrame
{
    Q_OBJECT
public:
    BandeauMarque(Api &api, QNetworkAccessManager &reseau, QWidget *parent = nullptr);

    const std::optional<Pharmacie> &pharmacie() const { return m_pharmacie; }
    bool logoEchoue() const { return m_logoEchoue; }
    bool logoAffiche() const { return !m_logo.isNull(); }

    // Relit l'officine et son logo : le profil vient d'être enregistré sur ce poste.
    void relire();

    // Image recadrée pour remplir le carré, sur fond blanc, coins légèrement arrondis.
    static QPixmap carreLogo(const QImage &image, qreal ratioPixels);

Q_SIGNALS:
    // La lecture de l'officine et le chargement du logo sont terminés (réussis ou non).
    void chargementTermine();

private:
    QCoro::Task<void> charger();
    void rafraichir();

    Api &m_api;
    QNetworkAccessManager &m_reseau;
    std::optional<Pharmacie> m_pharmacie;
    bool m_logoEchoue = false;
    QPixmap m_logo;

    QLabel *m_carre;
    QLabel *m_nom;
    QLabel *m_adresse;
};

} // namespace cerulia
