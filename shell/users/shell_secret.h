#pragma once

// Secrets the database keeps for the program to use later in plain form (a
// user's password at the web service): encrypted with the installation's key
// (AES-256-GCM), which lives in a file beside the program and is made on
// first use. Every workstation of an installation shares that file.

#include <QString>

// "{AES}" and the encrypted value in base 64; the empty text stays empty.
QString ProtectSharedSecret(const QString &plain);
// The plain value; a value stored before protection (no "{AES}" mark) is
// returned as it is. Empty when the key is missing or the value was not
// made with it.
QString UnprotectSharedSecret(const QString &stored);
// The key file: "secret.key" in the program folder.
QString InstallationKeyFile();
