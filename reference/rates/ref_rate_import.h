#pragma once

// Import of exchange rates from a bank's fixed-layout rate text, in two
// layouts: by currency code ("Октябрьская БПСБ") and by currency name
// ("Октябрьская БПСБМ"). One routine serves the import dialog and the
// headless import the rate-loader browser drives; each front end keeps its
// own pending answer, message and answer memory. Questions go through the
// installed dialogs (AskUser) and the installed chooser, never a window of
// the routine's own.

#include "fw_types.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TDMSession;

// One remembered answer: the currency code or name as the file writes it,
// and the identifier chosen for it as text ("0": skip it).
struct TZap
{
    QString Text;
    QString ID;
};

// The buttons of the question dialog, and "no answer yet".
enum TKursImportAnswer
{
    kaNone = -1,
    kaSkip = 0,
    kaSkipAll = 1,
    kaPick = 2,
    kaCreate = 3,
    kaCancel = 4
};

// What one front end keeps for one file.
struct TKursImportState
{
    int Answer = kaNone;
    QString Message;
    QList<TZap> Memory;

    void Reset();
    const TZap *Find(const QString &text) const;
    void Remember(const QString &text, const QString &id);
};

// The question dialog: shows state.Message and gives back the button
// pressed (kaSkip .. kaCancel). The forms install the dialog; tests their
// own. Without one every question is answered kaCancel.
using TKursImportChooser = std::function<int(TKursImportState &state)>;
void SetKursImportChooser(TKursImportChooser chooser);
int AskKursImportChoice(TKursImportState &state);

// The two layouts, as the layout choice numbers them.
enum TKursLayout
{
    klByCode = 0,
    klByName = 1
};

// A line of the OEM (IBM 866) code page as text, each tab two blanks.
QString KursLineFromOem(const QByteArray &line);
// The lines of an OEM text.
QStringList KursLinesFromOem(const QByteArray &bytes);
// The lines of a text, each tab two blanks.
QStringList KursLinesFromText(const QString &text);
// The date of the layout's date line; false when it cannot be read.
bool ReadKursDate(const QStringList &lines, int layout, TDateTime &date);
// A rate text: "," and "." as the decimal separator, blanks removed.
double KursRateValue(const QString &text, bool *ok = nullptr);

// The caption and text of the date-line failure.
QString BadKursDateText();

struct TKursImportOptions
{
    TDMSession *Session = nullptr;
    // The type code the existence test uses.
    int CheckKod = 1;
    // The type code the stored rates get, read when each rate is written.
    std::function<int()> RateKod;
    // Whether the question dialog is offered for missing currencies.
    bool OfferNew = false;
    TDateTime Date;
    // The headless by-code import stops at a line shorter than 7
    // characters; the others at the first blank line.
    bool Headless = false;
};

// Imports the rate lines of the layout; true on success, false when the
// user cancelled (the session's transaction is then rolled back, also the
// rates updated and the currencies created earlier in the run).
bool ImportKursLines(const QStringList &lines, int layout, TKursImportState &state, const TKursImportOptions &options);

// --- the headless import the rate-loader browser drives ---

// Loads the lines of a loader's text, clears the answer memory and the
// message, and checks the date line of the layout (0 or 1): on failure
// "Плохой формат даты в файле" is shown, the lines are cleared and the
// result is false.
bool ParseLoaderOutput(const QString &text, int layout);
// The by-code and by-name imports over the loaded lines.
bool ImportLoaderRatesByCode(TDMSession *session, int checkKod, int rateKod, int createNew, TDateTime date);
bool ImportLoaderRatesByName(TDMSession *session, int checkKod, int rateKod, int createNew, TDateTime date);
// The loaded lines (for the browser's log and the tests).
QStringList LoaderLines();
