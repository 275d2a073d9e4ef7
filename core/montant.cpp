#include "core/montant.h"

#include <QLocale>

#include <cmath>

namespace cerulia {

std::optional<Montant> Montant::depuisTexte(QStringView texte)
{
    const QStringView t = texte.trimmed();
    qsizetype i = 0;
    bool negatif = false;
    if (i < t.size() && (t[i] == QLatin1Char('-') || t[i] == QLatin1Char('+'))) {
        negatif = t[i] == QLatin1Char('-');
        ++i;
    }
    // Chiffres entiers, puis au plus un « . » et ses décimales ; au moins un chiffre.
    qint64 entiers = 0;
    int chiffres = 0;
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i, ++chiffres) {
        if (entiers > maximumCentimes / 100)
            return std::nullopt;
        entiers = entiers * 10 + (t[i].unicode() - '0');
    }
    qint64 centimes = 0;
    bool arrondiHaut = false;
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        ++i;
        int rang = 0;
        for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i, ++rang, ++chiffres) {
            const int d = t[i].unicode() - '0';
            if (rang < 2)
                centimes = centimes * 10 + d;
            else if (rang == 2)
                arrondiHaut = d >= 5;
        }
        if (rang == 1)
            centimes *= 10;
    }
    if (chiffres == 0 || i != t.size())
        return std::nullopt;
    qint64 total = entiers * 100 + centimes + (arrondiHaut ? 1 : 0);
    if (total > maximumCentimes)
        return std::nullopt;
    return Montant(EnCentimes{}, negatif ? -total : total);
}

std::optional<Montant> Montant::depuisJson(const QJsonValue &valeur)
{
    if (valeur.isString())
        return depuisTexte(valeur.toString());
    if (!valeur.isDouble())
        return std::nullopt;
    const double d = valeur.toDouble();
    if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(maximumCentimes) / 100.0)
        return std::nullopt;
    // Passer par l'écriture la plus courte du nombre (celle que le serveur a envoyée) :
    // 0.7 donne 70 centimes et non l'arrondi de 69,99999… ; 1e3 est un nombre JSON valide.
    const QString court = QString::number(d, 'f', QLocale::FloatingPointShortest);
    if (const auto m = depuisTexte(court))
        return m;
    return depuisCentimes(static_cast<qint64>(std::llround(d * 100.0)));
}

QString Montant::texteDecimal() const
{
    const qint64 absolu = m_centimes < 0 ? -m_centimes : m_centimes;
    QString t = QString::number(absolu / 100);
    const qint64 reste = absolu % 100;
    if (reste != 0) {
        t += QLatin1Char('.');
        t += QLatin1Char(static_cast<char>('0' + reste / 10));
        if (reste % 10 != 0)
            t += QLatin1Char(static_cast<char>('0' + reste % 10));
    }
    if (m_centimes < 0)
        t.prepend(QLatin1Char('-'));
    return t;
}

QJsonValue Montant::versJson() const
{
    if (estEntier())
        return QJsonValue(static_cast<qint64>(m_centimes / 100));
    // Le nombre double le plus proche du décimal : son écriture JSON la plus courte est
    // exactement ce décimal (12.5, 0.07).
    return QJsonValue(texteDecimal().toDouble());
}

} // namespace cerulia
