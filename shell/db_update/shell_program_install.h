#pragma once

// Installing a downloaded program package (shell_package_update.h) at the
// next start, before the program itself starts.
//
// The package is a zip of files relative to the program folder. The start
// checks the signed information file kept beside it once more, unpacks the
// package into a working folder (no item may leave it), moves the files it
// replaces aside into "UPDATE/install/old/", puts the new ones in their
// place and starts the new program as a child process. Only that start
// reaching its main window removes the old copies; a start that fails, a
// package that does not unpack or a file that cannot be replaced puts the
// old files back, so a broken package always leaves a working program.
//
// The running program's files are replaced by rename: the process keeps the
// files it has open, so the program that installs stays alive to watch the
// new one's first start and can restore its own files afterwards.

#include <QString>
#include <QStringList>

#include <functional>

// The new program's first start: the program file (already in place) with
// the arguments of this start; answers its exit code, or -1 when it did not
// start or crashed.
using TProgramTrialStart = std::function<int(const QString &programFile)>;

enum class TProgramInstallOutcome
{
    None,      // nothing waits (or only a package not newer than the program)
    Refused,   // the signature, the digest, the unpacking or a path failed: nothing changed
    Restored,  // the files were replaced but the new start failed: the old ones are back
    Abandoned, // the new start ended before its main window without an error (the log-in was given up): the
               // old files are back and the package waits for the next start
    Confirmed, // the new program reached its main window and ran
    Restarted  // an installation a previous start left unfinished was undone and the old program ran in a start
               // of its own (this process may be the new program, whose files are gone)
};

struct TProgramInstallResult
{
    TProgramInstallOutcome outcome = TProgramInstallOutcome::None;
    int exitCode = 0; // the started program's, when this start ends with it

    // The program ran in a start of its own: this one ends with exitCode.
    bool EndsThisStart() const
    {
        return outcome == TProgramInstallOutcome::Confirmed || outcome == TProgramInstallOutcome::Abandoned ||
               outcome == TProgramInstallOutcome::Restarted;
    }
};

// At start: undoes an installation a previous start left unfinished (its
// process ended while the new program was on trial) and starts the old
// program again through trialStart, or installs the package waiting in
// PendingProgramFolder() and runs its first start. Unless EndsThisStart(),
// this start carries on with the program it is.
TProgramInstallResult InstallPendingProgram(const QString &programFile, const TProgramTrialStart &trialStart);

// The child process of the program file with this start's arguments and the
// trial mark in its environment, sharing the terminal; waits for its end.
int RunProgramTrialStart(const QString &programFile);

// True in the start that InstallPendingProgram runs on trial; the mark is
// taken out of the environment so that programs this one starts do not
// inherit it.
bool TakeProgramTrialStart();

// The new program reached its main window: the old copies, the working
// folder and the package go.
void ConfirmProgramInstall();

// The working folder of an installation (with a trailing "/").
QString ProgramInstallFolder();
