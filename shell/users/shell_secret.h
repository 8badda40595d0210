#pragma once

// Secrets the database keeps for the program to use later in plain form (a
// user's password at the web service): encrypted with the installation's key
// (AES-256-GCM), which lives in a file beside the program and is made on
// first use. Every workstation of an installation shares that file.

#include "../public/shell_session.h"

#include <QString>

// The key file: "secret.key" in the program folder.
QString InstallationKeyFile();
