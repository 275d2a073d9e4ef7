#pragma once

#include "core/storage/cache_lecture.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QThreadPool>

#include <memory>
#include <optional>

namespace cerulia {

class BaseLocale;

// Le fil de travail des pages lues : il écrit une page fraîchement reçue au cache (et y
// rejoue l'effet des opérations en file), ou relit une page du cache, sur sa propre
// connexion SQLite au fichier de la base. En WAL, le fil de l'interface lit pendant ce
// temps ; une écriture de l'interface n'attend que la fin d'une transaction, jamais
// l'analyse ni la mise en texte. Un seul fil : les travaux se font dans l'ordre donné
// (une relecture suit l'écriture demandée avant elle).
class TravailleurLecture
{
public:
    // cheminFichier : le fichier de la base de l'interface.
    explicit TravailleurLecture(QString cheminFichier);
    // Attend la fin du travail en cours.
    ~TravailleurLecture();
    TravailleurLecture(const TravailleurLecture &) = delete;
    TravailleurLecture &operator=(const TravailleurLecture &) = delete;

    // Écrit valeur sous « <proprietaire>|<chemin> » (at = maintenant), rejoue les opérations
    // en file de ce propriétaire sur cette seule entrée et rend la donnée obtenue ; le tout
    // en une transaction. Une panne de la base lève ErreurStockage.
    QCoro::Task<QJsonValue> ecrireLecture(QString proprietaire, QString chemin, QJsonValue valeur,
                                          QDateTime maintenant);
    // La même écriture, sans l'attendre (file vide : la page a déjà sa donnée). Une panne
    // est écrite au journal ; la page reste telle que le serveur l'a donnée.
    void ecrireEnArriere(QString proprietaire, QString chemin, QJsonValue valeur, QDateTime maintenant);
    // L'entrée du propriétaire pour ce chemin, lue et analysée sur le fil de travail.
    QCoro::Task<std::optional<EntreeLue>> lire(QString proprietaire, QString chemin);
    // Rend la main quand les travaux donnés avant sont faits.
    QCoro::Task<void> attendreEcritures();

private:
    BaseLocale &base(); // sur le fil de travail seulement

    QString m_chemin;
    QThreadPool m_fil;
    std::unique_ptr<BaseLocale> m_base; // ouverte et utilisée sur le fil de travail
    std::shared_ptr<bool> m_vivant = std::make_shared<bool>(true);
};

} // namespace cerulia
