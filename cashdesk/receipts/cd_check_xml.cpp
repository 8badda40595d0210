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
const QString CheckType = QStringLiteral("check");
const QString ShortDate = QStringLiteral("dd.MM.yyyy");

QString NumberText(double value)
{
    return XmlFormatFloat(value);
}

// A date of the short format; the empty date for anything else.
TDateTime ReadDate(const QString &text)
{
    const QDate date = QDate::fromString(text.trimmed(), ShortDate);
    return date.isValid() ? TDateTime::fromDate(date) : TDateTime();
}

TpdFiscalOperationsList *OperationsOf(TDMSession *session, TObjectID checkId)
{
    return ListBySQLFile<TpdFiscalOperationsList>(session, TpdFiscalOperations::Class(),
                                                  QStringLiteral("CreateByFinCheckID"),
                                                  {{QStringLiteral("FinCheckID"), QVariant::fromValue(checkId)}}, true);
}

void ImportDocument(TDMSession *session, const TXmlNode &document, const QString &fileName, QList<TObjectID> *checkIds,
                    QList<TFinCheckXmlLine> *lineData)
{
    TFWPtr<TpdFinCheck> check(TFWObject::Create<TpdFinCheck>(session));
    check->SetProcessStatusID(FlowStatus::Imported);
    check->SetDat(TDateTime::fromDate(QDate::currentDate()));
    const QString typeOper = XmlGetElementText(document, QStringLiteral("type_oper"));
    TFWPtr<TpdProcessIn> process(TpdProcessIn::CreateByKod(session, typeOper));
    if (!process->HasID())
        throw Exception(QStringLiteral("Не найден б/п с кодом ") + typeOper);
    check->SetFlowProcessInID(process->GetID());
    TFWPtr<TpdFormBaseNsi> checkType(TFWObject::Create<TpdFormBaseNsi>(session));
    if (checkType->LoadByKeyValue(QVariantList{typeOper, QString()}))
        check->SetFinCheckTypeId(checkType->GetID());
    const QString typeOpl = XmlGetElementText(document, QStringLiteral("type_opl"));
    if (typeOpl == QLatin1String("CA"))
        check->SetTypeOpl(0);
    else if (typeOpl == QLatin1String("CC"))
        check->SetTypeOpl(1);
    const double number = XmlGetElementFloat(document, QStringLiteral("num_check"));
    check->SetNum(number != 0 ? number : check->GetNextNumber());
    check->SetAccepted(XmlGetElementFloat(document, QStringLiteral("accptd")));
    const QString currencyKod = XmlGetElementText(document, QStringLiteral("currency"));
    TFWPtr<TpdCurrency> currency(TFWObject::Create<TpdCurrency>(session));
    if (currencyKod.isEmpty() || !currency->LoadByFilterValues(QStringLiteral("Kod"), {currencyKod}))
        throw Exception(QStringLiteral("Не найдена валюта ") + currencyKod);
    check->SetCurrencyId(currency->GetID());
    check->SetCourse(XmlGetElementFloat(document, QStringLiteral("course")));
    check->SetCheckXmlName(fileName);
    check->Save();
    if (checkIds)
        checkIds->append(check->GetID());

    const TDateTime lineDate = ReadDate(XmlGetElementText(document, QStringLiteral("doc_dat")));
    const TXmlNode pays = XmlSelectNode(document, QStringLiteral("pays"));
    const QList<TXmlNode> tickets = XmlChildElements(pays, QStringLiteral("ticket"));
    const QList<TXmlNode> items = XmlChildElements(pays, QStringLiteral("pay"));
    for (int i = 0; i < items.size(); ++i) {
        const TXmlNode &pay = items.at(i);
        TpdFinCheckLine *line = check->AddLine();
        line->SetNum(pay.attribute(QStringLiteral("doc_num")));
        line->SetDat(lineDate);
        line->SetName(pay.attribute(QStringLiteral("doc_name")));
        line->SetInfo2(pay.attribute(QStringLiteral("info1")));
        line->SetInfo1(pay.attribute(QStringLiteral("info2")));
        const double psum = XmlTextToFloat(RemoveSpaces(pay.text()));
        if (psum < 0)
            throw Exception(QStringLiteral("Сумма чека не может быть < 0\r\nДля возврата тэг type_oper = RS или RA"));
        line->SetPsum(psum);
        line->Save();
        if (lineData)
            lineData->append({pay.attribute(QStringLiteral("type_file")),
                              i < tickets.size() ? tickets.at(i).text() : QString(), line->GetID()});
    }
    ShowTrayHint(NoticeTitle,
                 QStringLiteral("Загружена квитанция на оплату ") + NumberText(check->Num()) + QStringLiteral(" от ") +
                     DateToStr(check->Dat()),
                 XmlNoticeInfo);
}

} // namespace

