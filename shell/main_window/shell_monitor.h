#pragma once

// Small administration windows: the monitor of what the object framework
// sends to the database, the dictionary of numbered task-tree nodes and the
// about box.

#include "form_base.h"
#include "form_head_db_grid.h"
#include "db/db_monitor.h"

#include <QDialog>

class QAction;
class QLabel;
class QPlainTextEdit;
class QTreeWidget;

// "Монитор запросов к базе": while it is shown, every statement, commit,
// rollback, lock and identifier request is logged with its details.
class TFormMonitor : public TFormBaseFMdi
{
    Q_OBJECT
    FORM_CLASS(TFormMonitor, TFormBaseFMdi)

public:
    explicit TFormMonitor(QWidget *owner = nullptr);
    ~TFormMonitor() override;
    static int GetTreeID() { return 6107; }
    static QString GetPackageName() { return QStringLiteral("korvel_.bpl"); }

    // The monitor that receives the reports now; null when none is shown.
    static TFormMonitor *Current();

    QTreeWidget *Log() const { return m_log; }
    QPlainTextEdit *Memo() const { return m_memo; }
    QLabel *CaretLabel() const { return m_caret; }
    QAction *ToggleAction() const { return m_toggle; }
    // The details of a log line.
    QStringList Details(int line) const;

    // One report of the framework (the hook's routine).
    void LogReport(TFWObject *sender, const QString &text, const QString &caption, const TSQLMonitorParams *params,
                   TFWObject *object);
    // "Очистить": every line and its details gone.
    void ClearLog();
    // The sender's class name and its position among the sessions of its
    // factory, counted from 1 (0 when it is none of them).
    static QString SessionText(TFWObject *sender);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void StopMonitoring();
    void ShowLine();
    void ShowCaret();

    QTreeWidget *m_log;
    QPlainTextEdit *m_memo;
    QLabel *m_caret;
    QAction *m_toggle;
};

// The details of one report: the object's identity and the parameters of
// simple types as "name = value". Passwords and the values of encoded
// constants are masked.
QStringList MonitorDetails(const QString &caption, const TSQLMonitorParams *params, TFWObject *object);

// "Номера справочников": the task-tree nodes that carry a number.
class TFormDictionaryNum : public TFormBaseEQGrid
{
    Q_OBJECT
    FORM_CLASS(TFormDictionaryNum, TFormBaseEQGrid)

public:
    explicit TFormDictionaryNum(QWidget *owner = nullptr);
    static int GetTreeID() { return 1002; }
    static QString GetPackageName() { return QStringLiteral("korvel_.bpl"); }
    // Only the revision numbers.
    static QString GetRevision()
    {
        return GetRevisionNumber(TFormBaseEQGrid::GetRevision() + QStringLiteral("$Revision:1.0$"));
    }

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    class TBehaviour;
};

// "О программе": borderless, centred; any key or mouse button closes it.
class TFormAbout : public QDialog
{
    Q_OBJECT

public:
    explicit TFormAbout(QWidget *owner = nullptr);
    // The support address of the installation: "Settings.ini", section
    // "Main", key "SupportMail".
    static QString SupportAddress();
    QLabel *SupportLabel() const { return m_support; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QLabel *m_support;
};

void RegisterShellMonitor();
