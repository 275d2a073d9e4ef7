#pragma once

#include <QObject>

// Déclarée à part : moc ne lit pas les textes bruts JSON du fichier de test.
class TestEnregistrements : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lectureNombre_data();
    void lectureNombre();
    void lectureEntierEtTexte();
    void valeursHostiles_data();
    void valeursHostiles();
    void champsMalTypes();
    void exemplesComplets();
    void caisseCourante();
    void lectureCorps_data();
    void lectureCorps();
    void listePartageLesTextes();
    void listesSerrees();
    void corps_data();
    void corps();
};
