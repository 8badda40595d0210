#pragma once

// The check of code delivered from elsewhere (database update scripts, the
// update packages of scheduled jobs): a detached signature of the update
// publisher, verified against the installation's public key.

#include <QByteArray>
#include <QString>

// The public key of the update publisher (PEM) beside "upgrade.ini".
QString UpdatePublicKeyFile();
// Checks a detached signature (SHA-256, as "openssl dgst -sha256 -sign"
// writes it) of data with a PEM public key. Empty when it matches, else the
// reason in the user's words.
QString CheckUpdateSignature(const QByteArray &data, const QByteArray &signature, const QByteArray &publicKeyPem);
