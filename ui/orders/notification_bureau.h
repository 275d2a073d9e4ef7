#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QSystemTrayIcon;

namespace cerulia {

// Avis du bureau par la zone de notification du système, quand elle existe. L'icône naît au
// premier avis et appartient à l'application.
class NotificationBureau
{
public:
    // clic : ce que fait un clic sur l'avis (le dernier donné compte).
    void notifier(const QString &texte, std::function<void()> clic = {});

private:
    QPointer<QSystemTrayIcon> m_icone;
    std::shared_ptr<std::function<void()>> m_clic = std::make_shared<std::function<void()>>();
};

} // namespace cerulia
