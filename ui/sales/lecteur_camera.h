#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

namespace cerulia {

class SourceImages;

// Une lecture de code-barres à la caméra : une détection à la fois, arrêt au premier code
// ou à la fin du délai (sans message). Chaque clic sur « Caméra » crée sa propre lecture.
class LecteurCamera : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds delaiParDefaut{20000};

    LecteurCamera(std::unique_ptr<SourceImages> source, bool decodageDisponible,
                  std::chrono::milliseconds delai = delaiParDefaut, QObject *parent = nullptr);
    ~LecteurCamera() override;

    // Émet erreur() puis termine() quand la lecture ne peut pas commencer.
    void demarrer();
    // Arrête la lecture et libère la caméra, sans rien émettre.
    void arreter();
    bool enCours() const { return m_active; }

    static QString texteNonSupporte();
    static QString texteAccesRefuse();

Q_SIGNALS:
    void codeLu(const QString &code);
    void erreur(const QString &message);
    // La lecture est finie, quelle qu'en soit l'issue.
    void termine();

private:
    void surNouvelleImage();
    void surDetection();
    void finir();

    std::unique_ptr<SourceImages> m_source;
    bool m_decodageDisponible;
    QTimer m_delai;
    QFutureWatcher<std::optional<QString>> m_detection;
    bool m_active = false;
    bool m_detectionEnCours = false;
};

} // namespace cerulia
