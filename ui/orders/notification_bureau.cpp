#include "ui/orders/notification_bureau.h"

#include <QApplication>
#include <QIcon>
#include <QSystemTrayIcon>

namespace cerulia {

void NotificationBureau::notifier(const QString &texte)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    if (!m_icone) {
        m_icone = new QSystemTrayIcon(QIcon(QStringLiteral(":/icons/cerulia.svg")), qApp);
        m_icone->setToolTip(QStringLiteral("Cerulia"));
        m_icone->show();
    }
    m_icone->showMessage(QStringLiteral("Cerulia"), texte, QSystemTrayIcon::Information, 10000);
}

} // namespace cerulia
