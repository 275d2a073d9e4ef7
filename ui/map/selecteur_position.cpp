/*
 * Lets the user pick a place by address search, device position, typed coordinates or the map
 * itself. Each of these routes ends in rapporter(), which only calls onChange; the stored position
 * changes solely in setPosition(), which the owner must call back. Search and device position are
 * asynchronous and share one busy state that disables both buttons until an answer comes. The map
 * lives only while the widget is shown, so m_carte may be null at any time and creerCarte()
 * rebuilds it from the stored position.
 */
#include "ui/map/selecteur_position.h"

#include "core/agent.h"
#include "ui/map/carte_tuiles.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QShowEvent>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace cerulia {

namespace {

const QString messageIntrouvable = QStringLiteral("Adresse introuvable. Placez l’épingle manuellement.");
const QString messageIndisponible = QStringLiteral("Recherche indisponible. Placez l’épingle manuellement.");
const QString messageLocalisation = QStringLiteral("Localisation refusée. Placez l’épingle manuellement.");
// Un géocodeur muet ne doit pas laisser les boutons éteints pour toujours.
constexpr int delaiGeocodeurMs = 15000;

// « lat » et « lon » arrivent en textes décimaux ; un nombre est accepté aussi.
std::optional<double> lireDegres(const QJsonValue &v, double limite)
{
    // For a JSON string, isDouble() is false and the second parse decides through ok. A missing
    // key, null or object leaves ok false and is rejected.
    bool ok = v.isDouble();
    double d = v.toDouble();
    if (v.isString())
        d = v.toString().trimmed().toDouble(&ok);
    // The finite test is needed besides the range test: text such as "nan" parses successfully,
    // and a NaN compared with the limit is never greater. The limits themselves are accepted.
    if (!ok || !std::isfinite(d) || std::fabs(d) > limite)
        return std::nullopt;
    return d;
}

} // namespace

