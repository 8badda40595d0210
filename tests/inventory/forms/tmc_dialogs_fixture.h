#pragma once

// The inventory document dialogs' fixture: documents made by their
// journal's processes and run in the dialog each process names, with the
// helpers the dialog tests share.

#include "tmc_test_support.h"
#include "tmc_forms_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "dialogs/tmc_doc_dialogs.h"
#include "dialogs/tmc_doc_seed.h"
#include "doc/tmc_doc.h"
#include "form_registry.h"
#include "fw_services.h"
#include "journal/flow_print.h"
#include "modal_run.h"
#include "nsi/ref_nsi.h"
#include "model/flow_process.h"
#include "org/ref_org.h"
#include "procedures/flow_procedures.h"
#include "process/proc_operations.h"
#include "reports/tmc_doc_reports.h"
#include "shell_session.h"
#include "source_folder.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

class TmcDialogs : public TmcFormsTest
{
protected:
    void SetUp() override
    {
        TmcFormsTest::SetUp();
        SetDateWPeriod(TDateTime(), TDateTime());
        NewGoodsAndHolders();
        auto org = MakeOwned(TFWObject::Create<TpdOrg>(session));
        org->SetName(QStringLiteral("Поставщик"));
        org->Save();
        supplier = org->GetID();
        session->Commit();
        // The national currency of the program's settings.
        m_currency = GetCurrencyId();
        SetCurrencyId(TObjectID::fromInt(-933));
        m_dateWork = GetDateWork();
        SetDateWork(TDateTime::fromDate(QDate(2026, 3, 10)));
    }

    void TearDown() override
    {
        SetCurrencyId(m_currency);
        SetDateWork(m_dateWork);
        PackedMode = m_packed;
        ReportsFolder = m_reportsFolder;
        TmcFormsTest::TearDown();
    }

    // A new document of the seeded process, as its create procedure makes it.
    template<class D = TpdTmcDoc>
    TFWPtr<D> Made(const char *kod)
    {
        TFWPtr<TpdProcessIn> process(TpdProcessIn::CreateByKod(session, QString::fromLatin1(kod)));
        EXPECT_TRUE(process->HasID()) << kod;
        TpdFlowDoc *made = nullptr;
        CreateFlowDoc(made, process.get(), false, TObjectID());
        const TObjectID id = made->GetID();
        made->Free();
        session->Commit();
        return TFWPtr<D>(TPDObject::CreateById<D>(session, id));
    }

    // The process's dialog on the document, acted on once shown; OK pressed
    // after act unless it closed the dialog. A read-only dialog keeps only
    // the controls it names editable.
    template<class Card>
    void Run(TpdTmcDoc *doc, int mode, const std::function<void(Card *)> &act, bool readOnly = false)
    {
        RunTmcDocDialog<Card>(session, doc, mode, act, readOnly, errors, dialogs);
    }

    static TPDListDataset *Lines(TFormTmcDocInDlg *card) { return card->ListController().Dataset(); }

    // A lot of the card file as the dialog gets it back: id, item, chosen
    // quantity, national price, wear.
    QVariant Chosen(TObjectID lot, TObjectID tmc, double kol, double price)
    {
        return QVariantList{IDValue(lot), IDValue(tmc), kol, price, 0.4};
    }

    TObjectID LotOf(TObjectID holder, TObjectID tmc)
    {
        const QVariant id = Scalar(QStringLiteral("select tmc_oborot_id from tmc_oborot where mol_id = %1 and tmc_id = "
                                                  "%2 and kol > 0")
                                       .arg(IDToStr(holder), IDToStr(tmc)));
        return IDFromValue(id);
    }

    double Stock(TObjectID holder, TObjectID tmc)
    {
        return Scalar(QStringLiteral("select coalesce(sum(kol), 0) from tmc_oborot where mol_id = %1 and tmc_id = %2")
                          .arg(IDToStr(holder), IDToStr(tmc)))
            .toDouble();
    }

    // A closed receipt of 10 nails at 5 for the store.
    TObjectID Receipt()
    {
        TFWPtr<TpdTmcDoc> doc = Made(TmcInOrgProcessKod);
        Run<TFormTmcDocInDlg>(doc.get(), emAdd, [&](TFormTmcDocInDlg *card) {
            TpdTmcDoc *copy = card->TmcDoc();
            copy->SetOrgId(supplier);
            copy->SetMolTgtId(keeper);
            copy->SetPdrTgtId(store);
            EXPECT_FALSE(card->MolTgtEdit()->property("ReadOnly").toBool()) << "no line fixes the head";
            pickers->answers = {IDValue(nail)};
            card->ListController().Behaviour().InsertRecord(false);
            TpdTmcDocDetail *line = card->CurrentLine();
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->TmcId(), nail) << "the item picker fills the new line";
            line->SetKol(10);
            line->SetPCost(5);
            Lines(card)->Post();
            card->MarkModified();
        });
        TFWPtr<TpdTmcDoc> saved(TPDObject::CreateById<TpdTmcDoc>(session, doc->GetID()));
        EXPECT_TRUE(saved->Close());
        session->Commit();
        return saved->GetID();
    }

    void ShipDocReports()
    {
        for (const char *file : {"TFormRepTmcDocIn.frf", "TFormRepTmcDocOut.frf"})
            ASSERT_TRUE(QFile::copy(SourceFolder() + QStringLiteral("/data/Reports/") + QString::fromLatin1(file),
                                    m_reports.filePath(QString::fromLatin1(file))));
    }

    // The text the document's print entry renders with the form F.
    template<class F>
    QString Printed(TpdTmcDoc *doc)
    {
        QString text;
        PackedMode = false;
        ReportsFolder = m_reports.path();
        // The lots' queries read the program's own data again.
        const auto restore = qScopeGuard([this] {
            PackedMode = m_packed;
            ReportsFolder = m_reportsFolder;
        });
        RunWithModal<F, bool>(
            [&](F *form) {
                for (int i = 0; i < form->Preview()->Report().PageCount(); ++i)
                    text += form->Preview()->Report().PageText(i) + QLatin1Char('\n');
                form->close();
            },
            [&] {
                PrintFlowDoc(doc, false, false, QVariant(), TObjectID(), 0);
                return true;
            });
        return text;
    }

    TObjectID supplier;

private:
    TObjectID m_currency;
    TDateTime m_dateWork;
    QTemporaryDir m_reports;
    bool m_packed = PackedMode;
    QString m_reportsFolder = ReportsFolder;
};

inline QString RefusalOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Exception &error) {
        return error.message();
    }
    return QString();
}
