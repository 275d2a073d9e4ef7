#include "ui/widgets/recherche_texte.h"

namespace cerulia {

QString plierTexte(const QString &texte)
{
    // Chemin court : l'ASCII n'a que la casse à plier.
    bool ascii = true;
    for (const QChar c : texte) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii)
        return texte.toLower();

    // Décomposition canonique puis retrait des diacritiques (é → e + ◌́).
    const QString decompose = texte.normalized(QString::NormalizationForm_D);
    QString r;
    r.reserve(decompose.size());
    for (const QChar c : decompose) {
        const auto categorie = c.category();
        if (categorie == QChar::Mark_NonSpacing || categorie == QChar::Mark_SpacingCombining
            || categorie == QChar::Mark_Enclosing)
            continue;
        switch (c.unicode()) {
        case 0x0153: // œ
        case 0x0152: // Œ
            r += QLatin1String("oe");
            break;
        case 0x00E6: // æ
        case 0x00C6: // Æ
            r += QLatin1String("ae");
            break;
        default:
            r += c.toLower();
        }
    }
    return r;
}

} // namespace cerulia
