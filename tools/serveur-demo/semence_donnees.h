/*
 * Supplies constant tables that demonstration records can be built from; nothing here computes or
 * changes at run time. One table holds structured rows whose last field packs several values into
 * a string, while the others are plain arrays of C strings. Each is inline, so the program keeps a
 * single copy however many sources include the header. The tables carry no count or end marker, so
 * readers need the array type itself, through a range loop or std::size. Where a fixed-seed draw
 * picks rows by position, inserting, removing or reordering entries changes the data that the same
 * seed gives.
 */
#pragma once

// Données inventées de la pharmacie de démonstration : molécules (DCI), formes et dosages,
// fournisseurs, laboratoires, clients et livreurs. Aucun nom de personne ou d'entreprise réelle.

namespace cerulia::demo::semence {

// Rows are filled by position, so the order of these fields is the order of the values in the
// table; a field inserted in the middle shifts the ones after it. The pointers refer to string
// literals, which live as long as the program: copying a row is cheap and nothing has to be freed.
struct Molecule
{
    // Combinations join their substances with " + ". A name can be the start of another, as
    // "Artésunate" is of "Artésunate + amodiaquine", so a lookup has to compare the whole text and
    // not a prefix.
    const char *dci;
    // Free text repeated from row to row: grouping by it depends on identical spelling, accents
    // included. Equal values are not always adjacent, since "Antalgique" and "Anti-inflammatoire"
    // alternate in the first rows, so a change of value does not mark the end of a group.
    const char *categorie;
    // Set once for the molecule and therefore shared by its presentations: for Gentamicine, true
    // covers both the eye drops and the injectable.
    bool ordonnance;
    // Whole francs, from 500 to 45000 in the table, so int is ample. The value depends on the
    // order of the list below: 1500 for Paracétamol belongs to "comprimé:500 mg", and moving
    // another entry to the front would give it that price.
    int prixBase; // GNF, pour la première présentation
    // Split on ";" first, then on ":". "comprimé:20 mg LP;gélule:10 mg" gives two pairs,
    // (comprimé, 20 mg LP) and (gélule, 10 mg). No spaces surround the separators. The comma is a
    // decimal mark, as in "2,5 mg", so it must not separate entries. The right-hand part is text
    // and not always a quantity ("suspension:flacon"), and a form may recur within a row, so only
    // the whole pair identifies a presentation.
    const char *presentations; // « forme:dosage » séparés par « ; »
};

// A new row needs all five values: a string left out at the end would become a null pointer
// without a compile error. Keep at least one presentation per row, because the base price refers
// to the first.
inline const Molecule molecules[] = {
    {"Paracétamol", "Antalgique", false, 1500, "comprimé:500 mg;comprimé:1 g;sirop:120 mg/5 ml;suppositoire:150 mg;sachet:500 mg"},
    {"Ibuprofène", "Anti-inflammatoire", false, 2500, "comprimé:200 mg;comprimé:400 mg;sirop:100 mg/5 ml"},
    {"Acide acétylsalicylique", "Antalgique", false, 2000, "comprimé:500 mg;comprimé:100 mg;sachet:1 g"},
    {"Diclofénac", "Anti-inflammatoire", true, 3000, "comprimé:50 mg;comprimé:75 mg;gel:1 %;injectable:75 mg/3 ml"},
    {"Tramadol", "Antalgique", true, 6000, "gélule:50 mg;comprimé:100 mg LP"},
    {"Amoxicilline", "Antibiotique", true, 4500, "gélule:500 mg;comprimé:1 g;suspension:250 mg/5 ml;suspension:125 mg/5 ml"},
    {"Amoxicilline + acide clavulanique", "Antibiotique", true, 12000, "comprimé:500 mg/62,5 mg;comprimé:1 g/125 mg;suspension:100 mg/12,5 mg/ml"},
    {"Azithromycine", "Antibiotique", true, 9000, "comprimé:250 mg;comprimé:500 mg;suspension:200 mg/5 ml"},
    {"Ciprofloxacine", "Antibiotique", true, 7000, "comprimé:500 mg;comprimé:250 mg;collyre:0,3 %"},
    {"Métronidazole", "Antibiotique", true, 3500, "comprimé:250 mg;comprimé:500 mg;suspension:125 mg/5 ml;ovule:500 mg"},
    {"Cotrimoxazole", "Antibiotique", true, 3000, "comprimé:400/80 mg;comprimé:800/160 mg;suspension:200/40 mg/5 ml"},
    {"Doxycycline", "Antibiotique", true, 4000, "comprimé:100 mg;gélule:200 mg"},
    {"Ceftriaxone", "Antibiotique", true, 8500, "injectable:1 g;injectable:500 mg;injectable:250 mg"},
    {"Cloxacilline", "Antibiotique", true, 5000, "gélule:500 mg;suspension:250 mg/5 ml"},
    {"Érythromycine", "Antibiotique", true, 5500, "comprimé:500 mg;suspension:250 mg/5 ml"},
    {"Artéméther + luméfantrine", "Antipaludique", true, 9500, "comprimé:20/120 mg;comprimé:80/480 mg;comprimé dispersible:20/120 mg"},
    {"Artésunate + amodiaquine", "Antipaludique", true, 8000, "comprimé:100/270 mg;comprimé:50/135 mg;comprimé:25/67,5 mg"},
    {"Quinine", "Antipaludique", true, 6500, "comprimé:300 mg;injectable:600 mg/2 ml"},
    {"Artésunate", "Antipaludique", true, 15000, "injectable:60 mg;suppositoire:100 mg"},
    {"Sulfadoxine + pyriméthamine", "Antipaludique", true, 2500, "comprimé:500/25 mg"},
    {"Albendazole", "Antiparasitaire", false, 1500, "comprimé:400 mg;suspension:400 mg/10 ml"},
    {"Mébendazole", "Antiparasitaire", false, 1800, "comprimé:100 mg;comprimé:500 mg;suspension:100 mg/5 ml"},
    {"Praziquantel", "Antiparasitaire", true, 4000, "comprimé:600 mg"},
    {"Ivermectine", "Antiparasitaire", true, 3500, "comprimé:3 mg;comprimé:6 mg"},
    {"Fluconazole", "Antifongique", true, 5000, "gélule:150 mg;gélule:50 mg"},
    {"Miconazole", "Antifongique", false, 4500, "crème:2 %;gel buccal:2 %;ovule:400 mg"},
    {"Clotrimazole", "Antifongique", false, 4000, "crème:1 %;comprimé vaginal:500 mg"},
    {"Nystatine", "Antifongique", true, 5500, "suspension:100 000 UI/ml;comprimé:500 000 UI"},
    {"Amlodipine", "Cardiologie", true, 4000, "comprimé:5 mg;comprimé:10 mg"},
    {"Nifédipine", "Cardiologie", true, 4500, "comprimé:20 mg LP;gélule:10 mg"},
    {"Captopril", "Cardiologie", true, 3000, "comprimé:25 mg;comprimé:50 mg"},
    {"Énalapril", "Cardiologie", true, 3500, "comprimé:5 mg;comprimé:20 mg"},
    {"Losartan", "Cardiologie", true, 6000, "comprimé:50 mg;comprimé:100 mg"},
    {"Hydrochlorothiazide", "Cardiologie", true, 2500, "comprimé:25 mg;comprimé:12,5 mg"},
    {"Furosémide", "Cardiologie", true, 2500, "comprimé:40 mg;injectable:20 mg/2 ml"},
    {"Aténolol", "Cardiologie", true, 3000, "comprimé:50 mg;comprimé:100 mg"},
    {"Bisoprolol", "Cardiologie", true, 5000, "comprimé:5 mg;comprimé:10 mg;comprimé:2,5 mg"},
    {"Atorvastatine", "Cardiologie", true, 7500, "comprimé:10 mg;comprimé:20 mg;comprimé:40 mg"},
    {"Metformine", "Diabétologie", true, 3000, "comprimé:500 mg;comprimé:850 mg;comprimé:1000 mg"},
    {"Glibenclamide", "Diabétologie", true, 2500, "comprimé:5 mg;comprimé:2,5 mg"},
    {"Gliclazide", "Diabétologie", true, 4500, "comprimé:30 mg LM;comprimé:80 mg"},
    {"Insuline humaine", "Diabétologie", true, 45000, "injectable:100 UI/ml;stylo:100 UI/ml"},
    {"Oméprazole", "Gastro-entérologie", false, 3500, "gélule:20 mg;gélule:40 mg"},
    {"Ésoméprazole", "Gastro-entérologie", true, 6000, "comprimé:20 mg;comprimé:40 mg"},
    {"Ranitidine", "Gastro-entérologie", false, 2500, "comprimé:150 mg;comprimé:300 mg"},
    {"Hydroxyde d'aluminium + magnésium", "Gastro-entérologie", false, 3000, "suspension:flacon;comprimé:à croquer;sachet:gel"},
    {"Métoclopramide", "Gastro-entérologie", true, 2000, "comprimé:10 mg;injectable:10 mg/2 ml;sirop:1 mg/ml"},
    {"Lopéramide", "Gastro-entérologie", false, 2000, "gélule:2 mg"},
    {"Sels de réhydratation orale", "Gastro-entérologie", false, 500, "sachet:20,5 g;sachet:faible osmolarité"},
    {"Zinc", "Gastro-entérologie", false, 1500, "comprimé dispersible:20 mg;sirop:10 mg/5 ml"},
    {"Butylscopolamine", "Gastro-entérologie", false, 3500, "comprimé:10 mg;injectable:20 mg/ml"},
    {"Salbutamol", "Pneumologie", true, 6000, "aérosol:100 µg/dose;comprimé:4 mg;sirop:2 mg/5 ml;solution:5 mg/ml"},
    {"Béclométasone", "Pneumologie", true, 12000, "aérosol:250 µg/dose;aérosol:100 µg/dose"},
    {"Carbocistéine", "Pneumologie", false, 3500, "sirop adulte:5 %;sirop enfant:2 %"},
    {"Dextrométhorphane", "Pneumologie", false, 3000, "sirop:15 mg/5 ml"},
    {"Cétirizine", "Allergologie", false, 2500, "comprimé:10 mg;sirop:1 mg/ml"},
    {"Loratadine", "Allergologie", false, 2500, "comprimé:10 mg;sirop:5 mg/5 ml"},
    {"Chlorphénamine", "Allergologie", false, 1500, "comprimé:4 mg;sirop:2 mg/5 ml"},
    {"Prednisolone", "Corticoïde", true, 3000, "comprimé:5 mg;comprimé:20 mg;sirop:5 mg/5 ml"},
    {"Dexaméthasone", "Corticoïde", true, 2500, "comprimé:0,5 mg;injectable:4 mg/ml"},
    {"Hydrocortisone", "Corticoïde", false, 4000, "crème:1 %;injectable:100 mg"},
    {"Fer + acide folique", "Vitamines et minéraux", false, 2000, "comprimé:200/0,4 mg;sirop:flacon 150 ml"},
    {"Acide folique", "Vitamines et minéraux", false, 1000, "comprimé:5 mg;comprimé:0,4 mg"},
    {"Vitamine C", "Vitamines et minéraux", false, 1500, "comprimé à croquer:500 mg;comprimé effervescent:1 g"},
    {"Multivitamines", "Vitamines et minéraux", false, 4000, "sirop:flacon 200 ml;comprimé:boîte de 30"},
    {"Calcium + vitamine D3", "Vitamines et minéraux", false, 5000, "comprimé:500 mg/400 UI;sachet:1000 mg/880 UI"},
    {"Vitamine A", "Vitamines et minéraux", false, 1000, "capsule:200 000 UI;capsule:100 000 UI"},
    {"Diazépam", "Neurologie", true, 2000, "comprimé:5 mg;injectable:10 mg/2 ml"},
    {"Carbamazépine", "Neurologie", true, 4500, "comprimé:200 mg;comprimé:400 mg LP"},
    {"Phénobarbital", "Neurologie", true, 1500, "comprimé:100 mg;comprimé:50 mg"},
    {"Amitriptyline", "Neurologie", true, 3000, "comprimé:25 mg;comprimé:10 mg"},
    {"Povidone iodée", "Antiseptique", false, 3500, "solution:10 %;solution moussante:4 %"},
    {"Chlorhexidine", "Antiseptique", false, 3000, "solution:0,05 %;bain de bouche:0,12 %"},
    {"Éosine", "Antiseptique", false, 1000, "solution:2 %"},
    {"Oxytocine", "Gynécologie", true, 3500, "injectable:10 UI/ml;injectable:5 UI/ml"},
    {"Lévonorgestrel", "Gynécologie", true, 6000, "comprimé:1,5 mg;comprimé:0,03 mg"},
    {"Misoprostol", "Gynécologie", true, 5000, "comprimé:200 µg"},
    {"Tétracycline", "Ophtalmologie", false, 2000, "pommade ophtalmique:1 %"},
    {"Gentamicine", "Ophtalmologie", true, 2500, "collyre:0,3 %;injectable:80 mg/2 ml"},
    {"Sérum physiologique", "Soins", false, 1500, "unidoses:5 ml;flacon:500 ml"},
};

// Columns are read by index: 0 the name, 1 the telephone number, 2 the address. The number stays
// text to keep its leading "+" and because its digits exceed a 32-bit integer. The compiler counts
// the rows but the width is fixed: a fourth value is rejected, a missing one becomes null.
inline const char *const fournisseurs[][3] = {
    {"Répartition Belle-Vue Santé", "+224622110101", "Belle-Vue, Dixinn, Conakry"},
    {"Sahel Médical Distribution", "+224622110202", "Zone portuaire, Kaloum, Conakry"},
    {"Dépôt Kipé Pharma", "+224622110303", "Kipé, Ratoma, Conakry"},
    {"Atlantique Génériques Import", "+224622110404", "Matam, Conakry"},
    {"Coopérative du Fouta Médical", "+224622110505", "Labé"},
};

// Nothing here ties a laboratory to a molecule, so any pairing is made by the code that reads both
// tables.
inline const char *const laboratoires[] = {"Laboratoires Kakandé", "Sahel Génériques", "Atlantis Pharma",
                                            "Niger Bio Santé", "Fouta Médical Industrie", "Loos Pharma Lab"};

// Combined freely with the 18 surnames below, these 20 first names give 360 full names.
// Independent draws can repeat a pair well before that, so a full name cannot serve as a unique
// key.
inline const char *const prenoms[] = {"Aïssatou", "Mamadou", "Fatoumata", "Ibrahima", "Mariama", "Alpha",
                                       "Kadiatou", "Ousmane", "Hawa", "Sékou", "Djénabou", "Lansana",
                                       "Nènè", "Abdoulaye", "Saran", "Moussa", "Binta", "Thierno",
                                       "Makalé", "Souleymane"};
// Advancing through both lists in step, with i % 20 and i % 18, would reach only 180 of the 360
// pairs, because the two sizes share the factor 2.
inline const char *const noms[] = {"Bangoura", "Camara", "Kourouma", "Soumah", "Sylla", "Baldé", "Keïta",
                                    "Touré", "Condé", "Kaba", "Fofana", "Barry", "Cissé", "Doumbouya",
                                    "Haba", "Kamano", "Loua", "Millimono"};
// The entries are not separate areas of equal rank: the supplier table places Kipé inside Ratoma,
// and both appear here. Counting by this label therefore does not give totals for a whole commune.
inline const char *const quartiers[] = {"Kaloum", "Dixinn", "Matam", "Ratoma", "Matoto", "Kipé", "Taouyah",
                                         "Lambanyi", "Nongo", "Kassa"};

} // namespace cerulia::demo::semence
