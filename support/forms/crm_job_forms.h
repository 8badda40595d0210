#pragma once

// The forms of the support jobs: the job dialog ("Задание"), in which a job
// is raised, sent on, done and verified, with its attachments and history;
// the compact job card the job list shows under its rows; and the job list.

#include "form_base_db.h"
#include "list/form_base_db_grid.h"

#include <QVariantList>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class TqrbDBDateEdit;
class TqrbDBEdit;
class TqrbDBLookupEdit;
class TqrbDBMemo;
class TpdCrmJob;
class TRecordFormAdapter;

// "Задание": three pages ("Описание", "Результат", "История"), the button
// "Далее" and, when the dialog steps through several jobs, a navigation bar.
class TFormCrmJobDlg : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TFormCrmJobDlg, TFormBaseDB)

public:
    explicit TFormCrmJobDlg(QWidget *owner = nullptr);
    static int GetTreeID() { return 0; }
    static QString GetPackageName() { return QStringLiteral("crm_.bpl"); }
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    TpdCrmJob *Job() const;
    QTabWidget *Pages() const { return m_pages; }
    // An editor of the dialog by its object name ("lcEmployesAssignId", "mmDescription", ...).
    QWidget *Field(const QString &name) const;
    QComboBox *PriorityBox() const { return m_priority; }
    QComboBox *StatusBox() const { return m_status; }
    QString NumberText() const;
    QTreeWidget *HistoryList() const { return m_history; }
    // The weekday labels of DatSpecified (0) and DateEnd (1).
    QLabel *WeekdayLabel(int which) const { return which == 0 ? m_weekSpecified : m_weekEnd; }
    QWidget *NavigationBar() const { return m_navigation; }
    QPushButton *NextButton() const { return m_next; }

    // The job identifiers the dialog steps through (empty for one job) and
    // the one shown.
    const QVariantList &JobIDs() const { return m_ids; }
    int CurrentIndex() const { return m_index; }
    // "Начало", "Назад", "Вперед", "Конец".
    void GoTo(int index);

    // The attachment's button: a file from the issue type's folder.
    void AttachFile();
    // The attachment source's button: a copy of any file into the issue
    // type's folder.
    void AttachCopy();
    void OpenAttachment();
    // The client person by a typed name among the people of the job's
    // organisation (one match is taken, several are offered); his record
    // opened.
    void TypeClient(const QString &text);
    void OpenClient();
    // "Далее": a new job for the user from this one, saved; then OK.
    void NextJob();
    // The status chosen by name, with the job's status rules.
    void ChooseStatus(const QString &name);
    void ChoosePriority(int index);
    // A date field moved by days (the arrow keys).
    void MoveDate(TqrbDBDateEdit *edit, int days);

    void AfterOpenEditing() override;
    bool KeepsModifiedOnOpen() const override { return m_receivedOnOpen; }
    bool ApplyChanges() override;

    // Weekday texts of a date ("Пнд" ... "Сбт", "Вск").
    static QString WeekdayText(const QDate &date);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildDescriptionPage(QWidget *page);
    void BuildResultPage(QWidget *page);
    void BuildHistoryPage(QWidget *page);
    void ApplyRights();
    void SetLookupFilters();
    void ShowNumberAndCaption();
    void SetNewJobDefaults();
    void FillHistory();
    void UpdateCounterpartyRight();
    void UpdateWeekdays();
    void UpdateChoices();
    void RefreshFields();
    void LoadJob(TObjectID id);
    TqrbDBEdit *AddEdit(QWidget *parent, const QString &field, bool readOnly = false);
    TqrbDBMemo *AddMemo(QWidget *parent, const QString &field);
    // A date editor with its weekday label, in a row.
    QWidget *AddDate(QWidget *parent, const QString &field, TqrbDBDateEdit *&edit, QLabel *&weekday);
    TqrbDBLookupEdit *AddLookup(QWidget *parent, const QString &name, const QString &idField, const QString &nameField,
                                const QString &pdClass, const QString &fieldList);

    QTabWidget *m_pages = nullptr;
    QComboBox *m_priority = nullptr;
    QComboBox *m_status = nullptr;
    QTreeWidget *m_history = nullptr;
    QLabel *m_weekSpecified = nullptr;
    QLabel *m_weekEnd = nullptr;
    TqrbDBDateEdit *m_datSpecified = nullptr;
    TqrbDBDateEdit *m_dateEnd = nullptr;
    QLineEdit *m_number = nullptr;
    QLineEdit *m_number2 = nullptr;
    QWidget *m_navigation = nullptr;
    QPushButton *m_next = nullptr;
    QList<TqrbDBLookupEdit *> m_lookups;
    QVariantList m_ids;
    int m_index = 0;
    bool m_receivedOnOpen = false;
    bool m_filling = false;
};

// "линии CRM документа": the job card under the rows of the job list, with
// the pages "Задание", "Результат" and "История".
class TFormCrmJobDlgFrame : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TFormCrmJobDlgFrame, TFormBaseDB)

public:
    explicit TFormCrmJobDlgFrame(QWidget *owner = nullptr);
    static int GetTreeID() { return 0; }
    static QString GetPackageName() { return QStringLiteral("crm_.bpl"); }
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    TpdCrmJob *Job() const;
    QTabWidget *Pages() const { return m_pages; }
    QTreeWidget *HistoryList() const { return m_history; }
    // The attachment's button: the picked path, without the folder test.
    void AttachFile();

    void AfterOpenEditing() override;

private:
    QTabWidget *m_pages = nullptr;
    QTreeWidget *m_history = nullptr;
    QString m_caption;
};

// "CRM задания": the jobs, opened in the job dialog for insert, edit (also
// a double click) and view, with the job card under the rows.
class TFormCrmJob : public TFormBaseDBGrid
{
    Q_OBJECT
    FORM_CLASS(TFormCrmJob, TFormBaseDBGrid)

public:
    explicit TFormCrmJob(QWidget *owner = nullptr);
    ~TFormCrmJob() override;
    static int GetTreeID() { return 20002; }
    static QString GetPackageName() { return QStringLiteral("crm_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // The job dialog in a mode (emAdd, emEdit, emView); true after OK.
    bool RunDialog(int mode);

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;

private:
    std::unique_ptr<TRecordFormAdapter> m_card;
};

// Fills a history list with the entries of a job's history text.
void FillCrmHistoryList(QTreeWidget *list, const QString &history);

void RegisterCrmJobForms();
