/*
 * Moves checks between the database and files in three ways. LoadFinCheckXmlFolder takes the
 * incoming XML files one at a time, imports each in its own transaction and renames it according
 * to the outcome. ExportFinCheckToXML, called through the flow export factory, writes one check as
 * XML to a new file. WriteCheckStampFile writes a short text file with the fiscal number, named
 * after the XML file the check came from, which the import stores in the check. Failures travel as
 * exceptions, which the folder loader turns into a message.
 */
#include "receipts/cd_check_xml.h"

#include "document/flow_pd_doc.h"
#include "fiscal/fin_fiscal.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_services.h"
#include "fwobject.h"
#include "model/flow_process.h"
#include "model/flow_registry.h"
#include "rates/ref_currency.h"
#include "receipts/cd_check_xml_reader.h"
#include "receipts/fin_check.h"
#include "script/shared_data.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"
#include "txt/fw_codepage.h"
#include "xml/fw_xml.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

const QString NoticeTitle = QStringLiteral("Корвел");
constexpr int XmlNoticeInfo = 1;
constexpr int XmlNoticeError = 3;
const QString ReceiptCheckType = QStringLiteral("check");
const QString ShortDate = QStringLiteral("dd.MM.yyyy");

QString NumberText(double value)
{
    return XmlFormatFloat(value);
}

// The caller owns the returned list and has to hold it in a smart pointer, as FinCheckXmlData
// does.
TpdFiscalOperationsList *OperationsOf(TDMSession *session, TObjectID checkId)
{
    return ListBySQLFile<TpdFiscalOperationsList>(session, TpdFiscalOperations::Class(),
                                                  QStringLiteral("CreateByFinCheckID"),
                                                  {{QStringLiteral("FinCheckID"), QVariant::fromValue(checkId)}}, true);
}

// Creates one check with its lines from a parsed document. The process and the currency are looked
// up before the first Save, so a missing one throws before anything of this document is stored.
// Later failures rely on the caller's transaction. Either output list may be null.
void ImportDocument(TDMSession *session, const TFinCheckXmlDocument &document, const QString &fileName,
                    QList<TObjectID> *checkIds, QList<TFinCheckXmlLine> *lineData)
{
    TFWPtr<TpdFinCheck> check(TFWObject::Create<TpdFinCheck>(session));
    check->SetProcessStatusID(FlowStatus::Imported);
    check->SetDat(TDateTime::fromDate(QDate::currentDate()));
    TFWPtr<TpdProcessIn> process(TpdProcessIn::CreateByKod(session, document.typeOper));
    // An object without an identifier means that no process has this code; the check cannot be
    // stored without one.
    if (!process->HasID())
        throw Exception(QStringLiteral("Не найден б/п с кодом ") + document.typeOper);
    check->SetFlowProcessInID(process->GetID());
    TFWPtr<TpdFormBaseNsi> checkType(TFWObject::Create<TpdFormBaseNsi>(session));
    // Unlike the process and the currency, an unknown check type is not an error: the field is
    // just left unset.
    if (checkType->LoadByKeyValue(QVariantList{document.typeOper, QString()}))
        check->SetFinCheckTypeId(checkType->GetID());
    // Any other code leaves the payment type as the new check had it. FinCheckXmlData writes the
    // same two codes back.
    if (document.typeOpl == QLatin1String("CA"))
        check->SetTypeOpl(0);
    else if (document.typeOpl == QLatin1String("CC"))
        check->SetTypeOpl(1);
    // Zero stands for a receipt without a number of its own, and the check then takes the next
    // free one.
    check->SetNum(document.numCheck != 0 ? document.numCheck : check->GetNextNumber());
    check->SetAccepted(document.accepted);
    TFWPtr<TpdCurrency> currency(TFWObject::Create<TpdCurrency>(session));
    // An empty code is refused before the lookup, so it can never match a currency record by
    // accident.
    if (document.currency.isEmpty() || !currency->LoadByFilterValues(QStringLiteral("Kod"), {document.currency}))
        throw Exception(QStringLiteral("Не найдена валюта ") + document.currency);
    check->SetCurrencyId(currency->GetID());
    check->SetCourse(document.course);
    check->SetCheckXmlName(fileName);
    check->Save();
    if (checkIds)
        checkIds->append(check->GetID());
    for (const TFinCheckXmlPay &pay : document.pays) {
        TpdFinCheckLine *line = check->AddLine();
        line->SetNum(pay.docNum);
        line->SetDat(document.lineDate);
        line->SetName(pay.docName);
        line->SetInfo1(pay.info1);
        line->SetInfo2(pay.info2);
        line->SetPsum(pay.psum);
        line->Save();
        // Appended after the line's Save, so that the line's identifier can be handed over
        // together with the file type and ticket of its payment.
        if (lineData)
            lineData->append({pay.typeFile, pay.ticket, line->GetID()});
    }
    ShowTrayHint(NoticeTitle,
                 QStringLiteral("Загружена квитанция на оплату ") + NumberText(check->Num()) + QStringLiteral(" от ") +
                     DateToStr(check->Dat()),
                 XmlNoticeInfo);
}

} // namespace

