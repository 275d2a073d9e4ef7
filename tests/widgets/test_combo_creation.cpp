// La liste de choix avec création : filtre, entrée « ➕ … », Entrée, Échap, clic au-dehors.
#include "ui/widgets/combo_creation.h"
#include "ui/widgets/theme.h"
#include "support/capture.h"

#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace cerulia;

namespace {

// The order, ids and spellings matter to the tests. "dia" keeps two names, so Return has a first
// row to prefer. "a" keeps all three, so row 1 is Diakité. Camara is the entry with no secondary
// text.
QList<OptionCombo> clients()
{
    return {{"1", "Diallo", "622 11 22 33"}, {"2", "Diakité", "664 00 00 01"}, {"3", "Camara", {}}};
}

// Une boîte de dialogue avec un bouton par défaut : Entrée dans la liste ne doit pas le déclencher.
struct Banc
{
    // The dialog owns the combo, the other field and the button through Qt parenting, so the raw
    // pointers below are plain observers and Banc deletes none of them.
    QDialog fenetre;
    ComboCreation *combo = nullptr;
    QLineEdit *ailleurs = nullptr;
    QPushButton *defaut = nullptr;
    // Each callback appends here, so comparing with a one-element list checks the number of calls
    // as well as the value: a second selection would make the comparison fail.
    QStringList choisis;
    QStringList crees;

    // Options and value are set before the callbacks are installed, so building the bench records
    // nothing. The callbacks capture this, which stays valid because the QDialog member makes Banc
    // impossible to copy.
    explicit Banc(const QList<OptionCombo> &options, const QString &valeur = {})
    {
        fenetre.resize(420, 420);
        auto *l = new QVBoxLayout(&fenetre);
        combo = new ComboCreation(&fenetre);
        combo->setPlaceholder(QStringLiteral("Client…"));
        combo->setCreateLabel(QStringLiteral("Créer le client"));
        combo->setOptions(options);
        combo->setValue(valeur);
        // Comme les pages : le choix revient par setValue.
        combo->onSelect = [this](const QString &id) {
            choisis << id;
            combo->setValue(id);
        };
        // Creation is only recorded and the value is left alone, so after a creation the field is
        // expected to show the previous choice again, or nothing.
        combo->onCreate = [this](const QString &texte) { crees << texte; };
        // This field sits directly under the combo and serves three purposes: somewhere to move
        // the focus, a target for clicks outside the list, and a widget the open list has to
        // cover.
        ailleurs = new QLineEdit(&fenetre);
        defaut = new QPushButton(QStringLiteral("Valider"), &fenetre);
        defaut->setDefault(true);
        l->addWidget(combo);
        l->addWidget(ailleurs);
        l->addStretch();
        l->addWidget(defaut);
        fenetre.show();
        // Focus events and hasFocus() depend on an active window, so the constructor waits for
        // activation. The result goes into actif because a QVERIFY here would only leave the
        // constructor, not the test.
        QApplication::setActiveWindow(&fenetre);
        actif = QTest::qWaitForWindowActive(&fenetre);
    }

    bool actif = false;

    // Replaces the whole text of the field, opening the list first if needed. The focus goes
    // through the other field because setFocus on a widget that already has it sends no focus
    // event, and gaining focus is what opens the list.
    void taper(const QString &texte)
    {
        if (!combo->estOuverte()) {
            ailleurs->setFocus(Qt::TabFocusReason);
            combo->champ()->setFocus(Qt::TabFocusReason);
        }
        combo->champ()->selectAll();
        // Typing an empty string would send no key at all and leave the old text in place, so the
        // selection is erased with Backspace instead.
        if (texte.isEmpty())
            QTest::keyClick(combo->champ(), Qt::Key_Backspace);
        else
            QTest::keyClicks(combo->champ(), texte);
    }

    // Les lignes visibles de la liste, dans l'ordre, chacune par son premier texte.
    QList<QFrame *> lignes() const
    {
        QList<QFrame *> sortie;
        // A list that does not exist yet and a hidden one both give no rows, so callers can ask at
        // any moment.
        if (!combo->liste() || !combo->liste()->isVisible())
            return sortie;
        // findChildren searches at every depth, so the role property separates real rows from
        // other frames inside the list. Rows that exist but are hidden are left out too.
        for (QFrame *f : combo->liste()->findChildren<QFrame *>())
            if (f->property("role").toString() == QLatin1String("ligneCombo") && f->isVisible())
                sortie << f;
        // findChildren follows the order of the object tree, not the screen, so the rows are
        // sorted by vertical position. y() is relative to the parent, which makes this meaningful
        // for rows sharing one parent.
        std::sort(sortie.begin(), sortie.end(), [](QFrame *a, QFrame *b) { return a->y() < b->y(); });
        return sortie;
    }

