#pragma once

// "Выбор значений": the records picked for a reference-book filter parameter,
// where the user adds more from the reference book and removes some. The
// form works on its own copy and writes it back into the filter object when
// it closes, whatever the close reason.

#include <QDialog>

class QTreeWidget;
class TDMSession;
class TFilterObject;
class TPDList;

class TFormBaseFilter : public QDialog
{
    Q_OBJECT

public:
    TFormBaseFilter(TFilterObject *object, TDMSession *session, const QString &condition,
                    QWidget *parent = nullptr);
    ~TFormBaseFilter() override;

    // Opens the form modally for the object.
    static void Execute(TFilterObject *object, TDMSession *session, const QString &condition);

    // Adds records from the reference book (multiple selection); a record
    // already listed is not added again.
    void InsertExecute();
    // Asks "Удалить запис(и)ь?" and removes the current record on Yes.
    void DeleteExecute();
    void EditExecute() {}

    QTreeWidget *View() const { return m_view; }
    TPDList *List() const { return m_list; }

    void done(int result) override;

private:
    void Reload();

    TFilterObject *m_object;
    QString m_condition;
    TPDList *m_list = nullptr;
    QTreeWidget *m_view = nullptr;
};
