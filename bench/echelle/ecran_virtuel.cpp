#include "ecran_virtuel.h"

#include <QProcessEnvironment>

namespace banc {

EcranVirtuel::EcranVirtuel()
{
    // -displayfd : Xvfb choisit un numéro libre et l'écrit sur sa sortie. -noreset : sans lui, le
    // serveur se réinitialise quand son dernier client part, et le programme lancé juste après
    // (le suivant d'une paire) échoue parfois à s'y connecter (« could not connect to display »).
    m_xvfb.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-noreset"),
                                          QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x900x24"),
                                          QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    if (!m_xvfb.waitForStarted(5000))
        return;
    QByteArray sortie;
    while (!sortie.contains('\n') && m_xvfb.waitForReadyRead(10000))
        sortie += m_xvfb.readAllStandardOutput();
    const QByteArray numero = sortie.trimmed();
    if (!numero.isEmpty())
        m_affichage = QStringLiteral(":") + QString::fromLatin1(numero);
}

EcranVirtuel::~EcranVirtuel()
{
    if (m_xvfb.state() != QProcess::NotRunning) {
        m_xvfb.terminate();
        if (!m_xvfb.waitForFinished(5000))
            m_xvfb.kill();
        m_xvfb.waitForFinished(2000);
    }
}

bool EcranVirtuel::fenetreVisible(const QString &titre) const
{
    QProcess x;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_affichage);
    x.setProcessEnvironment(env);
    x.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                                        QStringLiteral("^") + titre + QStringLiteral("$")});
    x.waitForFinished(5000);
    return x.exitCode() == 0 && !x.readAllStandardOutput().trimmed().isEmpty();
}

} // namespace banc
