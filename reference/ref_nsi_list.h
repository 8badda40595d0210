#pragma once

// The list forms of the reference books: grid list forms whose records are
// added, edited, copied and viewed in their record dialogs.

#include "list/form_base_cx_grid.h"

class TFormNsiList : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormNsiList, TFormBaseCxGrid)

public:
    explicit TFormNsiList(QWidget *owner = nullptr, const TPDClass *pdClass = nullptr,
                          const TPDListClass *listClass = nullptr, const TFormClass *dialogClass = nullptr);

    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }

    const TPDClass *GetPDObjectClass() const override;
    const TPDListClass *GetPDListClass() const override;
    // The record dialog of the rows; null edits in the grid.
    virtual const TFormClass *DialogClass() const { return m_dialogClass; }

    // A record whose state forbids the action is refused with a tray message.
    void InsertExecute(bool copy = false) override;
    void EditExecute() override;
    void DeleteExecute() override;
    // Records whose state is a deleted reference-book state stay hidden.
    QString GetWhereCondition() override;
    // Add, edit, copy or view of the current row in the dialog, with the
    // rights, the lock and the commit of the list; true after OK.
    bool RunOperation(int mode);

protected:
    // The value the opener filters the list by.
    QVariant FilterValue() const;
    // The named query "CreateLikeName" of the class's table with the
    // upper-cased filter value in "aName".
    TPDList *CreateLikeNameList();
    void AddColumns(const QList<QPair<QString, QString>> &captionsAndFields);

private:
    // True when the current record's state has the flag set (refusal shown).
    bool Forbidden(const char *flag, const QString &action);

    const TPDClass *m_pdClass;
    const TPDListClass *m_listClass;
    const TFormClass *m_dialogClass;
};

// Registers the list forms of the books and the module of their package.
void RegisterNsiLists();
