#pragma once

// Tous les enregistrements du serveur.
#include "core/api/enregistrements_commandes.h"
#include "core/api/enregistrements_officine.h"
#include "core/api/enregistrements_session.h"
#include "core/api/enregistrements_stock.h"
#include "core/api/enregistrements_ventes.h"
