#pragma once

// The expense budget: the list of all rows grouped by year and the dialog
// that edits the rows of one year.

#include "form_head_db_grid.h"
#include "fw_ptr.h"

#include <QLineEdit>
#include <QPointer>

class TpdFinSmeta;
class TpdFinSmetaList;

class TFormSmeta : public TFormBaseEQGrid
{
    Q_OBJECT
    FORM_CLASS(TFormSmeta, TFormBaseEQGrid)

public:
    explicit TFormSmeta(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static int GetTreeID() { return 12082; }
    static QString GetRevision() { return TFormBaseEQGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // "Редактировать смету": the dialog on the current row, in a transaction
    // of the session committed by OK and rolled back otherwise.
    void EditSmeta();
    // "Добавить смету": on an empty list a new row, otherwise the last year
    // copied into the next and the dialog on its first row.
    void AddSmeta();

protected:
    void FormCreate() override;

private:
    void RunDialog(TpdFinSmeta *row, int mode);
};

class TFormSmetaDlg : public TFormBaseGridDetailsDB
{
    Q_OBJECT
    FORM_CLASS(TFormSmetaDlg, TFormBaseGridDetailsDB)

public:
    explicit TFormSmetaDlg(QWidget *owner = nullptr);
    ~TFormSmetaDlg() override;
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormBaseGridDetailsDB::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    QLineEdit *YearEdit() const { return m_year; }
    TpdFinSmetaList *Rows() const { return m_rows.get(); }
    // The rows shown are saved, then those of the entered year loaded; a
    // year that gives no date is refused with "Неправильно заполнен год".
    void RefreshRows();
    // The entered year (0 when the text is no number).
    int EnteredYear() const;

    void OpenEditing() override;
    bool IsModified() const override;
    // All rows shown are saved; a failure says "Ошибка при сохранении" and
    // keeps the dialog open.
    bool ApplyChanges() override;

    class TBehaviour;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    void LoadRows(int year);
    void PickArticle();
    void PickCurrency();

    QPointer<QLineEdit> m_year;
    TFWPtr<TpdFinSmetaList> m_rows;
    int m_articleColumn = -1;
    int m_currencyColumn = -1;
    bool m_changed = false;
};

// The forms in the form registry. Safe to call again.
void RegisterSmetaForms();
