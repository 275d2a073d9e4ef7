/*
 * Separates scanner bursts from human typing using only key times and the list of held keys. Each
 * key is classified by genre(), then recevoir() holds it, passes it or completes a code; expirer()
 * empties the list.
 */
#include "ui/sales/detecteur_douchette.h"

namespace cerulia {

DetecteurDouchette::Genre DetecteurDouchette::genre(const QString &texte, bool entree, bool modificateur)
{
    if (modificateur)
        return Genre::Autre;
    if (entree)
        return Genre::Entree;
    if (texte.size() == 1 && texte[0].isPrint() && !texte[0].isSpace())
        return Genre::Caractere;
    return Genre::Autre;
}

DetecteurDouchette::Decision DetecteurDouchette::recevoir(const Touche &touche)
{
    Decision d;
    // Une touche trop tardive : ce qui était retenu venait d'une personne.
    if (!m_retenues.isEmpty() && touche.ms - m_retenues.last().ms > ecartMaxMs)
        d.aRendre = expirer();
    switch (touche.genre) {
    case Genre::Caractere:
        m_retenues.append(touche);
        d.action = Action::Retenir;
        return d;
    case Genre::Entree:
        // Too short a burst falls through to the release below: "12" then Entrée gives back both
        // characters and lets Entrée pass.
        if (m_retenues.size() >= longueurMin) {
            for (const Touche &t : std::as_const(m_retenues))
                d.code += t.texte;
            m_retenues.clear();
            d.action = Action::Code;
            return d;
        }
        break;
    case Genre::Autre:
        break;
    }
    // Appended, since a late key may already have put the held ones in aRendre; this second call
    // then adds nothing.
    d.aRendre += expirer();
    d.action = Action::Passer;
    return d;
}

QList<DetecteurDouchette::Touche> DetecteurDouchette::expirer()
{
    QList<Touche> r;
    r.swap(m_retenues);
    return r;
}

} // namespace cerulia
