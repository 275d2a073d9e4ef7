#pragma once

#include <QWidget>

#include <memory>

namespace cerulia {

class DocumentFacture;

// Aperçu d'une facture : le document d'impression lui-même (même peintre, même mise en
// page, à la largeur du papier du format), réduit d'une seule échelle à la largeur offerte.
class ApercuFacture : public QWidget
{
    Q_OBJECT
public:
    explicit ApercuFacture(std::unique_ptr<DocumentFacture> document, QWidget *parent = nullptr);
    ~ApercuFacture() override;

    const DocumentFacture &document() const { return *m_document; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int largeur) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *evenement) override;

private:
    std::unique_ptr<DocumentFacture> m_document;
};

} // namespace cerulia
