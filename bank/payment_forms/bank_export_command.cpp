/*
 * Writes a set of payment orders to one text file through the writer of the chosen bank client.
 * Control passes from a status check over the whole set to the choice of a file, then to a loop
 * that hands each order to the writer. The session's progress handler, the wait form and the
 * caller's freeze callback are switched before the loop and switched back by one scope guard, so a
 * normal end and an exception leave by the same path.
 */
#include "payment_forms/bank_export_command.h"

#include "docs/bank_pd_doc.h"
#include "exchange/bank_bps.h"
#include "exchange/bank_prior.h"
#include "form_progress.h"
#include "fw_errors.h"
#include "script/shared_data.h"
#include "shell_session.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QScopeGuard>
#include <cmath>

namespace {

// The one hook shared by the setter and AskExportFile. As a function-local static it is built on
// first use, so it does not depend on the order of static initialisation.
TBankExportFileHook &ExportFileHook()
{
    static TBankExportFileHook hook;
    return hook;
}

QString AskExportFile(const QString &filter, const QString &folder, const QString &fileName)
{
    // A hook that is set replaces the dialog completely, so the export can run with no window
    // asking for a name.
    if (ExportFileHook())
        return ExportFileHook()(filter, folder, fileName);
    QFileDialog dialog(nullptr, QString(), folder, QStringLiteral("*.txt"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

void SetBankExportFileHook(TBankExportFileHook hook)
{
    ExportFileHook() = std::move(hook);
}

QString BankExportRefusalMessage()
{
    return QStringLiteral("Документы не могут быть экспортированы. \r\nРабота с док-том не завершена либо док-т "
                          "включен в выписку!");
}

QString ExportOrdersToBankFile(TDMSession *session, const std::vector<TFWPtr<TpdFlowDoc>> &docs,
                               const TBankExportRun &run)
{
    // The check runs before the dialog and before any file is touched, so one refused order stops
    // the whole set with nothing written.
    for (const TFWPtr<TpdFlowDoc> &doc : docs) {
        const TObjectID status = doc->ProcessStatusID();
        if (status == FlowStatus::InWork || status == BankDocStatus::Matched)
            throw Exception(BankExportRefusalMessage());
    }
    const bool bps = run.client == TBankClient::Bps;
    const QString folder =
        GetUserConstStr(bps ? QStringLiteral("BANK_EXP_BPS_DIR") : QStringLiteral("BANK_EXP_PRIOR_DIR"));
    const QString suggested = (bps ? QStringLiteral("BPS_") : QStringLiteral("Prior_")) + session->UserName +
                              QLatin1Char('_') +
                              QDateTime::currentDateTime().toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss"));
    const QString fileName = AskExportFile(QStringLiteral("*.txt|*.txt"), folder, suggested);
    if (fileName.isEmpty())
        return QString();

    // The handler is taken off the session while the orders are written; the loop reports through
    // this saved copy, and the guard puts it back.
    const TDMSession::TProgressEvent progress = session->OnProgress;
    session->OnProgress = nullptr;
    ShowWaitForm();
    if (run.freeze)
        run.freeze(true);
    QFile file(fileName);
    // Whatever happens once the file is there, the statuses written so far
    // are kept and the user is told where the file is.
    const auto finish = qScopeGuard([&] {
        // Closed first, so that the buffered text is on its way to the file before the statuses
        // are committed.
        file.close();
        if (run.freeze)
            run.freeze(false);
        HideWaitForm();
        session->OnProgress = progress;
        if (!file.fileName().isEmpty() && file.exists()) {
            session->Commit();
            const QString saved = QStringLiteral("Сохранено в ") + QFileInfo(file).absoluteFilePath();
            ShowTrayHint(QStringLiteral("Korvel3"),
                         bps ? saved : QStringLiteral("Экспорт платежных поручений (Приорбанк) \r\n") + saved, 1);
            if (run.refresh)
                run.refresh();
        }
    });
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw Exception(QStringLiteral("Не удалось создать файл ") + fileName);
    const int count = int(docs.size());
    const QString caption = (bps ? QStringLiteral("Экспорт платежных поручений (БПС банк) ")
                                 : QStringLiteral("Экспорт платежных поручений (Приорбанк) ")) +
                            QString::number(count);
    for (int i = 0; i < count; ++i) {
        if (progress) {
            bool cancel = false;
            // Counts the orders already done: of 8 orders the third (i = 2) reports 25 and the
            // last reports 88, so 100 is not reached here.
            progress(session, caption, i, quint16(std::lround(i * 100.0 / count)), cancel);
        }
        // A document of another class is skipped but keeps its place: if the second of three is
        // skipped, the writer gets the indexes 0 and 2.
        auto *order = dynamic_cast<TpdBankPdDoc *>(docs[i].get());
        if (!order)
            continue;
        if (bps)
            ExportPayDocToBps(session, order, &file, i);
        else
            ExportPayDocToPrior(session, order, &file, run.forcedType, i);
    }
    return fileName;
}
