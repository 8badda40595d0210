#pragma once

// The printed forms on a new embedded database, read from disk: the shipped
// report folders and queries are copied into a reports folder of the test's
// own; "Печать" gives the text of every page of the print form it opened.

#include "fin_forms_fixture.h"

#include "form_registry.h"
#include "journal/flow_print_services.h"
#include "print/fin_doc_print.h"
#include "print/print_preview.h"
#include "ref_test_dates.h"
#include "scripted_dialogs.h"
#include "script/shared_data.h"
#include "shell_session.h"
#include "source_folder.h"

#include <QApplication>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

class FinPrintTest : public FinFormsTest
{
protected:
    void SetUp() override
    {
        FinFormsTest::SetUp();
        SetUserDialogs(&dialogs);
        savedPacked = PackedMode;
        savedFolder = ReportsFolder;
        // From disk: the shipped templates and scripts and the queries the
        // documents are read by.
        CopyTree(SourceFolder() + QStringLiteral("/data/korvel/SQL"), reports.filePath(QStringLiteral("SQL")));
        CopyTree(SourceFolder() + QStringLiteral("/data/Reports"), reports.path());
        PackedMode = false;
        ReportsFolder = reports.path();
        SetDateWPeriod(Day(2026, 3, 1), Day(2026, 3, 31));
        SetDateClose(TDateTime());
    }

    void TearDown() override
    {
        CloseReports();
        FinFormsTest::TearDown();
        SetUserDialogs(nullptr);
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join(QLatin1Char('\n')).toStdString();
        PackedMode = savedPacked;
        ReportsFolder = savedFolder;
    }

    TObjectID Process(const QString &kod)
    {
        return IDFromValue(Scalar(QStringLiteral("select id from flow_process_in where kod = '%1'").arg(kod)));
    }

    static bool Locate(TFormBaseCxGrid *form, TObjectID id) { return form->ListController().LocateID(IDToStr(id)); }

    // The print forms the journal opened as windows of their own.
    static QList<TFormFinDocPrint *> Reports()
    {
        QList<TFormFinDocPrint *> found;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *report = qobject_cast<TFormFinDocPrint *>(widget); report && report->isVisible())
                found << report;
        return found;
    }

    static void CloseReports()
    {
        for (TFormFinDocPrint *report : Reports())
            report->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static QString PagesText(TFormFinDocPrint *form)
    {
        const TPreparedReport &report = form->Preview()->Report();
        QStringList pages;
        for (int page = 0; page < report.PageCount(); ++page)
            pages << report.PageText(page);
        return pages.join(QStringLiteral("\n<page>\n"));
    }

    // "Печать" of the journal on its current or selected rows: the text of
    // every page of the print form it opened, modally (as the money journals
    // do, printing the selected documents together) or as a window.
    static QString PrintFrom(TFormFlowcxDoc *journal, const char *formClass)
    {
        return Printed([journal] { journal->PrintDocuments(false, 0, false); }, formClass);
    }

    static QString Printed(const std::function<void()> &print, const char *formClass)
    {
        QPointer<TFormFinDocPrint> modal;
        QString text;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto *form = qobject_cast<TFormFinDocPrint *>(QApplication::activeModalWidget());
            if (!form || modal)
                return;
            modal = form;
            text = PagesText(form);
            EXPECT_STREQ(form->metaObject()->className(), formClass);
            form->close();
        });
        watch.start(10);
        print();
        watch.stop();
        if (modal || !text.isEmpty())
            return text;
        const QList<TFormFinDocPrint *> reports = Reports();
        if (reports.size() != 1) {
            ADD_FAILURE() << "print forms open: " << reports.size();
            return QString();
        }
        EXPECT_STREQ(reports.first()->metaObject()->className(), formClass);
        return PagesText(reports.first());
    }

    ScriptedDialogs dialogs;
    QTemporaryDir reports;
    bool savedPacked = false;
    QString savedFolder;
};

#define EXPECT_PRINTED(text, part)                                                                                     \
    EXPECT_TRUE((text).contains(part)) << (part).toStdString() << "\n" << (text).toStdString()
