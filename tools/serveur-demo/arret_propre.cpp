/*
 * Turns SIGTERM and SIGINT into an orderly exit from the Qt event loop. The signal handler only
 * writes one byte to a socket pair, and a QSocketNotifier reads it inside the loop, where Qt calls
 * are allowed. The server then stops listening, and a repeated timer waits until it is idle before
 * quitting the application.
 */
#include "arret_propre.h"

#include "serveur.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>

#include <sys/socket.h>
#include <unistd.h>

namespace cerulia::demo {

namespace {

int tube[2] = {-1, -1};

// Seul geste permis dans un gestionnaire de signal : écrire un octet, lu par la boucle.
void surSignal(int)
{
    const char octet = 1;
    [[maybe_unused]] const ssize_t n = ::write(tube[1], &octet, 1);
}

void attendreRepos(QPointer<ServeurDemo> serveur, QDeadlineTimer limite)
{
    if (!serveur || serveur->auRepos() || limite.hasExpired()) {
        std::fprintf(stderr, "serveur-demo : arrêt.\n");
        QCoreApplication::quit();
        return;
    }
    // limite is passed on unchanged, so repeated 10 ms waits never extend the deadline.
    QTimer::singleShot(10, [serveur, limite] { attendreRepos(serveur, limite); });
}

} // namespace

void arreterProprementSurSignal(ServeurDemo &serveur)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, tube) != 0)
        return;
    auto *notif = new QSocketNotifier(tube[0], QSocketNotifier::Read, &serveur);
    QObject::connect(notif, &QSocketNotifier::activated, &serveur, [notif, s = QPointer<ServeurDemo>(&serveur)] {
        char octet = 0;
        [[maybe_unused]] const ssize_t n = ::read(tube[0], &octet, 1);
        notif->setEnabled(false);
        if (s)
            s->cesserEcoute();
        attendreRepos(s, QDeadlineTimer(5000));
    });
    struct sigaction action {};
    // The handler is installed last because surSignal needs tube[1] to be open.
    action.sa_handler = surSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

} // namespace cerulia::demo