    // The creation row is included like any other, so a test comparing the full list also checks
    // whether creation is offered and where. Every row needs at least one label, since the first
    // one is read directly.
    QStringList textes() const
    {
        QStringList sortie;
        for (QFrame *f : lignes())
            sortie << f->findChild<QLabel *>()->text();
        return sortie;
    }

    bool aucunResultat() const
    {
        auto *l = combo->liste() ? combo->liste()->findChild<QLabel *>(QStringLiteral("comboAucunResultat")) : nullptr;
        return l && l->isVisible() && l->text() == QStringLiteral("Aucun résultat.");
    }

    // Searches only the visible rows, so null means that creation is not on offer right now, even
    // if a hidden row exists.
    QFrame *ligneCreation() const
    {
        for (QFrame *f : lignes())
            if (f->objectName() == QLatin1String("comboCreer"))
                return f;
        return nullptr;
    }
};

} // namespace

// Each test builds its own Banc, so no choice, text or focus carries over from one to the next.
// Only the application theme is shared.
class TestComboCreation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the other tests, so all the width and height checks measure
    // themed widgets.
    void initTestCase() { appliquerTheme(*qApp); }

    void sansOptions_data()
    {
        // Creation starts at two characters: "a" gives only the no-result text, "ab" gives a
        // creation row. Outer spaces are dropped, so "  Awa  " is offered as « Awa ».
        QTest::addColumn<QString>("texte");
        QTest::addColumn<bool>("vide");
        QTest::addColumn<QString>("creation");
        QTest::newRow("rien") << "" << true << "";
        QTest::newRow("une lettre") << "a" << true << "";
        QTest::newRow("deux lettres") << "ab" << false << "➕ Créer le client « ab »";
        QTest::newRow("rogné") << "  Awa  " << false << "➕ Créer le client « Awa »";
    }

    void sansOptions()
    {
        QFETCH(QString, texte);
        QFETCH(bool, vide);
        QFETCH(QString, creation);
        Banc b({});
        b.taper(texte);
        QVERIFY(b.combo->estOuverte());
        QCOMPARE(b.aucunResultat(), vide);
        QFrame *ligne = b.ligneCreation();
        // Comparing the two conditions checks both directions: a row must exist when a text is
        // expected, and must be absent when the expected text is empty.
        QCOMPARE(ligne != nullptr, !creation.isEmpty());
        if (ligne) {
            QCOMPARE(ligne->findChild<QLabel *>()->text(), creation);
            QCOMPARE(ligne->property("ton").toString(), QStringLiteral("ambre"));
        }
    }

    void focusOuvreEtListePasseDessus()
    {
        Banc b(clients());
        QVERIFY(!b.combo->estOuverte());
        b.ailleurs->setFocus(Qt::TabFocusReason);
        b.combo->champ()->setFocus(Qt::TabFocusReason);
        QVERIFY(b.combo->estOuverte());
        // With nothing typed, all options appear in the order given and no creation row follows
        // them.
        QCOMPARE(b.textes(), (QStringList{"Diallo", "Diakité", "Camara"}));
        // Sous le champ, de sa largeur, au-dessus du champ suivant.
        QFrame *liste = b.combo->liste();
        // The field is mapped into dialog coordinates so that it can be compared with the geometry
        // of the list.
        const QRect champ(b.combo->champ()->mapTo(&b.fenetre, QPoint(0, 0)), b.combo->champ()->size());
        QCOMPARE(liste->width(), champ.width()); // des noms courts : la largeur du champ
        QVERIFY(liste->y() >= champ.bottom());
        QVERIFY(liste->height() <= 240);
        QCOMPARE(b.fenetre.childAt(b.ailleurs->geometry().center())->window(), &b.fenetre);
        // childAt returns the topmost visible child at that point. At the centre of the lower
        // field it must be the list or something inside it, which shows that the list is drawn
        // over the field within the dialog itself.
        QVERIFY(liste->isAncestorOf(b.fenetre.childAt(b.ailleurs->geometry().center())) ||
                b.fenetre.childAt(b.ailleurs->geometry().center()) == liste);
    }

    void clicSurLeChampDejaActifOuvre()
    {
        // À l'ouverture du dialogue le champ reçoit le focus sans dérouler la liste ;
        // un clic dessus la déroule.
        Banc b(clients());
        QVERIFY(b.combo->champ()->hasFocus());
        QVERIFY(!b.combo->estOuverte());
        QTest::mouseClick(b.combo->champ(), Qt::LeftButton);
        QVERIFY(b.combo->estOuverte());
    }

    void correspondanceExacteSansCreation()
    {
        Banc b(clients());
        // The whole name matches apart from case, so offering creation would invite a duplicate.
        b.taper(QStringLiteral("DIALLO"));
        QCOMPARE(b.textes(), QStringList{"Diallo"});
        QVERIFY(!b.ligneCreation());
        b.taper(QStringLiteral("Diall"));
        QVERIFY(b.ligneCreation()); // préfixe seulement : la création reste offerte
    }

    // Accents et casse ne comptent pas : l'entrée de création n'est jamais prise par
    // défaut quand un produit existant correspond, on ne crée pas de doublon.
    void plieAccentsEtCasse_data()
    {
        QTest::addColumn<QString>("saisie");
        QTest::addColumn<QStringList>("affiches");
        QTest::addColumn<bool>("creation");
        // The expected id is that of an existing product even on rows where creation is true:
        // "erythro" shows the creation row as well, yet Return must pick p3.
        QTest::addColumn<QString>("choisi"); // par Entrée
        QTest::newRow("sans accents") << "paracetamol" << QStringList{"Paracétamol"} << false << "p1";
        QTest::newRow("capitales accentuées") << "PARACÉTAMOL" << QStringList{"Paracétamol"} << false << "p1";
        QTest::newRow("début sans accent") << "erythro" << QStringList{"Érythromycine"} << true << "p3";
        QTest::newRow("œ écrit oe") << "coeur" << QStringList{"Sœur de cœur"} << true << "p4";
        QTest::newRow("préfixe accentué") << "métro" << QStringList{"Métronidazole"} << true << "p2";
    }
    void plieAccentsEtCasse()
    {
        QFETCH(QString, saisie);
        QFETCH(QStringList, affiches);
        QFETCH(bool, creation);
        QFETCH(QString, choisi);
        Banc b({{"p1", "Paracétamol", "12 en stock"}, {"p2", "Métronidazole", {}}, {"p3", "Érythromycine", {}},
                {"p4", "Sœur de cœur", {}}});
        // insert() comme une frappe (QTest::keyClicks refuse les lettres accentuées).
        b.taper(QStringLiteral("x"));
        b.combo->champ()->selectAll();
        b.combo->champ()->insert(saisie);
        QStringList attendus = affiches;
        // The creation row quotes the text as typed, accents and case included; folding serves the
        // matching only.
        if (creation)
            attendus << QStringLiteral("➕ Créer le client « %1 »").arg(saisie);
        QCOMPARE(b.textes(), attendus);
        QTest::keyClick(b.combo->champ(), Qt::Key_Return);
        QCOMPARE(b.choisis, QStringList{choisi});
        QVERIFY(b.crees.isEmpty());
    }

    // Un nom long : la liste s'élargit au-delà du champ pour le montrer avec son texte
    // secondaire, sans sortir de la fenêtre ; trop étroite, le nom cède, pas le secondaire.
    void listeAussiLargeQueLesNoms_data()
    {
        QTest::addColumn<int>("largeurFenetre");
        QTest::newRow("place suffisante") << 1000;
        QTest::newRow("fenêtre étroite") << 360;
    }
    void listeAussiLargeQueLesNoms()
    {
        QFETCH(int, largeurFenetre);
        const QString nom = QStringLiteral("Amoxicilline acide clavulanique Biogaran 1 g/125 mg poudre pour suspension buvable");
        Banc b({{"p1", nom, "1 250 en stock"}, {"p2", "Doliprane", "3 en stock"}});
        // 220 pixels is deliberately too narrow for the long name, so the list can only show it by
        // growing wider than the combo.
        b.combo->setFixedWidth(220);
        b.fenetre.resize(largeurFenetre, 420);
        // The window system may apply a resize later, so the test waits up to two seconds before
        // measuring anything.
        QVERIFY(QTest::qWaitFor([&] { return b.fenetre.width() == largeurFenetre; }, 2000));
        b.taper(QStringLiteral("a"));
        QFrame *liste = b.combo->liste();
        QVERIFY(liste && liste->isVisible());
        // QRect::right() is left + width - 1, hence the strict comparison: a list filling a
        // 360-pixel window ends at 359 and still fits.
        QVERIFY(liste->geometry().left() >= 0 && liste->geometry().right() < b.fenetre.width());
        QLabel *sub = nullptr;
        for (QLabel *l : liste->findChildren<QLabel *>())
            if (l->text() == QStringLiteral("1 250 en stock"))
                sub = l;
        QVERIFY(sub && sub->isVisible());
        QVERIFY2(sub->width() >= sub->sizeHint().width(), qPrintable(QString::number(sub->width())));
        QVERIFY(sub->mapTo(liste, QPoint(sub->width(), 0)).x() <= liste->width());
        // In the narrow window the name is allowed to be cut, so its full width is required only
        // where there is room.
        if (largeurFenetre >= 1000) {
            QLabel *libelle = b.lignes().first()->findChild<QLabel *>();
            QCOMPARE(libelle->text(), nom);
            QVERIFY(libelle->width() >= libelle->sizeHint().width()); // rien de coupé
            QVERIFY(liste->width() > b.combo->width());
        }
        tests::enregistrerCapture(&b.fenetre, QStringLiteral("combo-nom-long-%1").arg(largeurFenetre));
    }

    void entreeChoisitLePremier()
    {
        Banc b(clients());
        // The spy watches the dialog's default button: a Return key that escaped the combo would
        // click it and raise the count above zero.
        QSignalSpy valide(b.defaut, &QPushButton::clicked);
        b.taper(QStringLiteral("dia"));
        QCOMPARE(b.textes(), (QStringList{"Diallo", "Diakité", "➕ Créer le client « dia »"}));
        QVERIFY(!tests::enregistrerCapture(&b.fenetre, QStringLiteral("combo-creation")).isEmpty());
        QTest::keyClick(b.combo->champ(), Qt::Key_Return);
        QCOMPARE(b.choisis, QStringList{"1"});
        QVERIFY(b.crees.isEmpty());
        QCOMPARE(b.combo->champ()->text(), QStringLiteral("Diallo"));
        QVERIFY(!b.combo->estOuverte());
        QCOMPARE(valide.count(), 0);
        QVERIFY(b.fenetre.isVisible()); // le dialogue n'a pas été accepté
    }

    void entreeCreeQuandRienNeCorrespond()
    {
        // The bench starts on Camara, so the test can see that creating Soumah leaves the earlier
        // choice displayed. The trailing space must not reach onCreate.
        Banc b(clients(), QStringLiteral("3"));
        QSignalSpy valide(b.defaut, &QPushButton::clicked);
        b.taper(QStringLiteral("Soumah "));
        // This is the keypad key, while the other tests send Key_Return; both must be handled.
        QTest::keyClick(b.combo->champ(), Qt::Key_Enter);
        QCOMPARE(b.crees, QStringList{"Soumah"});
        QVERIFY(b.choisis.isEmpty());
        QVERIFY(!b.combo->estOuverte());
        QCOMPARE(b.combo->champ()->text(), QStringLiteral("Camara")); // l'appelant n'a rien changé
        QCOMPARE(valide.count(), 0);
    }

    void telephoneDansSub()
    {
        Banc b(clients());
        // No name contains these digits, so a match can only come from the secondary text.
        b.taper(QStringLiteral("664 00"));
        QCOMPARE(b.textes().first(), QStringLiteral("Diakité"));
        QCOMPARE(b.lignes().first()->findChildren<QLabel *>().last()->text(), QStringLiteral("664 00 00 01"));
    }

    void trenteAuPlus()
    {
        QList<OptionCombo> options;
        // Numbers are padded to two digits, from "Produit 01" to "Produit 45", which makes the
        // expected texts regular.
        for (int i = 1; i <= 45; ++i)
            options.append({QString::number(i), QStringLiteral("Produit %1").arg(i, 2, 10, QLatin1Char('0')), {}});
        Banc b(options);
        b.taper(QString());
        QCOMPARE(b.lignes().size(), 30);
        QCOMPARE(b.textes().first(), QStringLiteral("Produit 01"));
        b.taper(QStringLiteral("produit"));
        QCOMPARE(b.lignes().size(), 31); // 30 options et l'entrée de création
        QCOMPARE(b.textes().at(29), QStringLiteral("Produit 30"));
        QVERIFY(b.ligneCreation());
        // Products 40 to 45 lie beyond the thirtieth option, so finding them proves that the limit
        // applies after filtering, not before. "Produit 04" stays out because the text is matched
        // as one piece.
        b.taper(QStringLiteral("produit 4"));
        QCOMPARE(b.textes(), (QStringList{"Produit 40", "Produit 41", "Produit 42", "Produit 43", "Produit 44",
                                          "Produit 45", "➕ Créer le client « produit 4 »"}));
        // Le dernier n'est atteint qu'en tapant davantage.
        QVERIFY(b.combo->liste()->height() <= 240);
    }

    void clicAilleursGardeLeChoix_data()
    {
        QTest::addColumn<QString>("valeur");
        QTest::addColumn<QString>("affiche");
        QTest::newRow("choix précédent") << "2" << "Diakité";
        QTest::newRow("aucun choix") << "" << "";
    }

    void clicAilleursGardeLeChoix()
    {
        QFETCH(QString, valeur);
        QFETCH(QString, affiche);
        Banc b(clients(), valeur);
        QCOMPARE(b.combo->champ()->text(), affiche);
        // Nothing matches "xyz", so creation is the likely action here; leaving the field must
        // still neither create nor select.
        b.taper(QStringLiteral("xyz"));
        QVERIFY(b.combo->estOuverte());
        QTest::mouseClick(b.ailleurs, Qt::LeftButton);
        QVERIFY(!b.combo->estOuverte());
        QVERIFY(!b.combo->liste()->isVisible());
        QCOMPARE(b.combo->champ()->text(), affiche);
        QCOMPARE(b.combo->value(), valeur);
        QVERIFY(b.choisis.isEmpty());
        QVERIFY(b.crees.isEmpty());
    }

    void appuiSurUneLigneGardeLeFocus()
    {
        Banc b(clients(), QStringLiteral("1"));
        b.taper(QStringLiteral("a"));
        QFrame *diakite = b.lignes().at(1);
        // Press and release are sent separately to look at the state in between. The field must
        // keep the focus and the list must stay open, otherwise the release would have no row to
        // land on.
        QTest::mousePress(diakite, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), b.combo->champ());
        QVERIFY(b.combo->estOuverte());
        QTest::mouseRelease(diakite, Qt::LeftButton);
        QCOMPARE(b.choisis, QStringList{"2"});
        QCOMPARE(b.combo->champ()->text(), QStringLiteral("Diakité"));
        QVERIFY(!b.combo->estOuverte());
    }

    void clicSurCreation()
    {
        Banc b(clients());
        b.taper(QStringLiteral("  Bah  "));
        QTest::mouseClick(b.ligneCreation(), Qt::LeftButton);
        QCOMPARE(b.crees, QStringList{"Bah"});
        QVERIFY(!b.combo->estOuverte());
        QCOMPARE(b.combo->champ()->text(), QString());
    }

    void echapFermeEtLaSaisieNeChangeRien()
    {
        Banc b(clients(), QStringLiteral("3"));
        b.taper(QStringLiteral("dia"));
        // Typing filters the list but does not touch the value, which is why Escape can bring
        // Camara back.
        QCOMPARE(b.combo->value(), QStringLiteral("3"));
        QTest::keyClick(b.combo->champ(), Qt::Key_Escape);
        QVERIFY(!b.combo->estOuverte());
        QVERIFY(b.fenetre.isVisible()); // Échap n'a pas fermé le dialogue
        QCOMPARE(b.combo->champ()->text(), QStringLiteral("Camara"));
        // Le choix change par l'appelant seulement, et s'affiche une fois la liste fermée.
        b.combo->setValue(QStringLiteral("9"));
        // No option has the id "9" yet, so the field is empty. The value is kept all the same, and
        // the name appears as soon as setOptions supplies a matching entry.
        QCOMPARE(b.combo->champ()->text(), QString());
        b.combo->setOptions({{"9", "Sylla", {}}});
        QCOMPARE(b.combo->champ()->text(), QStringLiteral("Sylla"));
    }

    // Options données plus tard : « Chargement… », ni création ni choix par Entrée, le nom
    // du choix reste ; la demande part une fois, à l'ouverture ; les options arrivées
    // filtrent ce qui a été tapé entre-temps.
    void optionsAttendues()
    {
        Banc b(clients(), QStringLiteral("3"));
        // The request is triggered by the list opening on focus, so an inactive window would make
        // the counts below meaningless.
        QVERIFY(b.actif);
        QCOMPARE(b.combo->champ()->text(), QStringLiteral("Camara"));
        int demandes = 0;
        b.combo->attendreOptions([&] { ++demandes; });
        QCOMPARE(b.combo->champ()->text(), QStringLiteral("Camara"));
        QCOMPARE(demandes, 0);
        b.taper(QStringLiteral("Dia"));
        QCOMPARE(demandes, 1);
        auto *attente = b.combo->liste()->findChild<QLabel *>(QStringLiteral("comboChargement"));
        QVERIFY(attente && attente->isVisible());
        QVERIFY(b.lignes().isEmpty()); // ni options ni « ➕ Créer »
        QTest::keyClick(b.combo->champ(), Qt::Key_Return);
        QVERIFY(b.choisis.isEmpty() && b.crees.isEmpty());
        // The list is still open and waiting, so more typing must not send a second request. This
        // text is also the one the arriving options are filtered with, leaving Diakité first.
        b.taper(QStringLiteral("Diak"));
        QCOMPARE(demandes, 1);
        b.combo->setOptions(clients());
        QVERIFY(!b.combo->enAttente());
        // value(0) gives an empty string when there are no rows, so a failure is reported by the
        // comparison rather than by an out-of-range access.
        QCOMPARE(b.textes().value(0), QStringLiteral("Diakité"));
        QVERIFY(b.ligneCreation()); // la création revient avec les options
        QTest::keyClick(b.combo->champ(), Qt::Key_Return);
        QCOMPARE(b.choisis, QStringList{QStringLiteral("2")});
    }

    void texteBrut()
    {
        Banc b({{"1", "<b>Gras</b>", "<i>x</i>"}});
        // The fragment matches the name without equalling it, so both an option row and the
        // creation row are present to check. A QLabel left on its automatic format could render
        // these tags as markup.
        b.taper(QStringLiteral("<b"));
        const QList<QLabel *> etiquettes = b.lignes().first()->findChildren<QLabel *>();
        QCOMPARE(etiquettes.first()->text(), QStringLiteral("<b>Gras</b>"));
        for (QLabel *l : etiquettes)
            QCOMPARE(l->textFormat(), Qt::PlainText);
        QCOMPARE(b.ligneCreation()->findChild<QLabel *>()->textFormat(), Qt::PlainText);
    }

    void appelantQuiDetruitLaListe()
    {
        // onSelect peut fermer la page : rien ne doit toucher la liste détruite ensuite.
        auto *b = new Banc(clients());
        QStringList recus;
        // This replaces the bench's own callback, so setValue is not called on the deleted combo.
        // The id is recorded before the delete, because onSelect and its captures belong to the
        // object being destroyed.
        b->combo->onSelect = [b, &recus](const QString &id) {
            recus << id;
            delete b->combo;
        };
        b->taper(QStringLiteral("cam"));
        // These guarded pointers must be taken before the click: they become null when their
        // object dies, whereas b->combo would be left dangling.
        QPointer<ComboCreation> combo(b->combo);
        QPointer<QFrame> liste(b->combo->liste());
        QVERIFY(liste && liste->isVisible());
        QTest::mouseClick(b->lignes().first(), Qt::LeftButton);
        QCOMPARE(recus, QStringList{"3"}); // un seul choix, celui de Camara
        QVERIFY(!combo);
        QVERIFY(!liste || !liste->isVisible()); // cachée aussitôt, détruite au tour suivant
        QTRY_VERIFY(!liste); // partie avec le champ, sans qu'une suite ne l'ait retouchée
        QVERIFY(b->crees.isEmpty());
        QVERIFY(b->fenetre.isVisible()); // le dialogue autour n'a rien reçu
        // The combo removed itself from the dialog's children when it was deleted, so destroying
        // the dialog here does not delete it twice.
        delete b;
    }
};

// These tests use real widgets, so they need the QApplication this macro creates. The moc file is
// included after it because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestComboCreation)
#include "test_combo_creation.moc"
