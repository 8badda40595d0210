/*
 * Drives modal forms from inside, so that tests can work a card or a print preview without a user.
 * The helpers pass one callable that acts on the open form, and the form is closed again so that
 * the blocking call can return. While a test runs, questions go to the scripted dialogs and tray
 * notices to the list of hints. Both hooks refer to members of the fixture, so TearDown removes
 * them before the base is taken down.
 */
#pragma once

// The purchases book, powers of attorney and business trips in a new
// database, offscreen: scripted dialogs and tray notices, the printed page of
// a document, its cards run modally and the template functions called.

#include "invoice_forms_fixture.h"

#include "editors/qrb_reference_edits.h"
#include "form_small_dialogs.h"
#include "fw_words.h"
#include "grid/grid_view.h"
#include "journal/flow_print_services.h"
#include "powers/forms/inv_dover_forms.h"
#include "powers/inv_dover.h"
#include "print/print_engine.h"
#include "purchases/forms/inv_book_purch_cards.h"
#include "purchases/forms/inv_book_purch_print.h"
#include "purchases/forms/inv_purchases_journals.h"
#include "purchases/inv_book_purch_xml.h"
#include "scripted_dialogs.h"
#include "staff/ref_employes.h"
#include "staff/ref_pdr.h"
#include "staff/ref_people.h"
#include "staff/ref_posts.h"
#include "form_registry.h"
#include "modal_run.h"
#include "print/print_prepared.h"
#include "print/print_preview.h"
#include "trips/forms/inv_trip_forms.h"
#include "trips/inv_komandirovka.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>

class PurchasesForms : public InvoiceFormsTest
{
protected:
    void SetUp() override
    {
        InvoiceFormsTest::SetUp();
        SetUserDialogs(&dialogs);
        SetTrayHintHandler([this](const QString &title, const QString &text, int) { hints << title + ": " + text; });
    }

    void TearDown() override
    {
        SetTrayHintHandler(nullptr);
        SetUserDialogs(nullptr);
        InvoiceFormsTest::TearDown();
    }

    template<class F>
    QString PrintedPage(TpdFlowDoc *doc, const std::function<void(F *)> &inspect = {})
    {
        QString page;
        RunWithModal<F, bool>(
            [&](F *form) {
                // Only the first page is read, and a report without pages gives an empty text. The
                // text is taken before the inspection, which may change the form.
                if (form->Preview()->Report().PageCount() > 0)
                    page = form->Preview()->Report().PageText(0);
                if (inspect)
                    inspect(form);
                // Printing returns only once the preview is closed.
                form->close();
            },
            [&] {
                PrintFlowDocByEntries(doc, false, false, QVariant(), TObjectID(), 0);
                return true;
            });
        return page;
    }

    template<class C>
    void RunCard(TPDObject *doc, int mode, const std::function<void(C *)> &act)
    {
        RunDocCard<C>(doc, mode, act, [this](C *card) {
            // The answer is queued before the card is closed, so a question about unsaved changes
            // gets a No and the run cannot hang on it.
            dialogs.answers = {mrNo};
            card->done(erCancelled);
        });
    }

    static QVariant CallFunction(TFormBaseReportBase *form, const QString &name, const QVariantList &arguments)
    {
        TPrintFunctionCall call;
        call.name = name;
        for (int i = 0; i < arguments.size(); ++i)
            call.arguments << QStringLiteral("arg") + QString::number(i);
        // Arguments are passed by name and looked up by number: "arg1" loses its first three
        // characters and gives element 1. An index past the end gives an invalid value.
        call.evaluator = [arguments](const QString &text) { return arguments.value(text.mid(3).toInt()); };
        QVariant value;
        EXPECT_TRUE(form->ReportUserFunction(call, value)) << name.toStdString();
        return value;
    }

    // A March book of the seeded process, in work and not yet saved.
    TFWPtr<TpdFinEntBookPurchasesDoc> NewBook()
    {
        TFWPtr<TpdFinEntBookPurchasesDoc> book = MakeOwned(New<TpdFinEntBookPurchasesDoc>());
        book->SetFlowProcessInID(TObjectID::fromInt(BookProcess));
        book->SetProcessStatusID(FlowStatus::InWork);
        book->SetDat(Day(2026, 3, 1));
        return book;
    }

    // Ids of processes that are already in the database, so the documents only refer to them.
    static constexpr qint64 BookProcess = -1206501;
    static constexpr qint64 DoverProcess = -1205301;
    static constexpr qint64 TripProcess = -1205601;

    ScriptedDialogs dialogs;
    QStringList hints;
};
