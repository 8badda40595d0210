#pragma once

// The finance forms on an embedded database with the whole schema of a new
// database, logged in as the program does, with the flow and finance
// modules started; list forms opened as the task tree and the pickers open
// them, deleted after each test.

#include "flow_forms_fixture.h"

#include "finance_forms_module.h"
#include "finance_module.h"
#include "form_base_db.h"
#include "form_services.h"
#include "grid/grid_view.h"
#include "list/form_base_cx_grid.h"
#include "list/list_params.h"
#include "modal_run.h"
#include "process/proc_operations.h"
#include "staff/ref_employes.h"
#include "staff/ref_pdr.h"

#include <memory>
#include <vector>

class FinFormsTest : public FlowTest
{
protected:
    void RegisterModules() override
    {
        FlowTest::RegisterModules();
        RegisterFinanceModule();
        RegisterFinanceFormsModule();
    }

    void TearDown() override
    {
        // The forms go before their session.
        forms.clear();
        FlowTest::TearDown();
    }

    // A shown list form of the class with a list number and filter value, as
    // a picker opens it.
    template<class F>
    F *Open(int listNumber = 0, const QVariant &filter = QVariant())
    {
        auto params = std::make_unique<TParamsCxGrid>();
        params->ListNumber = listNumber;
        params->FilterValue = filter;
        auto *form = Keep<F>(std::move(params));
        form->ListController().ListNumber = listNumber;
        form->show();
        return form;
    }

    // A shown journal of the class, opened from its task-tree node.
    template<class F>
    F *Journal()
    {
        auto params = std::make_unique<TParamsCxGrid>();
        params->TreeNode = FormServices()->FindTreeNodeByNum(F::GetTreeID());
        auto *form = Keep<F>(std::move(params));
        form->show();
        return form;
    }

    // A form made with the parameters, kept until the test ends.
    template<class F>
    F *Keep(std::unique_ptr<TParamsCxGrid> params)
    {
        // Rows written behind the session's back are seen by its next transaction.
        session->Commit();
        auto *form =
            static_cast<F *>(TFormBaseDB::CreateWithParams(F::Class(), params.get(), QStringLiteral("DEF"), session));
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        Opened opened;
        opened.params = std::move(params);
        opened.form.reset(form);
        forms.push_back(std::move(opened));
        return form;
    }

    // The texts of a column over the grid's rows, in row order.
    static QStringList Column(TFormBaseCxGrid *list, const QString &field)
    {
        QStringList values;
        TDataSet *data = list->ListController().GridDataSet();
        for (data->First(); !data->Eof(); data->Next())
            values << data->FieldByName(field)->AsString();
        return values;
    }

    static QStringList SortedColumn(TFormBaseCxGrid *list, const QString &field)
    {
        QStringList values = Column(list, field);
        values.sort();
        return values;
    }

    // The visible column captions of a grid, in the order they show, without
    // the row numbers.
    static QStringList VisibleCaptions(TGridView *grid)
    {
        QStringList captions;
        for (int column : grid->VisualColumns())
            if (grid->Column(column).Visible && grid->Column(column).Kind != TGridColumnKind::RowNumber)
                captions << grid->Column(column).Caption;
        return captions;
    }

    // The message of the refusal a post (or another step) raises; empty when it passes.
    static QString Refusal(const std::function<void()> &post)
    {
        try {
            post();
        } catch (const Exception &e) {
            return e.message();
        }
        return QString();
    }

    // A cashier (tab number 17) of a department of his own, committed.
    TObjectID NewCashier()
    {
        auto pdr = MakeOwned(New<TpdPdr>());
        pdr->SetName(QStringLiteral("Касса"));
        pdr->Save();
        auto mol = MakeOwned(New<TpdMol>());
        mol->SetTabNum(QStringLiteral("17"));
        mol->SetPdrID(pdr->GetID());
        mol->Save();
        session->Commit();
        return mol->GetID();
    }

    // The first value of the first row of a select.
    int CountOf(const QString &sql)
    {
        auto query = session->CreateQuery();
        session->ExecuteSQL(query.get(), sql, nullptr, nullptr);
        query->First();
        return query->RawValue(0).toInt();
    }

    // Runs the document card C on doc in the edit mode: act runs once it is
    // the modal window; a card act leaves open is closed by close.
    template<class C>
    void RunDocCard(TPDObject *doc, int mode, const std::function<void(C *)> &act,
                    const std::function<void(C *)> &close)
    {
        TParamsFlowEdit params;
        params.EditObject = doc;
        params.EditMode = mode;
        params.Session = session;
        RunWithModal<C, int>(
            [&](C *card) {
                try {
                    act(card);
                } catch (const Exception &error) {
                    ADD_FAILURE() << error.message().toStdString();
                }
                if (card->isVisible())
                    close(card);
            },
            [&] { return ExecuteEditDialog(C::Class(), &params); });
    }

    struct Opened
    {
        std::unique_ptr<TParamsCxGrid> params;
        std::unique_ptr<QWidget> form;
    };
    std::vector<Opened> forms;
};