SelecteurPosition::SelecteurPosition(QWidget *parent, ServicesCarte services, std::unique_ptr<SourcePosition> source)
    : QWidget(parent), m_services(std::move(services)), m_source(std::move(source))
{
    setObjectName(QStringLiteral("selecteurPosition"));
    // From here on m_source is non-null, which prendreMaPosition() relies on when it calls it
    // unchecked.
    if (!m_source)
        m_source = sourcePositionSysteme();
    m_reseau = new QNetworkAccessManager(this);

    auto *disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->setSpacing(8);

    // Étroit (inscription), les boutons passent sous le champ : son texte d'aide reste entier.
    auto *ligne = new QBoxLayout(QBoxLayout::LeftToRight);
    // Kept as a member because resizeEvent() flips this layout between one line and two.
    m_ligneRecherche = ligne;
    ligne->setSpacing(8);
    m_recherche = new QLineEdit(this);
    m_recherche->setObjectName(QStringLiteral("rechercheAdresse"));
    m_recherche->setPlaceholderText(QStringLiteral("Rechercher un quartier / une adresse…"));
    // The filter lets eventFilter() see Enter before the field does.
    m_recherche->installEventFilter(this);
    m_chercher = new QPushButton(QStringLiteral("Chercher"), this);
    m_chercher->setObjectName(QStringLiteral("boutonChercher"));
    m_chercher->setProperty("variante", QStringLiteral("secondaire"));
    // Inside a QDialog, push buttons are auto-default unless told otherwise, and Enter in a
    // surrounding form could then trigger this one.
    m_chercher->setAutoDefault(false);
    m_maPosition = new QPushButton(QStringLiteral("📍 Ma position"), this);
    m_maPosition->setObjectName(QStringLiteral("boutonMaPosition"));
    m_maPosition->setAutoDefault(false);
    ligne->addWidget(m_recherche, 1);
    auto *boutons = new QHBoxLayout;
    boutons->setSpacing(8);
    boutons->addWidget(m_chercher);
    boutons->addWidget(m_maPosition);
    boutons->addStretch(0);
    ligne->addLayout(boutons);
    disposition->addLayout(ligne);

    m_cadreCarte = new QFrame(this);
    m_cadreCarte->setObjectName(QStringLiteral("cadreCarte"));
    // The height is fixed on the frame, not on the map, so the form does not jump when the map is
    // destroyed or rebuilt.
    m_cadreCarte->setFixedHeight(m_hauteur);
    // This layout stays empty until creerCarte() reaches it through m_cadreCarte->layout();
    // without it the map would not fill the frame.
    auto *dansCadre = new QVBoxLayout(m_cadreCarte);
    dansCadre->setContentsMargins(0, 0, 0, 0);
    disposition->addWidget(m_cadreCarte);

    auto *aide = new QLabel(
        QStringLiteral("Cliquez sur la carte ou déplacez l’épingle pour ajuster précisément l’emplacement."), this);
    aide->setObjectName(QStringLiteral("aideCarte"));
    aide->setProperty("role", QStringLiteral("discret"));
    aide->setWordWrap(true);
    disposition->addWidget(aide);

    // Sans carte (hors ligne, aucune tuile), la position se tape aussi.
    auto *coordonnees = new QHBoxLayout;
    coordonnees->setSpacing(8);
    auto *libelle = new QLabel(QStringLiteral("Coordonnées :"), this);
    libelle->setObjectName(QStringLiteral("libelleCoordonnees"));
    libelle->setProperty("role", QStringLiteral("discret"));
    m_latitudeSaisie = new QLineEdit(this);
    m_latitudeSaisie->setObjectName(QStringLiteral("champLatitude"));
    m_latitudeSaisie->setPlaceholderText(QStringLiteral("Latitude (9.6412)"));
    m_latitudeSaisie->setAccessibleName(QStringLiteral("Latitude"));
    m_longitudeSaisie = new QLineEdit(this);
    m_longitudeSaisie->setObjectName(QStringLiteral("champLongitude"));
    m_longitudeSaisie->setPlaceholderText(QStringLiteral("Longitude (-13.5784)"));
    m_longitudeSaisie->setAccessibleName(QStringLiteral("Longitude"));
    m_placer = new QPushButton(QStringLiteral("Placer"), this);
    m_placer->setObjectName(QStringLiteral("boutonPlacerCoordonnees"));
    m_placer->setProperty("variante", QStringLiteral("secondaire"));
    m_placer->setAutoDefault(false);
    for (QLineEdit *champ : {m_latitudeSaisie, m_longitudeSaisie})
        champ->installEventFilter(this);
    libelle->setBuddy(m_latitudeSaisie);
    coordonnees->addWidget(libelle);
    coordonnees->addWidget(m_latitudeSaisie, 1);
    coordonnees->addWidget(m_longitudeSaisie, 1);
    coordonnees->addWidget(m_placer);
    disposition->addLayout(coordonnees);
    connect(m_placer, &QPushButton::clicked, this, &SelecteurPosition::placerCoordonnees);

    m_position = new QLabel(this);
    m_position->setObjectName(QStringLiteral("positionTexte"));
    m_position->setTextFormat(Qt::PlainText);
    m_position->hide();
    disposition->addWidget(m_position);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("messageCarte"));
    m_message->setProperty("role", QStringLiteral("avertissement"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->hide();
    disposition->addWidget(m_message);

    connect(m_chercher, &QPushButton::clicked, this, &SelecteurPosition::chercher);
    connect(m_maPosition, &QPushButton::clicked, this, &SelecteurPosition::prendreMaPosition);
}

SelecteurPosition::~SelecteurPosition() = default;

// isHidden() is used rather than isVisible() because a label whose window is not shown yet is
// invisible without being hidden; its message is still reported here.
QString SelecteurPosition::message() const { return m_message->isHidden() ? QString() : m_message->text(); }

void SelecteurPosition::setHauteur(int pixels)
{
    // Heights below 64 are raised to it, so 10 or a negative number gives 64. m_cadreCarte carries
    // the result, whether or not a map exists.
    m_hauteur = std::max(64, pixels);
    m_cadreCarte->setFixedHeight(m_hauteur);
}

void SelecteurPosition::setPosition(std::optional<double> latitude, std::optional<double> longitude)
{
    // Compared before the members are overwritten. An owner that passes the same position again
    // does not recentre the map, so the user's panning and zoom survive.
    const bool change = latitude != m_latitude || longitude != m_longitude;
    m_latitude = latitude;
    m_longitude = longitude;
    afficherPosition();
    // Without a map nothing is lost: creerCarte() reads the stored values at the next show.
    // Clearing the position leaves an existing pin where it is.
    if (change && m_latitude && m_longitude && m_carte) {
        const QGeoCoordinate ici(*m_latitude, *m_longitude);
        m_carte->placerEpingle(ici);
        m_carte->centrerSur(ici, zoomAvecPosition);
    }
}

void SelecteurPosition::afficherPosition()
{
    // With either half missing there is no position to show. The label goes, but the coordinate
    // fields keep their text, which may be half typed.
    if (!m_latitude || !m_longitude) {
        m_position->hide();
        return;
    }
    // The fields are rewritten in a fixed form, so a typed "9,6412" comes back as "9.641200" once
    // the owner has accepted it.
    m_latitudeSaisie->setText(QString::number(*m_latitude + 0.0, 'f', 6));
    m_longitudeSaisie->setText(QString::number(*m_longitude + 0.0, 'f', 6));
    // + 0.0 : « -0.000000 » n'a pas de sens pour un lieu.
    m_position->setText(QStringLiteral("Position : %1, %2")
                            .arg(QString::number(*m_latitude + 0.0, 'f', 6), QString::number(*m_longitude + 0.0, 'f', 6)));
    m_position->show();
}

void SelecteurPosition::showEvent(QShowEvent *evenement)
{
    // The map is created at the first show, not in the constructor, and again after each hide that
    // removed it. Restoring a minimised window finds it still there.
    QWidget::showEvent(evenement);
    if (!m_carte)
        creerCarte();
}

void SelecteurPosition::hideEvent(QHideEvent *evenement)
{
    // Le sélecteur qui s'en va emporte sa carte ; elle renaîtra au prochain affichage.
    // Une fenêtre réduite (événement venu du système) garde la sienne.
    if (!evenement->spontaneous() && m_carte) {
        // Deletion is deferred because the hide may have been caused by onChange, inside one of
        // the map's own signals. Hiding it first frees its place in the layout, and clearing
        // m_carte now lets a show that comes before the deletion build a new map.
        m_carte->hide();
        m_carte->deleteLater();
        m_carte = nullptr;
    }
    QWidget::hideEvent(evenement);
}

void SelecteurPosition::creerCarte()
{
    m_carte = new CarteTuiles(m_services.modeleTuiles, m_cadreCarte);
    const bool aPosition = m_latitude && m_longitude;
    const QGeoCoordinate centre = aPosition ? QGeoCoordinate(*m_latitude, *m_longitude)
                                            : QGeoCoordinate(latitudeDefaut, longitudeDefaut);
    // Without a stored position the pin sits at the default centre. This is display only:
    // latitude() and longitude() stay empty until setPosition() is called.
    m_carte->placerEpingle(centre);
    m_carte->centrerSur(centre, m_latitude ? zoomAvecPosition : zoomSansPosition);
    // Connected after the pin is placed, so the initial placement cannot be reported as a choice
    // of the user.
    connect(m_carte, &CarteTuiles::positionChoisie, this, &SelecteurPosition::rapporter);
    m_cadreCarte->layout()->addWidget(m_carte);
    m_carte->show();
}

void SelecteurPosition::rapporter(double latitude, double longitude)
{
    // The handler may do anything, including destroying this widget. Callers must either touch no
    // member after this call or check a QPointer first.
    if (onChange)
        onChange(latitude, longitude);
}

void SelecteurPosition::definirOccupe(bool occupe)
{
    m_occupe = occupe;
    // Each path that sets the busy state has to clear it, failures included, or both buttons stay
    // disabled.
    m_chercher->setEnabled(!occupe);
    m_maPosition->setEnabled(!occupe);
}

void SelecteurPosition::definirMessage(const QString &message)
{
    m_message->setText(message);
    // An empty text hides the label, so definirMessage({}) is how an earlier warning is removed.
    m_message->setVisible(!message.isEmpty());
}

void SelecteurPosition::chercher()
{
    const QString texte = m_recherche->text();
    // Only the count ignores outer spaces: " ab " has two characters and is dropped silently, with
    // no request and no message. Longer text is sent untrimmed.
    if (texte.trimmed().size() < 3)
        return;
    definirOccupe(true);
    definirMessage({});

    // Encodage d'encodeURIComponent : le texte tel que saisi, suivi du pays.
    const QByteArray q = QUrl::toPercentEncoding(texte + QStringLiteral(", Guinée"), "!*'()");
    QString base = m_services.geocodeur;
    // Trailing slashes are removed so that appending "/search" does not produce a double slash.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QNetworkRequest requete(QUrl::fromEncoded(base.toUtf8() + "/search?format=json&limit=1&q=" + q));
    // Nominatim refuse les clients sans User-Agent identifiable ; rien d'autre n'est ajouté.
    requete.setHeader(QNetworkRequest::UserAgentHeader, userAgentCerulia());
    // When the delay expires the request is aborted, which still emits finished with an error; the
    // handler below then frees the buttons.
    requete.setTransferTimeout(delaiGeocodeurMs);
    QNetworkReply *reponse = m_reseau->get(requete);
    // With this as the context object, the handler does not run once the widget is destroyed.
    connect(reponse, &QNetworkReply::finished, this, [this, reponse] {
        // The reply is emitting the signal being handled, so it must not be deleted on the spot.
        // Its data stays readable until control returns to the event loop.
        reponse->deleteLater();
        const int statut = reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        QJsonParseError erreur{};
        const QJsonDocument doc = QJsonDocument::fromJson(reponse->readAll(), &erreur);
        // The status reads as 0 when no HTTP response came, which also falls outside 200 to 299. A
        // JSON object instead of an array counts as a failed service, not as an unknown address.
        if (reponse->error() != QNetworkReply::NoError || statut < 200 || statut > 299
            || erreur.error != QJsonParseError::NoError || !doc.isArray()) {
            definirMessage(messageIndisponible);
            definirOccupe(false);
            return;
        }
        const QJsonArray lieux = doc.array();
        // An empty array is a valid answer: the service worked and knows no such place, hence the
        // different message.
        if (lieux.isEmpty()) {
            definirMessage(messageIntrouvable);
            definirOccupe(false);
            return;
        }
        const QJsonObject lieu = lieux.first().toObject();
        const std::optional<double> latitude = lireDegres(lieu.value(QStringLiteral("lat")), 90.0);
        const std::optional<double> longitude = lireDegres(lieu.value(QStringLiteral("lon")), 180.0);
        // A result with only one usable coordinate, such as a "lat" without "lon", is refused
        // whole, so no partial position is reported.
        if (!latitude || !longitude) {
            definirMessage(messageIndisponible);
            definirOccupe(false);
            return;
        }
        // onChange may close the page and destroy this widget, so the busy state is cleared only
        // if it is still alive.
        QPointer<SelecteurPosition> garde(this);
        rapporter(*latitude, *longitude);
        if (garde)
            definirOccupe(false);
    });
}

void SelecteurPosition::prendreMaPosition()
{
    definirOccupe(true);
    definirMessage({});
    QPointer<SelecteurPosition> garde(this);
    // The answer can come long after the click, so the callback holds a QPointer instead of this.
    // It is tested on entry and again after rapporter(), whose handler may destroy the widget.
    m_source->demander([garde](std::optional<QGeoCoordinate> position) {
        if (!garde)
            return;
        // No answer and an invalid coordinate are treated alike: a message, and nothing reported,
        // so the current position stays.
        if (position && position->isValid()) {
            garde->rapporter(position->latitude(), position->longitude());
            if (!garde)
                return;
        } else {
            garde->definirMessage(messageLocalisation);
        }
        garde->definirOccupe(false);
    });
}

std::optional<SelecteurPosition::Coordonnees> SelecteurPosition::lireCoordonnees(const QString &latitude,
                                                                                 const QString &longitude,
                                                                                 QString *erreur)
{
    const auto lire = [](QString texte) -> std::optional<double> {
        texte = texte.trimmed();
        // "9,6412" reads as 9.6412, and "−13,5784" as -13.5784 after the next line. A thousands
        // separator is not understood: "1,234.5" becomes "1.234.5" and is rejected.
        texte.replace(QLatin1Char(','), QLatin1Char('.'));
        texte.replace(QChar(0x2212), QLatin1Char('-')); // signe moins typographique
        bool ok = false;
        const double d = texte.toDouble(&ok);
        // "nan" would otherwise get through the range check below, since its comparisons are all
        // false.
        return ok && std::isfinite(d) ? std::optional(d) : std::nullopt;
    };
    const std::optional<double> lat = lire(latitude);
    const std::optional<double> lon = lire(longitude);
    if (!lat || !lon) {
        if (erreur)
            *erreur = QStringLiteral("Coordonnées illisibles : tapez deux nombres en degrés, par exemple 9.6412 et "
                                     "-13.5784.");
        return std::nullopt;
    }
    // The bounds are inclusive: 90 and -180 are accepted, 90.1 is not. This check comes second so
    // that unreadable text gets its own message.
    if (std::fabs(*lat) > 90 || std::fabs(*lon) > 180) {
        if (erreur)
            *erreur = QStringLiteral("Coordonnées hors limites : la latitude va de -90 à 90, la longitude de -180 à "
                                     "180.");
        return std::nullopt;
    }
    return Coordonnees{*lat, *lon};
}

void SelecteurPosition::placerCoordonnees()
{
    QString erreur;
    const auto lues = lireCoordonnees(m_latitudeSaisie->text(), m_longitudeSaisie->text(), &erreur);
    // lireCoordonnees() fills erreur on both of its failure paths, so there is a text to show
    // here.
    if (!lues) {
        definirMessage(erreur); // la saisie reste, à corriger
        return;
    }
    // The old warning is cleared before reporting, because the handler may destroy the widget;
    // nothing is touched after rapporter().
    definirMessage({});
    rapporter(lues->latitude, lues->longitude);
}

void SelecteurPosition::resizeEvent(QResizeEvent *evenement)
{
    QWidget::resizeEvent(evenement);
    // The width needed on one line: the whole placeholder, an allowance for the field, both
    // buttons and two gaps of 8. With a placeholder of 250 and buttons of 80 and 110, that is 250
    // + 24 + 80 + 110 + 16 = 480, so at 479 the buttons go below.
    const int voulu = m_recherche->fontMetrics().horizontalAdvance(m_recherche->placeholderText()) + 24
                      + m_chercher->sizeHint().width() + m_maPosition->sizeHint().width() + 16;
    m_ligneRecherche->setDirection(width() >= voulu ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

bool SelecteurPosition::eventFilter(QObject *objet, QEvent *evenement)
{
    // Qt names the main key Return and the keypad key Enter, so both are tested. Returning true
    // stops the event before the field sees it, which means these fields do not emit
    // returnPressed.
    if ((objet == m_latitudeSaisie || objet == m_longitudeSaisie) && evenement->type() == QEvent::KeyPress) {
        const int touche = static_cast<QKeyEvent *>(evenement)->key();
        if (touche == Qt::Key_Return || touche == Qt::Key_Enter) {
            // Entrée place l'épingle, sans valider le formulaire autour.
            placerCoordonnees();
            return true;
        }
    }
    if (objet == m_recherche && evenement->type() == QEvent::KeyPress) {
        const int touche = static_cast<QKeyEvent *>(evenement)->key();
        if (touche == Qt::Key_Return || touche == Qt::Key_Enter) {
            // Entrée cherche, et rien d'autre : aucun formulaire autour n'est validé.
            chercher();
            return true;
        }
    }
    return QWidget::eventFilter(objet, evenement);
}

} // namespace cerulia
