#pragma once

// The record dialogs of the reference books share this base: a column of
// captioned editors bound to the head of the dialog, drop-down choices of
// other books, and the "ID" / "Link ID" rows that only administrators see.

#include "form_base_db.h"

#include <QHash>

class QFormLayout;
class QGridLayout;
class QLabel;
class TqrbDBButtonEdit;
class TqrbDBEdit;
class TqrbDBLookupEdit;

#include <QValidator>

// Typed letters become capitals; anything but Latin capitals is refused.
class TLatinCapitalsValidator : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString &input, int &position) const override;
};

// Whether the logged-in user is an administrator, or administers the task-tree
// node of that number.
bool NsiUserIsAdministrator(int treeNum);

// Gives the reference-book grid forms the books' code check before a row is
// posted: an empty code becomes the identifier, a duplicate one is warned
// about and still posted.
void InstallNsiBeforePostCheck();

class TFormNsiDlg : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TFormNsiDlg, TFormBaseDB)

public:
    explicit TFormNsiDlg(QWidget *owner = nullptr);

    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // The editor bound to a field (null for none).
    TqrbDBEdit *EditOf(const QString &field) const { return m_edits.value(field.toUpper()); }
    TqrbDBLookupEdit *LookupOf(const QString &idField) const { return m_lookups.value(idField.toUpper()); }
    // Whether the administrator rows are shown.
    bool AdminRowsShown() const;

    void AfterOpenEditing() override;
    // A reference book's record gets its code checked first (an empty code
    // becomes the identifier; a duplicate is warned about).
    bool ApplyChanges() override;

protected:
    // The logged-in user administers this dialog's task-tree node (or all).
    bool UserIsAdministrator() const;
    QFormLayout *FormLayout() const { return m_layout; }
    TqrbDBEdit *AddEdit(const QString &caption, const QString &field);
    // An editor bound to the field that the dialog places itself (in a group).
    TqrbDBEdit *CreateEdit(const QString &field, TqrbDBEdit *edit = nullptr);
    // A titled frame across the dialog's column; its grid takes the editors
    // and captions of the group.
    QGridLayout *AddGroup(const QString &title);
    // A button editor showing shownField; its button picks a record of book
    // bookNum into idField.
    TqrbDBButtonEdit *CreatePickEdit(const QString &idField, const QString &shownField, int bookNum);
    // A drop-down choice writing idField of the record and showing nameField.
    TqrbDBLookupEdit *AddLookup(const QString &caption, const QString &idField, const QString &nameField);
    // Rows of a drop-down over a reference book's table: the columns shown
    // (their first one names a row), captions and widths, and a condition.
    static void SetLookupBook(TqrbDBLookupEdit *edit, const QString &pdClass, const QString &columns,
                              const QString &captions, const QString &widths, const QString &filter = QString());
    // "ID" (read-only) and "Link ID", shown to administrators only.
    void AddAdminRows();
    // A row that only administrators (of all or of the dialog's node) see.
    void AddAdminRow(const QString &caption, QWidget *editor);

private:
    QFormLayout *m_layout;
    QHash<QString, TqrbDBEdit *> m_edits;
    QHash<QString, TqrbDBLookupEdit *> m_lookups;
    QList<QWidget *> m_adminRows;
};

void RegisterNsiDialogs();
