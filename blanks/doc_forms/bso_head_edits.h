#pragma once

// The head editors the blank document dialogs share: a name edit whose
// button (or a double click) picks a book record and whose Delete key
// empties it, a date edit that refuses a text that is no date, and the
// pickers of the department and MOL pairs.

#include "fw_types.h"

#include <QLineEdit>
#include <QList>
#include <QPair>
#include <QVariant>

#include <functional>

class TDMSession;
class TFormClass;
class TpdBSODoc;

// A head edit showing a record's name.
class TBsoNameEdit : public QLineEdit
{
public:
    TBsoNameEdit(const QString &name, QWidget *parent);

    // The button, a double click: the pick (errors reported, not thrown).
    std::function<void()> OnPick;
    // Delete: the text emptied, then this (the identifier set to 0).
    std::function<void()> OnClear;
    // The focus entering the edit.
    std::function<void()> OnEnter;
    void Pick();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
};

// A date typed as "dd.mm.yyyy"; an empty text is no date.
class TBsoDateEdit : public QLineEdit
{
public:
    TBsoDateEdit(const QString &name, QWidget *parent);

    void SetDate(TDateTime date);
    // False for a text that is no date ("Неверная дата" is the caller's).
    bool ReadDate(TDateTime &date) const;
};

// Information colour on or off (a read-only look without the lock).
void SetInfoColour(QWidget *control, bool info);
bool HasInfoColour(const QWidget *control);

// Part index of a picker's answer for a key of several fields: a list's
// element, or the answer itself for the first part of a single value.
QVariant KeyPart(const QVariant &value, int index);

// The typed number of a blank trimmed and filled with "0" at its end up to
// ten characters.
QString PadBsoStartNumber(const QString &typed);

// Picks from the book of that task-tree number; the answer in params' value.
bool PickFromBook(TDMSession *session, int bookNum, const QString &keyField, const QVariant &start, QVariant &answer,
                  const QString &condition = QString(), bool readOnly = false);

// The department and MOL pairs of a document head (either may be absent).
class TBsoPeople
{
public:
    TBsoNameEdit *PdrTgt = nullptr;
    TBsoNameEdit *MolTgt = nullptr;
    TBsoNameEdit *PdrSrc = nullptr;
    TBsoNameEdit *MolSrc = nullptr;
    std::function<TpdBSODoc *()> Doc;
    std::function<bool()> Locked;
    std::function<void()> Changed;
    TDMSession *Session = nullptr;

    // The pickers, the Delete key and emptied departments wired up.
    void Connect();
    // The four names from the document.
    void Fill();
    void PickPdr(bool target);
    void PickMol(bool target);
    // The focus moves on after a pick.
    static void FocusNext(QWidget *edit);

private:
    void ClearPdr(bool target);
};

// The text of a document number: digits give NumReg, an empty text 0;
// anything else shows "Номер должен состоять только из цифр." and keeps it.
bool ApplyNumRegText(TpdBSODoc *doc, const QString &text);

// The user's MOL (with its department) for a new document: target or source.
void TakeUserMol(TDMSession *session, TpdBSODoc *doc, bool target);

// Dialog classes with their captions in the document-dialog registry (once),
// and out of it again.
using TBsoDialogList = QList<QPair<const TFormClass *, QString>>;
void RegisterBsoDialogs(const TBsoDialogList &forms);
void UnregisterBsoDialogs(const TBsoDialogList &forms);
