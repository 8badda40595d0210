#pragma once

// List forms of the reference books on an embedded database: a form folder of
// their own, the books' list services, and forms opened as the task tree and
// the pickers open them, deleted after each test.

#include "dlg_fixture.h"
#include "nsi_form_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "list/form_base_cx_grid.h"
#include "list/list_params.h"
#include "list_form_columns.h"

#include <QDir>

class ListFormTest : public DlgTest
{
protected:
    void SetUp() override
    {
        DlgTest::SetUp();
        FormFolder = registryDir.filePath(QStringLiteral("Forms"));
        QDir().mkpath(FormFolder);
        SetListServices(&services);
    }
    void TearDown() override
    {
        CloseForms();
        SetListServices(nullptr);
        FormFolder.clear();
        DlgTest::TearDown();
    }

    // Deletes the forms the test opened; a fixture that resets services of its
    // own does this first, while the forms can still reach them.
    void CloseForms()
    {
        qDeleteAll(forms);
        forms.clear();
    }

    // A shown list form of the class with a list number and filter value; the
    // list number is set as the pickers set it unless the form keeps its own.
    template<class F>
    F *OpenList(int listNumber = 0, const QVariant &filter = QVariant(), bool ownNumber = false)
    {
        auto *params = new TParamsCxGridMDI;
        params->ListNumber = listNumber;
        params->FilterValue = filter;
        TFormBaseDB *form = TFormBaseDB::CreateWithParams(F::Class(), params, QStringLiteral("DEF"), session);
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        if (!ownNumber)
            static_cast<F *>(form)->ListController().ListNumber = listNumber;
        forms << form;
        form->show();
        return static_cast<F *>(form);
    }

    // The texts of a column over the grid's rows, in row order.
    static QStringList Column(TFormBaseCxGrid *list, const QString &field) { return GridFieldTexts(list, field); }

    // The same texts sorted, where the grid's order is not the point.
    static QStringList SortedColumn(TFormBaseCxGrid *list, const QString &field)
    {
        QStringList texts = Column(list, field);
        texts.sort();
        return texts;
    }

    QList<TFormBaseDB *> forms;
    NsiListServices services;
};
