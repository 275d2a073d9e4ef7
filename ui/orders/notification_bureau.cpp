/*
 * Shows tray messages through one lazily created icon whose click runs the callback given with the
 * latest shown message.
 */
#include "ui/orders/notification_bureau.h"

#include <QApplication>
#include <QIcon>
#include <QSystemTrayIcon>

namespace cerulia {

void NotificationBureau::notifier(const QString &texte, std::function<void()> clic)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    *m_clic = std::move(clic);
    if (!m_icone) {
        m_icone = new QSystemTrayIcon(QIcon(QStringLiteral(":/icons/cerulia.svg")), qApp);
        m_icone->setToolTip(QStringLiteral("Cerulia"));
        // Connected once: the shared pointer lets later callbacks replace this one and outlives
        // the NotificationBureau if the icon does.
        QObject::connect(m_icone, &QSystemTrayIcon::messageClicked, m_icone, [clic = m_clic] {
            if (*clic)
                (*clic)();
        });
        m_icone->show();
    }
    m_icone->showMessage(QStringLiteral("Cerulia"), texte, QSystemTrayIcon::Information, 10000);
}

} // namespace cerulia
