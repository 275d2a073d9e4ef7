/*
 * Builds the User-Agent text from the version and manufacturer address in identite.
 */
#include "core/agent.h"

#include "identite.h"

namespace cerulia {

QString userAgentCerulia()
{
    return QStringLiteral("Cerulia/%1 (+%2)")
        .arg(QString::fromUtf8(identite::version), QString::fromUtf8(identite::adresseFabricant));
}

} // namespace cerulia
