#pragma once

// The counterparty money-document card opened offscreen as the operations
// controller opens it: a process of the money documents with its numbering,
// a counterparty, a cashier, scripted pickers and questions, and a registry
// folder of the test.

#include "fin_forms_fixture.h"
#include "flow_pickers.h"

#include "articles/fin_article_forms.h"
#include "dataset/pd_list_dataset.h"
#include "form_registry.h"
#include "modal_run.h"
#include "model/flow_process.h"
#include "moneycards/fin_money_card.h"
#include "moneydoc/fin_money_doc.h"
#include "moneydoc/fin_money_line.h"
#include "process/proc_operations.h"
#include "rs_reg_data.h"
#include "scripted_dialogs.h"
#include "settings/ref_sequences.h"
#include "shell_session.h"
#include "sql/sql_object.h"
#include "sql/sql_query.h"
#include "staff/ref_employes.h"
#include "staff/ref_pdr.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <type_traits>

class MoneyCardsTest : public FinFormsTest
{
protected:
    void SetUp() override
    {
        FinFormsTest::SetUp();
        LoadSessionConstants(session);
        ASSERT_TRUE(registry.isValid());
        rsSetRegistryFolder(registry.path());
        auto *sequence = New<TpdSequences>();
        sequence->SetName(QStringLiteral("ДЕН"));
        sequence->SetVal(10);
        sequence->Save();
        const TObjectID sequenceId = sequence->GetID();
        sequence->Free();
        auto process = MakeOwned(New<TpdProcessIn>());
        process->SetKod(QStringLiteral("MD"));
        process->SetName(QStringLiteral("Денежные операции"));
        process->SetPDSClass(QStringLiteral("TpdFinMoneyDoc2"));
        process->SetForm(QStringLiteral("TFormFinMoneyDoc2OrgDlg"));
        process->Save();
        processId = process->GetID();
        Direct(QStringLiteral("update flow_process_in set sequences_id = %1").arg(IDToStr(sequenceId)));
        TFWPtr<TpdOrg> org(NewOrg(QStringLiteral("Контрагент")));
        counterparty = org->GetID();
        cashier = NewCashier();
        session->ClearCaches();

        previousBooks = &ReferenceFormServices();
        books.node.form = TFormFinArticle::Class().ClassName();
        SetReferenceFormServices(&books);
        SetUserDialogs(&dialogs);
        SetExceptionHandler([this](const QString &message) { errors << message; });
    }

    void TearDown() override
    {
        SetReferenceFormServices(previousBooks);
        SetUserDialogs(nullptr);
        SetExceptionHandler({});
        rsSetRegistryFolder(QString());
        FinFormsTest::TearDown();
    }

    // A stored document in work of the counterparty and the cashier in BYN.
    template<class T = TpdFinMoneyDoc2>
    T *NewDoc(double psum, const char *distrib = "T", bool withCashier = true)
    {
        auto *doc = New<T>();
        doc->SetFlowProcessInID(processId);
        doc->SetProcessStatusID(FlowStatus::InWork);
        doc->SetDat(TDateTime::fromDate(QDate(2026, 3, 10)));
        doc->SetTypeOpl(1);
        doc->SetCurrencyId(BYN);
        doc->SetOrgId(counterparty);
        // A new document takes the session's cashier: none is none.
        doc->SetMolTgtId(withCashier ? cashier : TObjectID());
        doc->SetDistrib(QString::fromLatin1(distrib));
        doc->SetPsum(psum);
        doc->Save();
        session->Commit();
        return doc;
    }

    TObjectID Debt(int id, double psumAccount)
    {
        Direct(QStringLiteral("insert into money_control (money_control_id, currency_id, org_id, type_dk, "
                              "psum_account, dat_invoice, num_doc) values (%1, -933, %2, 1, %3, '2026-02-20', '%1')")
                   .arg(id)
                   .arg(IDToStr(counterparty))
                   .arg(psumAccount));
        session->Commit();
        return TObjectID::fromInt(id);
    }

    // formClass: a card of the class registered under that name (a variant
    // driven through its base).
    template<class Card = TFormFinMoneyDoc2OrgDlg>
    int RunCard(TPDObject *doc, int mode, const std::function<void(std::type_identity_t<Card> *)> &act,
                const QString &formClass = QString())
    {
        TParamsFlowEdit params;
        params.EditObject = doc;
        params.EditMode = mode;
        params.Session = session;
        auto guarded = [&](Card *card) {
            try {
                act(card);
            } catch (const Exception &error) {
                ADD_FAILURE() << error.message().toStdString();
            }
            // A card left open closes without saving what is left.
            if (card->isVisible()) {
                dialogs.answers = {mrNo};
                card->done(erCancelled);
            }
        };
        const TFormClass *cardClass = formClass.isEmpty() ? &Card::Class() : FindDocDialogForm(formClass, true);
        return RunWithModal<Card, int>(guarded, [&] { return ExecuteEditDialog(*cardClass, &params); });
    }

    // The user types text into a head editor of the card and moves on to "Прим.".
    static void TypeAndLeave(QWidget *card, QLineEdit *editor, const QString &text)
    {
        QApplication::setActiveWindow(card);
        editor->setFocus();
        editor->selectAll();
        QTest::keyClicks(editor, text);
        card->findChild<QWidget *>(QStringLiteral("edRem"))->setFocus();
    }

    // The number an editor shows, whatever its grouping and decimal mark.
    static double ShownNumber(const QLineEdit *editor)
    {
        return QString(editor->text()).remove(QLatin1Char(' ')).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    }

    // A statement in the session's own transaction, seen by the open card.
    void Exec(const QString &sql)
    {
        auto query = session->CreateQuery();
        session->ExecuteSQL(query.get(), sql, nullptr, nullptr);
    }

    int Count(const QString &sql)
    {
        auto query = session->CreateQuery();
        session->ExecuteSQL(query.get(), sql, nullptr, nullptr);
        query->First();
        return query->RawValue(0).toInt();
    }

    static inline const TObjectID BYN = TObjectID::fromInt(-933);

    QTemporaryDir registry;
    TObjectID processId;
    TObjectID counterparty;
    TObjectID cashier;
    FlowPickers books;
    IReferenceFormServices *previousBooks = nullptr;
    ScriptedDialogs dialogs;
    // What the card's commands raised to the event loop.
    QStringList errors;
};
