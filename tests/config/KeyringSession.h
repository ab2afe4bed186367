#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QString>
#include <QVariant>

// What a test run by keyring-session.sh learns of its keyring, and does to it.

// The set-up that keyring-session.sh started the test in ("daemon", "no-daemon", "no-bus"); empty
// when the test was started without it, and the keyring it would reach is the user's.
inline QString Setup() {
    return qEnvironmentVariable("MORVANE_KEYRING_SETUP");
}

// Locks the login keyring through the Secret Service, as the desktop does after a while idle.
inline bool LockKeyring() {
    QDBusMessage lock = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
    lock << QVariant::fromValue(QList<QDBusObjectPath>{
        QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/collection/login"))});
    const QDBusMessage reply = QDBusConnection::sessionBus().call(lock);
    return reply.type() == QDBusMessage::ReplyMessage;
}

// Whether the keyring daemon of the "daemon" set-up holds its name on the bus: it forks before it
// takes it, so a test that starts at once may have to wait for it.
inline bool KeyringDaemonRegistered() {
    QDBusConnectionInterface* names = QDBusConnection::sessionBus().interface();
    return names && names->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value();
}
