#include "core/api/enregistrements_session.h"

#include "core/api/lecture_json.h"

namespace cerulia {

using namespace cerulia::json;

Utilisateur Utilisateur::depuisJson(const QJsonValue &v)
{
    const QJsonObject o = objet(v);
    Utilisateur u;
    u.id = texte(o.value(u"id"));
    u.role = texte(o.value(u"role"));
    u.telephone = texte(o.value(u"telephone"));
    u.tenantId = texte(o.value(u"tenantId"));
    return u;
}

ReponseConnexion ReponseConnexion::depuisJson(const QJsonValue &v)
{
    const QJsonObject o = objet(v);
    ReponseConnexion r;
    // Les jetons ne sont lus que s'ils sont de vrais textes : un nombre n'en est pas un.
    r.accessToken = o.value(u"accessToken").toString();
    r.refreshToken = o.value(u"refreshToken").toString();
    r.user = Utilisateur::depuisJson(o.value(u"user"));
    return r;
}

} // namespace cerulia
