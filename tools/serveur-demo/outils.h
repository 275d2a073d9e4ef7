#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

namespace cerulia::demo {

// Réponse calculée par une route, écrite ensuite par le serveur.
struct Reponse
{
    int status = 200;
    QByteArray type = "application/json";
    QByteArray corps;
    QList<QPair<QByteArray, QByteArray>> entetes;

    static Reponse json(const QJsonValue &valeur, int status = 200);
    static Reponse vide(int status = 204);
    static Reponse fichier(const QByteArray &contenu, const QByteArray &type);
};

// Refus : levé par les routes, changé en corps { "message": … } ; la transaction est annulée.
struct ErreurHttp
{
    int status;
    QJsonValue message; // un texte, ou une liste de textes (validation)
};

[[noreturn]] void refuser(int status, const QString &message);

// Lecture d'un corps JSON : les erreurs de validation sont réunies puis levées ensemble (400).
class Corps
{
public:
    explicit Corps(QJsonObject objet) : m_objet(std::move(objet)) {}

    const QJsonObject &objet() const { return m_objet; }
    bool present(const QString &nom) const { return m_objet.contains(nom); }
    // Présent avec une valeur nulle ou un texte vide : le champ est effacé.
    bool efface(const QString &nom) const;

    std::optional<QString> texte(const QString &nom, bool requis = false, int max = 500);
    std::optional<double> nombre(const QString &nom, bool requis = false, double min = 0);
    std::optional<qint64> entier(const QString &nom, bool requis = false, qint64 min = 0);
    std::optional<bool> booleen(const QString &nom);
    std::optional<QString> date(const QString &nom, bool requis = false);

    void erreur(const QString &message) { m_erreurs << message; }
    void verifier() const; // lève 400 avec la liste des messages

private:
    QJsonObject m_objet;
    QStringList m_erreurs;
};

// Montant stocké, rendu en texte décimal (« . », sans séparateur, sans zéro inutile).
QString texteMontant(double v);
// Arrondi au centime : les sommes de réels ne traînent pas d'écarts de calcul.
double arrondi(double v);

QString horodatage(const QDateTime &t);
std::optional<QDateTime> lireHorodatage(const QString &texte);
QString nouvelId();

QJsonValue texteOuNul(const QVariant &v);
QJsonValue nombreOuNul(const QVariant &v);

// Un champ d'un formulaire multipart/form-data.
struct PartieFormulaire
{
    QByteArray nom;
    QByteArray nomFichier;
    QByteArray type;
    QByteArray contenu;
};
// Découpe un corps multipart/form-data ; vide si l'en-tête ou le corps est mal formé.
QList<PartieFormulaire> lireFormulaire(const QByteArray &typeContenu, const QByteArray &corps);

} // namespace cerulia::demo
