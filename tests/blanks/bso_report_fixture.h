#pragma once

// The blank reports of the first generation on a new database: the forms
// opened on the test's session, a small history of packs, and the shipped
// templates read from disk and printed.

#include "bso_dialog_fixture.h"

#include "editors/qrb_edits.h"
#include "packs/bso_obj.h"
#include "print/print_preview.h"
#include "report/flow_report_forms.h"
#include "script/shared_data.h"
#include "source_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

inline std::string ReportText(const QString &text)
{
    return text.toStdString();
}

inline void TypeDate(TqrbDBDateEdit *edit, const QString &text)
{
    edit->setText(text);
    emit edit->textEdited(text);
}

class BsoReportForms : public BsoDialogTest
{
protected:
    template<class F>
    std::unique_ptr<F> Open()
    {
        session->Commit();
        auto form = std::make_unique<F>();
        form->SetSessions(session);
        return form;
    }

    QVariant Pick(const QString &name, TObjectID id) { return QVariantList{QVariantList{name, IDToStr(id)}}; }

    // The receipts of the history: 100-199 at the store's keeper, 300-349 at
    // the supplier (an external holder), and 40 blanks issued to the other
    // person of the store on day 5.
    void MakeHistory()
    {
        Receive(100, 199, 100, Day(1), store, keeper);
        auto *external = NewDoc<TpdBSODocInOrg>(Day(2));
        external->SetOrgID(supplier->GetID());
        AddPack(external, 300, 349, 50);
        ASSERT_TRUE(external->ApplyToPacks(ownOrg->GetID()));
        external->Save();
        auto pack = Stored(100, 199);
        auto *issue = NewDoc<TpdBSODocOutPdr>(Day(5));
        issue->SetMolSrcID(keeper);
        issue->SetPdrTgtID(store);
        issue->SetMolTgtID(other);
        issue->Save();
        pack->SplitByRange(issue, QStringLiteral("160-199"), ownOrg->GetID());
        session->Commit();
    }

    static QStringList Ranges(TPDList *list)
    {
        QStringList rows;
        auto *packs = static_cast<TpdBSOObjList *>(list);
        for (int i = 0; packs && i < packs->GetCount(); ++i)
            rows << QStringLiteral("%1-%2").arg(packs->Item(i)->StartNum()).arg(packs->Item(i)->EndNum());
        return rows;
    }

    // The shipped templates read from disk.
    void ShippedReports()
    {
        m_packed = PackedMode;
        m_folder = ReportsFolder;
        CopyTree(SourceFolder() + QStringLiteral("/data/korvel/SQL"), m_reports.filePath(QStringLiteral("SQL")));
        const QDir shipped(SourceFolder() + QStringLiteral("/data/Reports"));
        for (const QString &name : shipped.entryList({QStringLiteral("*.frf")}, QDir::Files))
            QFile::copy(shipped.filePath(name), m_reports.filePath(name));
        PackedMode = false;
        ReportsFolder = m_reports.path();
        m_restore = true;
    }

    void TearDown() override
    {
        if (m_restore) {
            PackedMode = m_packed;
            ReportsFolder = m_folder;
        }
        BsoDialogTest::TearDown();
    }

    // The first page of the template printed over the rows.
    static QString Printed(TFormBaseReport *form)
    {
        form->show();
        if (!form->SetActivePage(TFormBaseReport::rpTemplate))
            return QStringLiteral("<settings refused>");
        if (form->Preview()->Report().PageCount() == 0)
            return QStringLiteral("<no page>");
        return form->Preview()->Report().PageText(0);
    }

private:
    QTemporaryDir m_reports;
    bool m_packed = false;
    bool m_restore = false;
    QString m_folder;
};
