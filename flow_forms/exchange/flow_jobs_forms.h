#pragma once

// The scheduled jobs' list "Планировщик" (task-tree node 6112) and its
// record dialog: the jobs of a kind chosen in the side bar, run by hand
// with "Выполнить", edited in the dialog, which also sends a test mail
// through the job's mailing list.

#include "form_base_db.h"
#include "list/form_base_db_grid.h"

#include <memory>

class QGroupBox;
class QLabel;
class QListWidget;
class TOperationsDlg;
class TpdKorvelUpdate;

class TFormKorvelUpdateDlg : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TFormKorvelUpdateDlg, TFormBaseDB)

public:
    explicit TFormKorvelUpdateDlg(QWidget *owner = nullptr);
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    // "Параметры запуска" only for administrators and administrators of the
    // dialog's node; the dialog's width follows.
    void AfterOpenEditing() override;
    // "Отправить": the test mail through the chosen mailing list.
    void SendTestMail();

    QGroupBox *RunGroup() const { return m_runGroup; }

private:
    TpdKorvelUpdate *Job() const;

    QGroupBox *m_runGroup = nullptr;
};

class TFormKorvelUpdate : public TFormBaseDBGrid
{
    Q_OBJECT
    FORM_CLASS(TFormKorvelUpdate, TFormBaseDBGrid)

public:
    explicit TFormKorvelUpdate(QWidget *owner = nullptr);
    ~TFormKorvelUpdate() override;
    static int GetTreeID() { return 6112; }
    static QString GetPackageName() { return QStringLiteral("korvel_.bpl"); }
    static QString GetRevision() { return QStringLiteral("$Revision:1.0$"); }

    // The side bar's item: "Входящие" (kind 2), "Исходящие" (kind 1),
    // "Прочие" (every kind); its caption goes into the message label.
    void ChooseKind(int item);
    int Kind() const { return m_kind; }
    // "Выполнить": the selected jobs, else the current one; "Выполнено".
    void RunExecute();

    QListWidget *SideBar() const { return m_sideBar; }
    QLabel *MessageLabel() const { return m_message; }
    QAction *RunAction() const { return m_run; }

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;

private:
    class TBehaviour;
    TOperationsDlg *Operations();

    std::unique_ptr<TOperationsDlg> m_operations;
    QListWidget *m_sideBar = nullptr;
    QLabel *m_message = nullptr;
    QAction *m_run = nullptr;
    int m_kind = 0;
};

// The forms and the task-tree node of a new database.
void RegisterJobsForms();
