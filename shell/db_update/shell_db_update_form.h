#pragma once

// The form "Обновление базы данных" (task-tree node 6116): the program's and
// the database's versions, storing the program's version in the database,
// and in developer mode the differences between the registered mappers and
// the database with the statements that remove them.

#include "list/form_base_cx_grid.h"

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class TpdKorvelDBUpdate;

class TFormKorvelDBUpdate : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormKorvelDBUpdate, TFormBaseCxGrid)

public:
    explicit TFormKorvelDBUpdate(QWidget *owner = nullptr);

    static int GetTreeID() { return 6116; }
    static QString GetPackageName() { return QStringLiteral("korvel_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.10$"); }

    // "Обновить № версии".
    void StoreVersionExecute();
    // "Обновить": every part of each selected row's statements in its own
    // transaction on the service connection; an error stops the command.
    void UpdateSelectedExecute();
    // "Обновить все": the rows of new tables and changed column types;
    // errors are collected and shown together.
    void UpdateAllExecute();
    // "Сохранить в файл".
    void SaveToFileExecute();

    // program folder + "update_" + version + "_BUILD_" + build + ".log", dots as "_".
    static QString LogFileName();
    QStringList SuccessLog() const { return m_successLog; }
    // Shows the collected errors of "Обновить все" (a text window by default).
    std::function<void(const QString &text)> OnShowErrors;

    QLabel *lblPrgVersion;
    QLabel *lblPrgBuild;
    QLabel *lblDbVersion;
    QLabel *lblDbBuild;
    QLabel *lblLog;
    QPushButton *btUpdateVersion;
    QPushButton *btUpdate;
    QPushButton *btUpdateAll;
    QPushButton *btSaveToFile;
    QCheckBox *cbSaveLog;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;

private:
    class TBehaviour;

    void ShowVersions();
    void Execute(const QString &sql);
    // The statements of a row's text, split at ";".
    static QStringList Parts(const QString &sql);

    QStringList m_successLog;
};

void RegisterShellDbUpdateForm();