// Imports every document of one file, each as a separate check. It opens no transaction itself:
// the caller needs one around the call if a failure in a later document is to undo the earlier
// ones.
void ImportFinCheckXml(TDMSession *session, const QString &filePath, QList<TObjectID> *checkIds,
                       QList<TFinCheckXmlLine> *lines)
{
    // The file's own name goes with the receipt, never a name the file gives.
    const QString fileName = QFileInfo(filePath).fileName();
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не удалось открыть файл ") + fileName + QStringLiteral(": ") +
                        file.errorString());
    // The file is read and parsed once, before the first document is imported, so an error raised
    // in parsing leaves no check behind.
    for (const TFinCheckXmlDocument &document : ReadFinCheckXml(file.readAll(), fileName))
        ImportDocument(session, document, fileName, checkIds, lines);
}

QByteArray FinCheckXmlData(TDMSession *session, TpdFinCheck *check)
{
    const TXmlNode xml = XmlNewDocument(QStringLiteral("export"));
    const TXmlNode root = XmlAddElement(xml.documentElement(), QStringLiteral("root"));
    const TXmlNode document = XmlAddElement(root, QStringLiteral("document"));
    document.setAttribute(QStringLiteral("type"), ReceiptCheckType);
    XmlAddElementText(document, QStringLiteral("doc_id"), IDToStr(check->GetID()));
    XmlAddElementText(document, QStringLiteral("dat"), check->Dat().toQDateTime().date().toString(ShortDate));
    // A missing report still produces the element, only empty; the check type and the currency
    // behave alike. The payment code and the fiscal number are instead left out when there is
    // nothing to write.
    XmlAddElementText(document, QStringLiteral("fr_num"),
                      check->FinCheckReportId().isNull() ? QString() : check->FinCheckReport()->FrNum());
    XmlAddElementText(document, QStringLiteral("type_oper"),
                      check->FinCheckTypeId().isNull() ? QString() : check->FinCheckType()->Kod());
    if (check->TypeOpl() == 0)
        XmlAddElementText(document, QStringLiteral("type_opl"), QStringLiteral("CA"));
    else if (check->TypeOpl() == 1)
        XmlAddElementText(document, QStringLiteral("type_opl"), QStringLiteral("CC"));
    TFWPtr<TpdFiscalOperationsList> operations(OperationsOf(session, check->GetID()));
    // Only the first fiscal operation supplies the number; a check with no operation gets no such
    // element.
    if (operations->GetCount() > 0)
        XmlAddElementText(document, QStringLiteral("num_check"), QString::number(operations->Item(0)->NumCheck()));
    XmlAddElementText(document, QStringLiteral("num"), NumberText(check->Num()));
    XmlAddElementText(document, QStringLiteral("accptd"), NumberText(check->PsumPay()));
    XmlAddElementText(document, QStringLiteral("currency"),
                      check->CurrencyPayId().isNull() ? QString() : check->CurrencyPay()->Kod());
    XmlAddElementText(document, QStringLiteral("course"), NumberText(check->CoursePay()));
    const TXmlNode pays = XmlAddElement(document, QStringLiteral("pays"));
    for (int i = 0; i < check->LineCount(); ++i) {
        TpdFinCheckLine *line = check->Line(i);
        // The element's text is the sum in the payment currency fields and its psum attribute the
        // line's own sum: with PsumPay 100 and Psum 90 the text is 100 and the attribute 90.
        const TXmlNode pay = XmlAddElementText(pays, QStringLiteral("pay"), NumberText(line->PsumPay()));
        pay.setAttribute(QStringLiteral("doc_num"), line->Num());
        pay.setAttribute(QStringLiteral("doc_name"), line->Name());
        pay.setAttribute(QStringLiteral("info1"), line->Info1());
        pay.setAttribute(QStringLiteral("info2"), line->Info2());
        pay.setAttribute(QStringLiteral("psum"), NumberText(line->Psum()));
        pay.setAttribute(QStringLiteral("sale_table"), line->SaleTable());
        pay.setAttribute(QStringLiteral("sale_id"), IDToStr(line->SaleID()));
    }
    return XmlSaveToData(xml);
}