void ImportFinCheckXml(TDMSession *session, const QString &filePath, QList<TObjectID> *checkIds,
                       QList<TFinCheckXmlLine> *lines)
{
    const QString fileName = QFileInfo(filePath).fileName();
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Не удалось открыть файл ") + fileName + QStringLiteral(": ") +
                        file.errorString());
    QString error;
    const TXmlNode xml = XmlLoadFromData(file.readAll(), &error);
    if (xml.isNull())
        throw Exception(QStringLiteral("Файл ") + fileName + QStringLiteral(" не является квитанцией в формате XML: ") +
                        error);
    const QList<TXmlNode> roots =
        XmlChildElements(XmlSelectNode(xml, QStringLiteral("/export")), QStringLiteral("root"));
    // The file's own name goes with the receipt, never a name the file gives.
    if (!roots.isEmpty())
        XmlAddElementText(roots.first(), QStringLiteral("file_name"), fileName);
    for (const TXmlNode &root : roots) {
        for (const TXmlNode &document : XmlChildElements(root, QStringLiteral("document"))) {
            const QString type = document.attribute(QStringLiteral("type"));
            if (type != CheckType)
                throw Exception(QStringLiteral("Файл ") + fileName + QStringLiteral(": документ типа \"") + type +
                                QStringLiteral("\" не является квитанцией на оплату"));
            ImportDocument(session, document, fileName, checkIds, lines);
        }
    }
}

QByteArray FinCheckXmlData(TDMSession *session, TpdFinCheck *check)
{
    const TXmlNode xml = XmlNewDocument(QStringLiteral("export"));
    const TXmlNode root = XmlAddElement(xml.documentElement(), QStringLiteral("root"));
    const TXmlNode document = XmlAddElement(root, QStringLiteral("document"));
    document.setAttribute(QStringLiteral("type"), CheckType);
    XmlAddElementText(document, QStringLiteral("doc_id"), IDToStr(check->GetID()));
    XmlAddElementText(document, QStringLiteral("dat"), check->Dat().toQDateTime().date().toString(ShortDate));
    XmlAddElementText(document, QStringLiteral("fr_num"),
                      check->FinCheckReportId().isNull() ? QString() : check->FinCheckReport()->FrNum());
    XmlAddElementText(document, QStringLiteral("type_oper"),
                      check->FinCheckTypeId().isNull() ? QString() : check->FinCheckType()->Kod());
    if (check->TypeOpl() == 0)
        XmlAddElementText(document, QStringLiteral("type_opl"), QStringLiteral("CA"));
    else if (check->TypeOpl() == 1)
        XmlAddElementText(document, QStringLiteral("type_opl"), QStringLiteral("CC"));
    TFWPtr<TpdFiscalOperationsList> operations(OperationsOf(session, check->GetID()));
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
        QSaveFile file(name);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
            throw Exception(QStringLiteral("Не удалось записать файл ") + name + QStringLiteral(": ") +
                            file.errorString());
    } catch (const EAbort &) {
        throw;
    } catch (const std::exception &) {
        // Shown, and passed on so that the engine keeps the export undone.
        ShowTrayHint(NoticeTitle, QStringLiteral("Ошибка экспорта квитанции в XML"), XmlNoticeError);
        throw;
    }
    ShowTrayHint(NoticeTitle, QStringLiteral("Квитанция успешно экспортирована в XML"), XmlNoticeInfo);
    return TObjectID();
}

void WriteCheckStampFile(TDMSession *session, TpdFinCheck *check)
{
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
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    const QString path = QDir(folder).filePath(name + QStringLiteral(".txt"));
    TFWPtr<TpdFiscalOperations> operation(TFWObject::Create<TpdFiscalOperations>(session));
    if (!operation->LoadByFilterValues(QStringLiteral("FinCheckId"), {QVariant::fromValue(check->GetID())}))
        throw Exception(QStringLiteral("Чек не напечатан на фискальном регистраторе"));
    const QString text = QString::number(operation->NumCheck()).rightJustified(4, QLatin1Char('0')) + QLatin1Char('-') +
                         operation->RegisterNum().right(3) + QStringLiteral("\r\n");
    if (QFileInfo::exists(path) && !QFile::remove(path))
        throw Exception(QStringLiteral("Не удалось удалить файл ") + path);
    QSaveFile file(path);
    const QByteArray data = ToCp1251(text);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw Exception(QStringLiteral("Не удалось записать файл ") + path + QStringLiteral(": ") + file.errorString());
}

void RegisterFinCheckXmlExport()
{
    TFlowExportFactory *factory = TFlowExportFactory::Instance();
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
    const QString target = info.dir().filePath(info.completeBaseName() + ending);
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
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return a.toUtf8() < b.toUtf8(); });
    return folder.filePath(names.first());
}

} // namespace

void LoadFinCheckXmlFolder(TDMSession *session, const std::function<void()> &refreshed)
{
    const QString folder = GetUserOrConstStr(QStringLiteral("FIN_CHECK_XML_PATH")).trimmed();
    if (folder.isEmpty())
        throw Exception(QStringLiteral("Не настроен каталог загрузки чеков"));
    const QDir dir(folder);
    for (QString path = FirstReceiptFile(dir); !path.isEmpty(); path = FirstReceiptFile(dir)) {
        try {
            TTransactionGuard transaction(session);
            ImportFinCheckXml(session, path);
            transaction.Commit();
        } catch (const EAbort &) {
            throw;
        } catch (const Exception &error) {
            ChangeEnding(path, QStringLiteral(".bad"));
            ShowMsg(error.message());
            return;
        }
        ChangeEnding(path, QStringLiteral(".loaded"));
        if (refreshed)
            refreshed();
    }
}
