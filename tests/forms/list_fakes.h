#pragma once

// What a grid list form takes from the program, answered by a test: the
// user's list services and rights, the file dialogs of the list, and the
// per-user folders with captured errors and messages, installed for one test.

#include "form_base.h"
#include "form_services.h"
#include "fw_errors.h"
#include "fw_user_dialogs.h"
#include "list/list_dialogs.h"
#include "list/list_services.h"
#include "proc_operations_params.h"
#include "rs_reg_data.h"
#include "script/shared_data.h"

#include <QDir>
#include <QStringList>

#include <iostream>

class FakeListServices : public IListServices
{
public:
    QString CurrentUserName() override { return user; }
    bool IsAdministrator() override { return admin; }
    bool IsTreeNodeAdmin(TFormTreeNode *) override { return nodeAdmin; }
    bool DeveloperMode() override { return false; }
    QString OwnerFilter(TFormTreeNode *) override { return ownerFilter; }
    int ShowToolbar(TFormTreeNode *) override { return 0; }
    TListUserValues UserValues() override { return values; }
    int DefaultFontSize() override { return fontSize; }

    QString user = QStringLiteral("ANNA");
    int fontSize = 8;
    bool admin = false;
    bool nodeAdmin = false;
    QString ownerFilter = QStringLiteral("0=0");
    TListUserValues values;
};

class FakeEditRights : public IEditRights
{
public:
    bool HasAddRight(TFormTreeNode *) override { return add; }
    bool HasEditRight(TFormTreeNode *, const QString &owner) override { return editOwners.contains(owner); }
    bool add = true;
    QStringList editOwners;
};


class FakeListFileDialogs : public IListFileDialogs
{
public:
    bool InputText(QWidget *, const QString &caption, const QString &prompt, QString &value) override
    {
        inputs << caption + QStringLiteral(": ") + prompt + QStringLiteral(": ") + value;
        if (inputAnswers.isEmpty())
            return false;
        const QString answer = inputAnswers.takeFirst();
        if (!answer.isNull())
            value = answer;
        return true;
    }
    QString SaveFile(QWidget *, const QString &, const QString &filter, int &filterIndex) override
    {
        filters << filter;
        filterIndex = saveFilter;
        return saveName;
    }
    QString OpenZip(QWidget *) override { return zipName; }
    void OpenFile(const QString &fileName) override { opened << fileName; }

    // One answer per input box: a null text keeps the proposal, no answer cancels.
    QStringList inputAnswers;
    QStringList inputs;
    QString saveName;
    int saveFilter = 1;
    QString zipName;
    QStringList filters;
    QStringList opened;
};

// The list environment of a test: folders below one temporary folder, the
// fakes above and the questions answered by the test's dialogs.
class ListFormHooks
{
protected:
    void InstallListHooks(const QString &folder, IUserDialogs *dialogs)
    {
        ReportsFolder = folder + QStringLiteral("/Reports");
        FormFolder = folder + QStringLiteral("/Forms");
        QDir().mkpath(FormFolder);
        rsSetRegistryFolder(folder + QStringLiteral("/registry"));
        UserRegistryRoot = QStringLiteral("Software\\Tellarn\\Корвел 3\\ANNA");
        SetListServices(&listServices);
        SetEditRights(&rights);
        SetUserDialogs(dialogs);
        SetListFileDialogs(&fileDialogs);
        SetFormMessageHook([this](const QString &text) { formMessages << text; });
        SetExceptionHandler([this](const QString &message) { errors << message; });
    }

    void RemoveListHooks()
    {
        for (const QString &error : std::as_const(errors))
            std::cerr << "error shown: " << error.toStdString() << std::endl;
        SetExceptionHandler(nullptr);
        SetListFileDialogs(nullptr);
        SetFormMessageHook(nullptr);
        SetUserDialogs(nullptr);
        SetEditRights(nullptr);
        SetListServices(nullptr);
        rsSetRegistryFolder(QString());
        ReportsFolder.clear();
        FormFolder.clear();
    }

    FakeListServices listServices;
    FakeEditRights rights;
    FakeListFileDialogs fileDialogs;
    QStringList errors;
    QStringList formMessages;
};
