#pragma once

// The program's and the shared report files' updates ("Проверить
// обновления" > "Программы" and "Отчетов") from an update server of the same
// kind as the database's: an information file ("#version", "#url" of the
// package, "#sha256" of its bytes) signed by the update publisher, checked
// like the database update's before anything is installed.

#include <QString>

class TDMSession;

enum class TPackageUpdateOutcome
{
    NotRun,   // no address ("http://"), no answer, no "#version"
    UpToDate, // the server's version is not above ours
    Declined,
    Refused, // the signature, the key, the digest or the download failed: nothing installed
    Installed
};

// Where a downloaded program package waits for the next start: the running
// program is never overwritten.
QString PendingProgramFolder();
// The signed information file the package came with and its signature, kept
// beside it: the start that installs the package checks them again, since
// anyone who can write the folder could have put a package there.
QString PendingProgramInfoFile();
QString PendingProgramSignatureFile();

// "Программы": the server's version against the program's; a newer package
// is downloaded, checked and placed in PendingProgramFolder() (a zip of the
// program folder's files, installed by the next start, see
// shell_program_install.h).
TPackageUpdateOutcome CheckProgramUpdate(const QString &infoAddress);

// "Отчетов": the server's version against the user's constant
// "REPORTS_VERSION"; a newer zip package is downloaded, checked and unpacked
// into the reports folder (no item outside it), then "REPORTS_VERSION" takes
// the information file's "#version" and the session commits.
TPackageUpdateOutcome CheckReportsUpdate(TDMSession *session, const QString &infoAddress, const QString &reportsFolder);
