#pragma once

// Grid list forms over a real embedded database: a table of test items with
// its mapper, list forms of both modes, definition files written on disk,
// scripted answers to questions and a way to act on a modal list.

#include "../framework/tst_sql_fixture.h"

#include "db/db_sqltext.h"
#include "form_services.h"
#include "forms_fixture.h"
#include "list_fakes.h"
#include "fw_user_dialogs.h"
#include "grid/grid_view.h"
#include "list/form_base_cx_grid.h"
#include "list/list_dialogs.h"
#include "list/list_services.h"
#include "proc_operations_params.h"
#include "rs_reg_data.h"
#include "script/shared_data.h"
#include "sql/sql_object3.h"
#include "test_domain.h"
#include "test_sql_mappers.h"
#include "txt/fw_codepage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>

#include <functional>
#include <iostream>

// Selects the grid's rows (whole rows, by view row), the others unselected.
inline void SelectRows(TGridView *grid, const QList<int> &rows)
{
    grid->ClearSelection();
    for (int row : rows)
        grid->Table()->selectionModel()->select(grid->Model()->index(row, 1),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// A list of test items (SQL mode when its definition files say so).
class TListItemsForm : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TListItemsForm, TFormBaseCxGrid)

public:
    explicit TListItemsForm(QWidget *owner = nullptr) : TFormBaseCxGrid(owner)
    {
        ListController().SetObjectClass(&TpdTestItem::Class());
    }
    QStringList extraParams;

protected:
    // The test's extra lines go to the list scripts.
    std::unique_ptr<TListBehaviour> CreateBehaviour() override
    {
        struct TBehaviour : TFormBehaviour<TListItemsForm>
        {
            using TFormBehaviour::TFormBehaviour;
            void AddSQLParams(QStringList &params) override { params << Owner().extraParams; }
        };
        return std::make_unique<TBehaviour>(this);
    }
};

// The same items in object mode, with columns of its own design.
class TListItemsObjForm : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TListItemsObjForm, TFormBaseCxGrid)

public:
    explicit TListItemsObjForm(QWidget *owner = nullptr) : TFormBaseCxGrid(owner)
    {
        ListController().SetObjectClass(&TpdTestItem::Class());
        AddDesignedColumn(QStringLiteral("Kod"), QStringLiteral("Kod"));
        AddDesignedColumn(QStringLiteral("Name"), QStringLiteral("Name"));
        AddDesignedColumn(QStringLiteral("Amount"), QStringLiteral("Amount"));
    }
};

class ListFormTest : public SDTest, protected ListFormHooks
{
protected:
    void SetUp() override
    {
        SDTest::SetUp();
        ASSERT_TRUE(m_files.isValid());
        Direct(QStringLiteral("insert into sequences (id, name, fvalue) values (-1, 'OBJECTID', 0)"));
        Direct(QStringLiteral("insert into sequences (id, name, fvalue) values (-1, 'OBJECTID_TESTITEM', 0)"));
        TSDIBObjectFactory::Instance()->RegisterClasses(TpdTestItem::Class(), TdmTestItem::Class());
        TSDIBObjectFactory::Instance()->RegisterClasses(TpdTestOrg::Class(), TdmTestOrg::Class());
        session = OpenSession(QStringLiteral("ANNA"));
        CreateItemTable();
        MainSession = session;
        PackedMode = false;
        InstallListHooks(m_files.path(), &answers);
    }

    void TearDown() override
    {
        RemoveListHooks();
        PackedMode = true;
        MainSession = nullptr;
        session->Free();
        SDTest::TearDown();
    }

    void CreateItemTable()
    {
        auto *mapper = static_cast<TSQLObjectBase *>(session->GetDMObjectForClass(&TpdTestItem::Class()));
        QStringList ddl;
        QStringList info;
        mapper->SyncStructure(&ddl, &info);
        for (const QString &proposal : std::as_const(ddl)) {
            if (!proposal.startsWith(QLatin1Char('0')))
                continue;
            QString script = proposal.mid(1);
            while (!script.trimmed().isEmpty()) {
                QString statement;
                ExtractNextStatement(script, statement);
                session->ExecAutonomous(statement.trimmed());
            }
        }
    }

    // Rows id 1..count: kod "K<id>", name "Item <id>", amount id, owner by the function.
    void FillItems(int count, const std::function<QString(int)> &owner = nullptr)
    {
        if (!owner) {
            Direct(QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                                  "insert into testitem (id, kod, name, amount, qty, owner) values "
                                  "(:i, 'K' || :i, 'Item ' || :i, :i, mod(:i, 7), 'ANNA'); i = i + 1; end end")
                       .arg(count));
            return;
        }
        for (int i = 1; i <= count; ++i)
            Direct(QStringLiteral("insert into testitem (id, kod, name, amount, qty, owner) values "
                                  "(%1, 'K%1', 'Item %1', %1, 0, '%2')")
                       .arg(i)
                       .arg(owner(i)));
    }

    // A definition file of a list (Windows-1251, as the administrators write them).
    void WriteDefinition(const QString &settingsName, const QString &name, const QString &text)
    {
        const QString folder = ReportsFolder + QStringLiteral("/FormSettings/") + settingsName;
        QDir().mkpath(folder);
        QFile file(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(ToCp1251(text));
    }

    // The list script of TListItemsForm and its column file.
    void WriteItemsSQLList(const QString &columns = QString())
    {
        WriteDefinition(QStringLiteral("TListItemsForm"), QStringLiteral("0.sql"),
                        QStringLiteral("Result := 'select id, kod, name, amount, qty, owner from testitem where ' + "
                                       "GetFilterStr + ' order by id';"));
        WriteDefinition(QStringLiteral("TListItemsForm"), QStringLiteral("TListItemsForm.column"),
                        columns.isEmpty() ? QStringLiteral("1\tКод\tKOD\t60\tОсновное\t0\t1\t0\n"
                                                           "2\tНаименование\tNAME\t200\tОсновное\t0\t2\t0\n"
                                                           "3\tСумма\tAMOUNT\t80\tСуммы\t1\t3\t1\n")
                                          : columns);
    }

    // A shown list form of the class, opened with list parameters (or none).
    template<class F>
    F *OpenList(TParamsCxGrid *params = nullptr, const std::function<void(F *)> &before = nullptr)
    {
        TFormBaseDB *form = TFormBaseDB::CreateWithParams(F::Class(), params, QStringLiteral("DEF"), session);
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        auto *list = static_cast<F *>(form);
        if (before)
            before(list);
        list->show();
        return list;
    }

    // Runs a modal selection with act applied while the list is shown.
    bool Select(const TFormClass &formClass, TParamsCxGrid &params, const std::function<void(TFormBaseCxGrid *)> &act)
    {
        if (!params.Session)
            params.Session = session;
        return RunWithModal<TFormBaseCxGrid, bool>(
            act, [&] { return TFormBaseCxGrid::ExecuteSelect(formClass, params); }, 10000);
    }

    TSDSession *session = nullptr;
    ScriptedDialogs answers;

    QString LayoutFolder(const QString &formClass) const
    {
        return FormFolder + QStringLiteral("/Form/ANNA/") + formClass;
    }

private:
    QTemporaryDir m_files;
};