QString FreeExportFileName(const QString &address, const QDateTime &time)
{
    // The address is used as a plain prefix, with no separator added, so a folder address has to
    // end with one for the file to land inside it. For a stem S the names tried are S.xml,
    // S_1.xml, S_2.xml and so on until one does not exist.
    const QString stem = address + time.toString(QStringLiteral("yyyy_MM_dd_hh_mm_ss"));
    QString name = stem + QStringLiteral(".xml");
    for (int i = 1; QFileInfo::exists(name); ++i)
        name = stem + QLatin1Char('_') + QString::number(i) + QStringLiteral(".xml");
    return name;
}

TObjectID ExportFinCheckToXML(TDMSession *session, const QString &, TPDObject *, TObjectID docID, TObjectID,
                              TpdProcessOut *processOut)
{
    try {
        TFWPtr<TpdFinCheck> check(TPDObject::CreateById<TpdFinCheck>(session, docID));
        if (!check->HasID())
            throw Exception(QStringLiteral("Не найден чек ") + IDToStr(docID));
        const QByteArray data = FinCheckXmlData(session, check.get());
        const QString name = FreeExportFileName(processOut->Address(), QDateTime::currentDateTime());
        // QSaveFile writes to a temporary file and puts it under the final name only on commit, so
        // a reader of the folder never meets a half-written export. The conditions run left to
        // right, so commit is reached only when every byte was accepted.
        QSaveFile file(name);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
            throw Exception(QStringLiteral("Не удалось записать файл ") + name + QStringLiteral(": ") +
                            file.errorString());
    } catch (const EAbort &) {
        // An abort passes on without a hint. Handlers are tried in order, so this one has to stay
        // ahead of the general one.
        throw;
    } catch (const std::exception &) {
        // Shown, and passed on so that the engine keeps the export undone.
        ShowTrayHint(NoticeTitle, QStringLiteral("Ошибка экспорта квитанции в XML"), XmlNoticeError);
        // The bare throw passes on the original exception object with its type and message; the
        // hint carries only a general text.
        throw;
    }
    ShowTrayHint(NoticeTitle, QStringLiteral("Квитанция успешно экспортирована в XML"), XmlNoticeInfo);
    return TObjectID();
}

void WriteCheckStampFile(TDMSession *session, TpdFinCheck *check)
{
    // A check that carries no XML file name has nothing to be stamped for, so this is a normal
    // exit, not an error.
    if (check->CheckXmlName().isEmpty())
        return;
    const QString constant = QStringLiteral("FIN_CHECK_XML_PATH_OUT");
    const QString folder = GetUserOrConstStr(constant).trimmed();
    if (folder.isEmpty())
        throw Exception(QStringLiteral("Не заполнена константа \"") + constant + QLatin1Char('"'));
    if (!QFileInfo(folder).isDir())
        throw Exception(QStringLiteral("Не создана директория ") + folder);
    // Only the file's own name counts: the stamp stays in the stamp folder.
    QString name = QFileInfo(check->CheckXmlName()).fileName();
    // Only the last ending is cut: "a.b.xml" becomes "a.b", and a name without a dot stays whole.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    const QString path = QDir(folder).filePath(name + QStringLiteral(".txt"));
    TFWPtr<TpdFiscalOperations> operation(TFWObject::Create<TpdFiscalOperations>(session));
    // The stamp consists of the fiscal number, so the check must already have a fiscal operation.
    // This is tested before the old stamp is removed, and a refusal therefore leaves that file in
    // place.
    if (!operation->LoadByFilterValues(QStringLiteral("FinCheckId"), {QVariant::fromValue(check->GetID())}))
        throw Exception(QStringLiteral("Чек не напечатан на фискальном регистраторе"));
    // Check number 57 on a register numbered 0012345 gives "0057-345". Padding never shortens, so
    // 12345 keeps its five digits, and a register number of fewer than three characters is used
    // whole.
    const QString text = QString::number(operation->NumCheck()).rightJustified(4, QLatin1Char('0')) + QLatin1Char('-') +
                         operation->RegisterNum().right(3) + QStringLiteral("\r\n");
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw Exception(QStringLiteral("Не удалось удалить файл ") + path);
    QSaveFile file(path);
    // The length is compared with the encoded bytes, not with the characters of the text, because
    // the bytes are what write counts.
    const QByteArray data = ToCp1251(text);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw Exception(QStringLiteral("Не удалось записать файл ") + path + QStringLiteral(": ") + file.errorString());
}

