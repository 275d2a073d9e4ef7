#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <compare>
#include <concepts>
#include <optional>

namespace cerulia {

// Montant exact en centièmes de franc (entier) : 0,7 × 3 fait 2,1 et un acompte de 2,1
// n'est pas « au-dessus » d'un total de 2,1. Le seul type d'argent, de la lecture du
// serveur aux sommes, comparaisons, patches du cache, corps envoyés et reçus ; le texte
// affiché ne se fait qu'au bord (formaterMontant).
class Montant
{
public:
    // Plus grand montant représenté : 10^13 francs. Au-delà, une lecture échoue et un
    // calcul sature (jamais de débordement d'entier).
    static constexpr qint64 maximumCentimes = 1'000'000'000'000'000LL;

    constexpr Montant() = default;
    // Un nombre entier de francs (50000 : cinquante mille francs) ; jamais un double.
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    constexpr Montant(T francs) : Montant(Montant::francs(static_cast<qint64>(francs)))
    {
    }
    Montant(double) = delete;
    static constexpr Montant depuisCentimes(qint64 centimes) { return Montant(EnCentimes{}, borner(centimes)); }
    static constexpr Montant francs(qint64 francs)
    {
        return depuisCentimes(francs > maximumCentimes / 100 ? maximumCentimes
                              : francs < -maximumCentimes / 100 ? -maximumCentimes
                                                                : francs * 100);
    }

    // Texte décimal à la C : « 1500 », « 12.5 », « -0.07 », « 1e3 » refusé. Plus de deux
    // décimales : arrondi au centième le plus proche (moitié loin de zéro). Blancs autour
    // ignorés ; vide, lettres, séparateur de milliers ou hors bornes : rien.
    static std::optional<Montant> depuisTexte(QStringView texte);
    // Valeur JSON : un nombre, ou un texte décimal (le serveur envoie ses montants stockés
    // en texte). Absent, nul, mal typé, non fini ou hors bornes : rien.
    static std::optional<Montant> depuisJson(const QJsonValue &valeur);
    // Comme depuisJson, mais « rien » vaut 0 (lecture tolérante des enregistrements).
    static Montant lire(const QJsonValue &valeur) { return depuisJson(valeur).value_or(Montant()); }

    constexpr qint64 centimes() const { return m_centimes; }
    constexpr bool estNul() const { return m_centimes == 0; }
    constexpr bool estEntier() const { return m_centimes % 100 == 0; }

    // Forme décimale la plus courte (« . » décimal, ni groupes ni zéro final) : celle des
    // montants écrits en texte dans le cache, comme le serveur les stocke.
    QString texteDecimal() const;
    // Nombre JSON pour un corps envoyé ou un compteur du cache : entier quand le montant
    // l'est (« 50000 », comme le serveur l'attend), sinon sa forme décimale (12.5).
    QJsonValue versJson() const;
    // Pour les graphiques et les ratios seulement, jamais pour compter.
    double versDouble() const { return static_cast<double>(m_centimes) / 100.0; }

    constexpr Montant operator-() const { return Montant(EnCentimes{}, -m_centimes); }
    friend constexpr Montant operator+(Montant a, Montant b) { return depuisCentimes(somme(a.m_centimes, b.m_centimes)); }
    friend constexpr Montant operator-(Montant a, Montant b) { return a + (-b); }
    // Prix unitaire × quantité.
    friend constexpr Montant operator*(Montant a, qint64 quantite) { return depuisCentimes(produit(a.m_centimes, quantite)); }
    friend constexpr Montant operator*(qint64 quantite, Montant a) { return a * quantite; }
    Montant &operator+=(Montant b) { return *this = *this + b; }
    Montant &operator-=(Montant b) { return *this = *this - b; }
    friend constexpr auto operator<=>(Montant, Montant) = default;
    friend constexpr bool operator==(Montant, Montant) = default;

private:
    struct EnCentimes {};
    constexpr Montant(EnCentimes, qint64 centimes) : m_centimes(centimes) {}
    static constexpr qint64 borner(qint64 c)
    {
        return c > maximumCentimes ? maximumCentimes : c < -maximumCentimes ? -maximumCentimes : c;
    }
    static constexpr qint64 somme(qint64 a, qint64 b)
    {
        qint64 r = 0;
        if (__builtin_add_overflow(a, b, &r))
            return a > 0 ? maximumCentimes : -maximumCentimes;
        return r;
    }
    static constexpr qint64 produit(qint64 a, qint64 b)
    {
        qint64 r = 0;
        if (__builtin_mul_overflow(a, b, &r))
            return (a > 0) == (b > 0) ? maximumCentimes : -maximumCentimes;
        return r;
    }

    qint64 m_centimes = 0;
};

} // namespace cerulia
