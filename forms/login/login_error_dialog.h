#pragma once

// The database error dialogs (one per database kind) and the routines that
// show them for a failed statement or a refused log-in.
//
//   InstallDBErrorDialogs();   // the sessions' IDBErrorUI: failed statements of
//                              // InterBase and Oracle sessions open these dialogs
//   IBErrorRoutine(error);     // what the InterBase log-in does with a refusal:
//   OraErrorRoutine(error);    // the dialog, then EAbort

#include "fw_errors.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class EDBError;
class TSDSession;

// The error dialog: a picture, the short text (bold, centred), the server's
// message in a memo shown by "Подробно >>", and OK.
class TFormSqlSDErr : public QDialog
{
    Q_OBJECT

public:
    enum Kind { InterBase, Oracle };

    // The texts follow "Settings.ini" [Main] "Locale".
    explicit TFormSqlSDErr(Kind kind, QWidget *parent = nullptr);

    Kind DialogKind() const { return m_kind; }
    // The short text for the server's native error code: the foreign-key
    // text, the refused log-in text, or "Неизвестная ошибка".
    QString TextForCode(int nativeCode) const;
    // The short text for an engine error: for InterBase its engine codes
    // first (a refused log-in, a file held by another program, a folder or
    // unreadable file, a missing file, a read-only file, no database, no
    // server), then its native code.
    QString TextForError(const EDBError &error) const;
    // Fills the dialog from an engine error.
    void SetError(const EDBError &error);
    void SetError(int nativeCode, const QString &message);

    QLabel *ErrorMessage() const { return m_errorMessage; }
    QPlainTextEdit *ErrText() const { return m_errText; }
    QPushButton *BtnOk() const { return m_btnOk; }
    QPushButton *BtnDetails() const { return m_btnDetails; }

    static constexpr int CollapsedHeight = 116;
    static constexpr int ExpandedHeight = 308;

public slots:
    void btnDetailsClick();

private:
    // The height of the state shown, or more when the short text wraps onto
    // more lines than it holds.
    void FitHeight(int usual);

    Kind m_kind;
    bool m_english;
    QLabel *m_errorMessage;
    QPlainTextEdit *m_errText;
    QPushButton *m_btnOk;
    QPushButton *m_btnDetails;
};

// The dialogs of the two kinds under their own names.
class TFormSqlSDIBErr : public TFormSqlSDErr
{
    Q_OBJECT

public:
    explicit TFormSqlSDIBErr(QWidget *parent = nullptr) : TFormSqlSDErr(InterBase, parent) {}
};

class TFormSqlSDORAErr : public TFormSqlSDErr
{
    Q_OBJECT

public:
    explicit TFormSqlSDORAErr(QWidget *parent = nullptr) : TFormSqlSDErr(Oracle, parent) {}
};

// The error routines of the two kinds. An error that is not an engine error is
// raised again unchanged. An engine error opens the dialog modally, then the
// silent abort follows. In a console run (InterBase) no dialog opens: a plain
// error carries the texts instead.
[[noreturn]] void IBErrorRoutine(const Exception &error);
[[noreturn]] void OraErrorRoutine(const Exception &error);

// In a console run (IsConsoleRun, fw_services.h) the error routines raise
// plain errors instead of opening dialogs.

// Installs the error dialogs as the sessions' IDBErrorUI (and the box that
// ends the program when a session cannot reconnect); Uninstall puts the
// previous one back.
void InstallDBErrorDialogs();
void UninstallDBErrorDialogs();
