#pragma once

#include <QPointer>
#include <QString>

class QSystemTrayIcon;

namespace cerulia {

// Avis du bureau par la zone de notification du système, quand elle existe. L'icône naît au
// premier avis et appartient à l'application.
class NotificationBureau
{
public:
    void notifier(const QString &texte);

private:
    QPointer<QSystemTrayIcon> m_icone;
};

} // namespace cerulia