void RegisterFinCheckXmlExport()
{
    TFlowExportFactory *factory = TFlowExportFactory::Instance();
    // The factory is asked by name, so this text must stay equal to the one registered below, or a
    // repeated call would register the procedure again.
    if (factory->IndexOf(QStringLiteral("ExportFinCheckToXML")) >= 0)
        return;
    factory->RegisterProc(QStringLiteral("ExportFinCheckToXML"), &ExportFinCheckToXML,
                          QStringLiteral("Экспорт квитанции в xml"), &TpdFinCheck::Class(),
                          QStringLiteral("$Revision:1.2$"));
}

namespace {

// The file with its ending changed; an older file of that name goes.
void ChangeEnding(const QString &path, const QString &ending)
{
    const QFileInfo info(path);
    // completeBaseName drops only the last ending, so "a.b.xml" with ".bad" becomes "a.b.bad".
    const QString target = info.dir().filePath(info.completeBaseName() + ending);
    // QFile::rename refuses to overwrite, so an older target has to go first. If it cannot be
    // removed, the rename fails and the exception reports it.
    if (QFileInfo::exists(target))
        QFile::remove(target);
    if (!QFile::rename(path, target))
        throw Exception(QStringLiteral("Не удалось переименовать файл ") + info.fileName() + QStringLiteral(" в ") +
                        QFileInfo(target).fileName());
}

// The first "*.xml" file of the folder by the bytes of its name.
QString FirstReceiptFile(const QDir &folder)
{
    QStringList names = folder.entryList({QStringLiteral("*.xml")}, QDir::Files);
    if (names.isEmpty())
        return QString();
    // Comparing bytes makes the order independent of locale and file system: "10.xml" comes before
    // "9.xml", and "B.xml" before "a.xml".
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
    return folder.filePath(names.first());
}

} // namespace

// Works through the folder until no XML file is left, an import fails or an exception leaves the
// loop. The folder is listed anew for every file, so files that arrive meanwhile are taken too.
// Progress rests on ChangeEnding: a handled file no longer matches the filter, and a failed rename
// throws instead of letting the same file come round again.
void LoadFinCheckXmlFolder(TDMSession *session, const std::function<void()> &refreshed)
{
    const QString folder = GetUserOrConstStr(QStringLiteral("FIN_CHECK_XML_PATH")).trimmed();
    if (folder.isEmpty())
        throw Exception(QStringLiteral("Не настроен каталог загрузки чеков"));
    const QDir dir(folder);
    for (QString path = FirstReceiptFile(dir); !path.isEmpty(); path = FirstReceiptFile(dir)) {
        try {
            // One transaction per file: if any document in it fails, the guard is left without
            // Commit and the file's other documents are not committed either.
            TTransactionGuard transaction(session);
            ImportFinCheckXml(session, path);
            transaction.Commit();
        } catch (const EAbort &) {
            // An aborted import leaves the file with its ending, so the next load finds it again.
            throw;
        } catch (const Exception &error) {
            // The guard was already destroyed when the try block was left, so the transaction is
            // over before the message waits for the user. Loading stops at this file; the
            // remaining ones keep their ending for the next run.
            ChangeEnding(path, QStringLiteral(".bad"));
            ShowMsg(error.message());
            return;
        }
        // Renamed only after the commit, so the ending never marks a file whose checks were not
        // stored.
        ChangeEnding(path, QStringLiteral(".loaded"));
        // The callback is optional; an empty std::function would throw if called.
        if (refreshed)
            refreshed();
    }
}
