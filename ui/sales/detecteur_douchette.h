#pragma once

#include <QList>
#include <QString>

namespace cerulia {

// Reconnaît une douchette USB (un clavier qui tape très vite) dans la frappe : une rafale
// d'au moins quatre caractères serrés, terminée par Entrée. Les caractères sont retenus le
// temps de juger ; une frappe humaine est rendue telle quelle, dans l'ordre, une lecture
// devient un code et n'atteint aucun champ. Sans widget : l'appelant fournit l'heure.
class DetecteurDouchette
{
public:
    // Au-delà, deux touches ne viennent pas d'une douchette (même lente : 20 à 40 ms).
    static constexpr qint64 ecartMaxMs = 50;
    static constexpr int longueurMin = 4;

    enum class Genre { Caractere, Entree, Autre };
    struct Touche
    {
        Genre genre = Genre::Autre;
        QString texte;
        qint64 ms = 0;
        int jeton = 0; // repère de l'appelant (l'événement à rendre)
    };

    enum class Action {
        Retenir, // la touche est gardée, rien ne part encore
        Passer, // la touche part telle quelle (après les touches à rendre)
        Code, // une lecture complète : la touche et la rafale sont absorbées
    };
    struct Decision
    {
        Action action = Action::Passer;
        QList<Touche> aRendre; // touches retenues à rendre d'abord, dans l'ordre
        QString code;
    };

    Decision recevoir(const Touche &touche);
    // Le délai est passé sans nouvelle touche : tout ce qui est retenu est rendu.
    QList<Touche> expirer();
    bool retient() const { return !m_retenues.isEmpty(); }

    // Le genre d'une touche d'après son texte : un seul caractère imprimable hors espace,
    // sans Ctrl ni Alt, ou Entrée ; le reste (collage, flèches, raccourcis) passe.
    static Genre genre(const QString &texte, bool entree, bool modificateur);

private:
    QList<Touche> m_retenues;
};

} // namespace cerulia
