#pragma once

#include <QString>

namespace cerulia {

// « Cerulia/<version> (+<adresse du fabricant>) » : les services de cartes et de
// géocodage refusent les clients sans User-Agent identifiable.
QString userAgentCerulia();

} // namespace cerulia
