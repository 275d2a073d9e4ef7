/*
 * Opens a file picker limited to PNG, JPEG, WebP and GIF, and turns a chosen file into an upload
 * record. The picker functions return at once; the path arrives later through the callback.
 * lireImageAEnvoyer works synchronously on such a path and reports failure by an empty optional
 * plus a message, leaving that message untouched on success.
 */
#include "ui/widgets/choix_fichier_image.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>

namespace cerulia {

void choisirImageSysteme(QWidget *parent, std::function<void(const QString &chemin)> suite)
{
    ouvrirChoixImage(parent, QStringLiteral("Choisir une photo"), std::move(suite));
}

void ouvrirChoixImage(QWidget *parent, const QString &titre, std::function<void(const QString &chemin)> suite)
{
    auto *dialogue = new QFileDialog(parent, titre);
    dialogue->setObjectName(QStringLiteral("choixImage"));
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->setFileMode(QFileDialog::ExistingFile);
    dialogue->setAcceptMode(QFileDialog::AcceptOpen);
    dialogue->setMimeTypeFilters({QStringLiteral("image/png"), QStringLiteral("image/jpeg"),
                                  QStringLiteral("image/webp"), QStringLiteral("image/gif")});
    dialogue->setNameFilters({QStringLiteral("Images (*.png *.jpg *.jpeg *.webp *.gif)")});
    // The dialog is also the context object, so the connection ends with it; a cancelled dialog
    // emits no fileSelected and frees the callback without calling it.
    QObject::connect(dialogue, &QFileDialog::fileSelected, dialogue,
                     [suite = std::move(suite)](const QString &chemin) {
                         if (!chemin.isEmpty() && suite)
                             suite(chemin);
                     });
    dialogue->open();
}

std::optional<FichierEnvoye> lireImageAEnvoyer(const QString &chemin, QString &erreur)
{
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly)) {
        erreur = QStringLiteral("Impossible de lire ce fichier.");
        return std::nullopt;
    }
    // Checked before readAll, so an oversized file is not loaded: 10485760 bytes pass, one more is
    // refused.
    if (f.size() > tailleMaxImage) {
        erreur = QStringLiteral("La photo est trop lourde (10 Mo au plus).");
        return std::nullopt;
    }
    const QByteArray donnees = f.readAll();
    QBuffer tampon;
    tampon.setData(donnees);
    tampon.open(QIODevice::ReadOnly);
    // Built on a buffer, the reader has no file name to go by: a JPEG renamed photo.png is still
    // sent as image/jpeg.
    QImageReader lecteur(&tampon);
    const QByteArray format = lecteur.format().toLower();
    static const QHash<QByteArray, QString> types{{"png", QStringLiteral("image/png")},
                                                  {"jpeg", QStringLiteral("image/jpeg")},
                                                  {"jpg", QStringLiteral("image/jpeg")},
                                                  {"webp", QStringLiteral("image/webp")},
                                                  {"gif", QStringLiteral("image/gif")}};
    if (!types.contains(format) || lecteur.size().isEmpty()) {
        erreur = QStringLiteral("Ce fichier n’est pas une image (PNG, JPEG, WebP ou GIF).");
        return std::nullopt;
    }
    return FichierEnvoye{QFileInfo(chemin).fileName(), types.value(format), donnees};
}

} // namespace cerulia
