// Cible : la substitution des ids locaux (« off-<uuid> ») par ceux du serveur, dans un chemin et
// dans un corps JSON. Entrée : une table JSON { local: serveur }, un saut de ligne, puis le texte.
#include "core/outbox/identifiants.h"
#include "core/outbox/operation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

using namespace cerulia;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *donnees, size_t taille)
{
    const QByteArray brut(reinterpret_cast<const char *>(donnees), qsizetype(taille));
    const qsizetype saut = brut.indexOf('\n');
    const QJsonObject objet = QJsonDocument::fromJson(saut < 0 ? QByteArray() : brut.left(saut)).object();
    TableRemap table;
    for (auto it = objet.begin(); it != objet.end(); ++it)
        table.insert(it.key(), it.value().toString());
    const QByteArray reste = saut < 0 ? brut : brut.mid(saut + 1);
    const QString texte = QString::fromUtf8(reste);
    const QString chemin = substituerIds(texte, table);
    static_cast<void>(contientIdLocal(chemin));
    const QJsonDocument doc = QJsonDocument::fromJson(reste);
    if (!doc.isNull())
        static_cast<void>(substituerIds(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()), table));
    return 0;
}
