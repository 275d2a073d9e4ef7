// Schéma de la base de la plateforme. Moments en texte ISO 8601 UTC avec millisecondes
// (l'ordre du texte est celui du temps), montants en REAL, identifiants en texte.
#include "base.h"

namespace cerulia::demo {

// Can be run again on an existing base, since the statements skip what is already there. CREATE
// TABLE IF NOT EXISTS does not alter an older table, however: a column added to the text below
// would not reach it. That is why numero_hors_ligne has its own step, which looks the column up
// before adding it. That step must follow the script, as ventes has to exist, and a new base goes
// through it too. Running ALTER TABLE twice would fail on the duplicate column.
void creerSchema(Base &base)
{
    // Sale and order lines copy the label and price, so old documents do not follow later changes
    // to the catalogue. Their medicament_id may be NULL. Most tables date rows in text, but
    // jetons, codes_otp and idempotence use INTEGER times, and the two kinds cannot be compared.
    // The pair (portee, cle) admits one stored answer. UNIQUE on telephone and email still lets
    // several users have NULL there. SQLite enforces REFERENCES only when foreign_keys is on for
    // the connection, and this script does not set it.
    base.script(R"SQL(
CREATE TABLE IF NOT EXISTS pharmacies (
  id TEXT PRIMARY KEY, nom TEXT NOT NULL, adresse TEXT, telephone TEXT, email TEXT,
  description TEXT, horaires TEXT, numero_autorisation TEXT, garde_permanente INTEGER NOT NULL DEFAULT 0,
  latitude REAL, longitude REAL, statut TEXT NOT NULL DEFAULT 'ACTIVE',
  logo BLOB, logo_type TEXT, compteur_facture INTEGER NOT NULL DEFAULT 0, cree_le TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS utilisateurs (
  id TEXT PRIMARY KEY, telephone TEXT UNIQUE, email TEXT UNIQUE, nom_complet TEXT NOT NULL,
  role TEXT NOT NULL, pharmacie_id TEXT REFERENCES pharmacies(id), mot_de_passe TEXT,
  cree_le TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS jetons (
  empreinte BLOB PRIMARY KEY, nature TEXT NOT NULL, utilisateur_id TEXT NOT NULL REFERENCES utilisateurs(id),
  expire_le INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS codes_otp (
  telephone TEXT PRIMARY KEY, expire_le INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS idempotence (
  portee TEXT NOT NULL, cle TEXT NOT NULL, empreinte BLOB NOT NULL, status INTEGER NOT NULL,
  type TEXT NOT NULL, corps BLOB NOT NULL, cree_le INTEGER NOT NULL,
  PRIMARY KEY (portee, cle)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS idempotence_age ON idempotence(cree_le);
CREATE TABLE IF NOT EXISTS medicaments (
  id TEXT PRIMARY KEY, pharmacie_id TEXT NOT NULL REFERENCES pharmacies(id), libelle TEXT NOT NULL,
  dci TEXT, code TEXT, code_barre TEXT, forme TEXT, dosage TEXT, conditionnement TEXT, categorie TEXT,
  fabricant TEXT, description TEXT, photo BLOB, photo_type TEXT, photo_cle TEXT,
  prix REAL NOT NULL, prix_achat REAL, stock INTEGER NOT NULL DEFAULT 0,
  seuil_alerte INTEGER NOT NULL DEFAULT 5, necessite_ordonnance INTEGER NOT NULL DEFAULT 0,
  statut TEXT NOT NULL, cree_le TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS medicaments_pharmacie ON medicaments(pharmacie_id, libelle);
CREATE INDEX IF NOT EXISTS medicaments_code_barre ON medicaments(pharmacie_id, code_barre);
CREATE TABLE IF NOT EXISTS survendus (
  medicament_id TEXT PRIMARY KEY REFERENCES medicaments(id), pharmacie_id TEXT NOT NULL, unites INTEGER NOT NULL,
  depuis TEXT NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS clients (
  id TEXT PRIMARY KEY, pharmacie_id TEXT NOT NULL REFERENCES pharmacies(id), nom TEXT NOT NULL,
  telephone TEXT, adresse TEXT, notes TEXT, cree_le TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS clients_pharmacie ON clients(pharmacie_id, nom);
CREATE TABLE IF NOT EXISTS fournisseurs (
  id TEXT PRIMARY KEY, pharmacie_id TEXT NOT NULL REFERENCES pharmacies(id), nom TEXT NOT NULL,
  telephone TEXT, adresse TEXT, cree_le TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS lots (
  id TEXT PRIMARY KEY, pharmacie_id TEXT NOT NULL REFERENCES pharmacies(id),
  medicament_id TEXT NOT NULL REFERENCES medicaments(id), fournisseur_id TEXT REFERENCES fournisseurs(id),
  numero_lot TEXT, date_peremption TEXT, quantite INTEGER NOT NULL, restant INTEGER NOT NULL,
  prix_achat REAL, recu_le TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS lots_medicament ON lots(medicament_id, date_peremption);
CREATE INDEX IF NOT EXISTS lots_pharmacie ON lots(pharmacie_id, recu_le);
CREATE TABLE IF NOT EXISTS mouvements (
  id TEXT PRIMARY KEY, pharmacie_id TEXT NOT NULL REFERENCES pharmacies(id),
  medicament_id TEXT NOT NULL REFERENCES medicaments(id), nature TEXT NOT NULL,
  quantite INTEGER NOT NULL, stock_apres INTEGER NOT NULL, reference TEXT, cree_le TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS mouvements_pharmacie ON mouvements(pharmacie_id, cree_le);
CREATE TABLE IF NOT EXISTS ventes (
  id TEXT PRIMARY KEY, pharmacie_id TEXT NOT NULL REFERENCES pharmacies(id), numero_facture TEXT NOT NULL,
  mode_paiement TEXT NOT NULL, statut TEXT NOT NULL, montant_total REAL NOT NULL,
  montant_paye REAL NOT NULL, acompte REAL NOT NULL, client_id TEXT REFERENCES clients(id),
  client_nom TEXT, client_telephone TEXT, hors_ligne INTEGER NOT NULL DEFAULT 0, cree_le TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS ventes_pharmacie ON ventes(pharmacie_id, cree_le);
CREATE INDEX IF NOT EXISTS ventes_client ON ventes(client_id, cree_le);
CREATE TABLE IF NOT EXISTS lignes_vente (
  id TEXT PRIMARY KEY, vente_id TEXT NOT NULL REFERENCES ventes(id), rang INTEGER NOT NULL,
  medicament_id TEXT REFERENCES medicaments(id), libelle TEXT NOT NULL, prix_unitaire REAL NOT NULL,
  prix_achat REAL, quantite INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS lignes_vente_vente ON lignes_vente(vente_id, rang);
CREATE TABLE IF NOT EXISTS reglements (
  id TEXT PRIMARY KEY, vente_id TEXT NOT NULL REFERENCES ventes(id), montant REAL NOT NULL,
  cree_le TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS caisses (
  id TEXT PRIMARY KEY, pharmacie_id TEXT NOT NULL REFERENCES pharmacies(id), fond_initial REAL NOT NULL,
  ouvert_le TEXT NOT NULL, ferme_le TEXT, montant_reel REAL);
CREATE INDEX IF NOT EXISTS caisses_pharmacie ON caisses(pharmacie_id, ferme_le);
CREATE TABLE IF NOT EXISTS ordonnances (
  id TEXT PRIMARY KEY, contenu BLOB NOT NULL, type TEXT NOT NULL, cree_le TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS livreurs (
  id TEXT PRIMARY KEY, utilisateur_id TEXT NOT NULL REFERENCES utilisateurs(id));
CREATE TABLE IF NOT EXISTS commandes (
  id TEXT PRIMARY KEY, pharmacie_id TEXT REFERENCES pharmacies(id), patient_nom TEXT,
  status TEXT NOT NULL, mode_remise TEXT NOT NULL, adresse TEXT,
  ordonnance_id TEXT REFERENCES ordonnances(id), routage_expire_le TEXT,
  livreur_id TEXT REFERENCES livreurs(id), montant_total REAL NOT NULL DEFAULT 0, cree_le TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS commandes_pharmacie ON commandes(pharmacie_id, cree_le);
CREATE TABLE IF NOT EXISTS lignes_commande (
  id TEXT PRIMARY KEY, commande_id TEXT NOT NULL REFERENCES commandes(id), rang INTEGER NOT NULL,
  medicament_id TEXT REFERENCES medicaments(id), libelle TEXT NOT NULL, prix REAL NOT NULL,
  quantite INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS lignes_commande_commande ON lignes_commande(commande_id, rang);
CREATE TABLE IF NOT EXISTS historique_commandes (
  id TEXT PRIMARY KEY, commande_id TEXT NOT NULL REFERENCES commandes(id), de TEXT, vers TEXT NOT NULL,
  commentaire TEXT, pharmacie_id TEXT, le TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS livraisons (
  id TEXT PRIMARY KEY, commande_id TEXT NOT NULL REFERENCES commandes(id),
  livreur_id TEXT NOT NULL REFERENCES livreurs(id), cree_le TEXT NOT NULL);
PRAGMA user_version = 1;
)SQL");
    // Le numéro qu'une vente faite hors ligne portait sur le ticket du poste (« HL-… ») :
    // ajouté aux bases d'avant lui.
    if (base.scalaire(QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('ventes') WHERE name = 'numero_hors_ligne'"))
            .toInt()
        == 0)
        base.script("ALTER TABLE ventes ADD COLUMN numero_hors_ligne TEXT;");
}

} // namespace cerulia::demo
