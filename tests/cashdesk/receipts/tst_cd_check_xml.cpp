// Receipt files on an embedded database: loading them into checks with
// their crossed texts, the refusals that name the file and store nothing,
// the folder loader's order and renames, the export procedure's file and
// its never-overwritten name, and the stamp file of a printed check.

#include "cd_check_process.h"
#include "fin_forms_fixture.h"

#include "fiscal/fin_fiscal.h"
#include "model/flow_books.h"
#include "model/flow_registry.h"
#include "receipts/cd_check_xml.h"
#include "receipts/fin_check.h"
#include "shell_session.h"
#include "txt/fw_codepage.h"
#include "script/shared_data.h"
#include "xml/fw_xml.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

const TObjectID XmlUsd = TObjectID::fromInt(-840);

QString Receipt(const QString &documents)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><export><root>") + documents +
           QStringLiteral("</root></export>");
}

// A receipt document of the process "CH" in USD with two pays.
QString Document(const QString &numCheck = QStringLiteral("15"), const QString &firstPay = QStringLiteral("10.5"),
                 const QString &type = QStringLiteral("check"), const QString &currency = QStringLiteral("USD"),
                 const QString &process = QStringLiteral("CH"))
{
    return QStringLiteral("<document type=\"%1\"><type_oper>%2</type_oper><type_opl>CC</type_opl>"
                          "<num_check>%3</num_check><accptd>12.5</accptd><currency>%4</currency>"
                          "<course>3.1</course><doc_dat>05.03.2026</doc_dat><pays>"
                          "<pay doc_num=\"A1\" doc_name=\"Билет\" info1=\"Минск\" info2=\"Москва\" "
                          "type_file=\"T\">%5</pay>"
                          "<pay doc_num=\"A2\" doc_name=\"Сбор\" info1=\"x\" info2=\"y\">2 000</pay>"
                          "<ticket>первый</ticket></pays></document>")
        .arg(type, process, numCheck, currency, firstPay);
}

class CheckXmlTest : public FinFormsTest
{
protected:
    void SetUp() override
    {
        FinFormsTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        processId = NewCheckProcess(session);
        session->Commit();
        SetShowMsgHandler([this](const QString &text) { shown << text; });
        SetTrayHintHandler([this](const QString &title, const QString &text, int icon) {
            hints << QStringLiteral("%1|%2|%3").arg(title, text).arg(icon);
        });
    }

    void TearDown() override
    {
        SetTrayHintHandler(nullptr);
        SetShowMsgHandler(nullptr);
        FinFormsTest::TearDown();
    }

    QString Write(const QString &name, const QByteArray &data)
    {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return file.fileName();
    }

    void SetConstant(const QString &kod, const QString &value)
    {
        static int id = 9900;
        Direct(QStringLiteral("delete from constants where kod = '%1'").arg(kod));
        Direct(QStringLiteral("insert into constants (id, Kod, Indication, fvalue, is_encoded) values (%1, '%2', 0, "
                              "'%3', 0)")
                   .arg(++id)
                   .arg(kod, value));
        LoadSessionConstants(session);
    }

    static QString Failure(const std::function<void()> &operation)
    {
        try {
            operation();
        } catch (const Exception &error) {
            return error.message();
        }
        return QString();
    }

    QStringList Files() { return QDir(folder.path()).entryList(QDir::Files, QDir::Name); }

    TFWPtr<TpdFinCheck> Loaded(TObjectID id) { return MakeOwned(TPDObject::CreateById<TpdFinCheck>(session, id)); }

    QTemporaryDir folder;
    TObjectID processId;
    QStringList shown;
    QStringList hints;
};

} // namespace

// A check per document: imported status, today's date, the process of
// type_oper, the card payment, its number, amount, currency and rate and
// the file's own name; lines with their texts crossed over, the document's
// date and the amount without blanks; the caller's lists and a notice.
TEST_F(CheckXmlTest, ImportReadsTheReceiptFormat)
{
    const QString path = Write(QStringLiteral("r.xml"), Receipt(Document() + Document(QStringLiteral("0"))).toUtf8());
    QList<TObjectID> ids;
    QList<TFinCheckXmlLine> lines;
    ImportFinCheckXml(session, path, &ids, &lines);
    session->Commit();
    ASSERT_EQ(ids.size(), 2);
    auto check = Loaded(ids.at(0));
    EXPECT_EQ(check->ProcessStatusID(), FlowStatus::Imported);
    EXPECT_EQ(check->Dat(), TDateTime::fromDate(QDate::currentDate()));
    EXPECT_EQ(check->FlowProcessInID(), processId);
    EXPECT_EQ(check->TypeOpl(), 1);
    EXPECT_EQ(check->Num(), 15);
    EXPECT_DOUBLE_EQ(check->Accepted(), 12.5);
    EXPECT_EQ(check->CurrencyId(), XmlUsd);
    EXPECT_DOUBLE_EQ(check->Course(), 3.1);
    EXPECT_EQ(check->CheckXmlName(), QStringLiteral("r.xml"));
    ASSERT_EQ(check->LineCount(), 2);
    TpdFinCheckLine *first = check->Line(0);
    EXPECT_EQ(first->Num(), QStringLiteral("A1"));
    EXPECT_EQ(first->Name(), QStringLiteral("Билет"));
    EXPECT_EQ(first->Info1(), QStringLiteral("Москва"));
    EXPECT_EQ(first->Info2(), QStringLiteral("Минск"));
    EXPECT_EQ(first->Dat(), TDateTime::fromDate(QDate(2026, 3, 5)));
    EXPECT_DOUBLE_EQ(first->Psum(), 10.5);
    EXPECT_DOUBLE_EQ(check->Line(1)->Psum(), 2000);
    // No number in the file takes the next of the process.
    EXPECT_EQ(Loaded(ids.at(1))->Num(), 1);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines.at(0).typeFile, QStringLiteral("T"));
    EXPECT_EQ(lines.at(0).ticket, QStringLiteral("первый"));
    EXPECT_EQ(lines.at(0).lineId, first->GetID());
    EXPECT_EQ(lines.at(1).ticket, QString());
    EXPECT_EQ(hints.first(), QStringLiteral("Корвел|Загружена квитанция на оплату 15 от ") +
                                 DateToStr(TDateTime::fromDate(QDate::currentDate())) + QStringLiteral("|1"));
}

// Every refusal names its cause; the caller's rollback leaves nothing.
TEST_F(CheckXmlTest, RefusalsNameTheirCause)
{
    const struct
    {
        const char *name;
        QByteArray data;
        QString message;
    } cases[] = {
        {"process.xml",
         Receipt(Document(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("check"), QStringLiteral("USD"),
                          QStringLiteral("ZZ")))
             .toUtf8(),
         QStringLiteral("Не найден б/п с кодом ZZ")},
        {"currency.xml",
         Receipt(Document(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("check"), QStringLiteral("XXX")))
             .toUtf8(),
         QStringLiteral("Не найдена валюта XXX")},
        {"negative.xml", Receipt(Document(QStringLiteral("1"), QStringLiteral("-5"))).toUtf8(),
         QStringLiteral("Сумма чека не может быть < 0\r\nДля возврата тэг type_oper = RS или RA")},
        {"order.xml",
         Receipt(Document() + Document(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("order"))).toUtf8(),
         QStringLiteral("Файл order.xml: документ типа \"order\" не является квитанцией на оплату")},
        {"broken.xml", Receipt(Document()).toUtf8().left(120), QStringLiteral("Файл broken.xml не является")},
        {"dtd.xml",
         QByteArray("<?xml version=\"1.0\"?><!DOCTYPE export [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                    "<export><root>&x;</root></export>"),
         QStringLiteral("Файл dtd.xml не является")},
    };
    for (const auto &item : cases) {
        const QString path = Write(QString::fromLatin1(item.name), item.data);
        const QString failure = Failure([&] {
            TTransactionGuard transaction(session);
            ImportFinCheckXml(session, path);
            transaction.Commit();
        });
        EXPECT_TRUE(failure.startsWith(item.message)) << item.name << ": " << failure.toStdString();
        EXPECT_EQ(Rows(QStringLiteral("fin_check")), 0) << item.name;
    }
}

// The loader takes the files in the order of their names, renames each
// ".loaded", and stops at a broken one, which becomes ".bad" with its
// message; the later files wait.
TEST_F(CheckXmlTest, LoaderKeepsNameOrderAndStopsAtABadFile)
{
    EXPECT_EQ(Failure([&] { LoadFinCheckXmlFolder(session); }), QStringLiteral("Не настроен каталог загрузки чеков"));
    SetConstant(QStringLiteral("FIN_CHECK_XML_PATH"), folder.path() + QLatin1Char('/'));
    Write(QStringLiteral("2026_01_02_10_00_00.xml"), Receipt(Document(QStringLiteral("2"))).toUtf8());
    Write(QStringLiteral("2026_01_01_10_00_00.xml"), Receipt(Document(QStringLiteral("1"))).toUtf8());
    Write(QStringLiteral("2026_01_03_10_00_00.xml"), QByteArray("not xml"));
    Write(QStringLiteral("2026_01_04_10_00_00.xml"), Receipt(Document(QStringLiteral("4"))).toUtf8());
    int refreshed = 0;
    LoadFinCheckXmlFolder(session, [&] { ++refreshed; });
    EXPECT_EQ(refreshed, 2);
    EXPECT_EQ(Files(),
              (QStringList{QStringLiteral("2026_01_01_10_00_00.loaded"), QStringLiteral("2026_01_02_10_00_00.loaded"),
                           QStringLiteral("2026_01_03_10_00_00.bad"), QStringLiteral("2026_01_04_10_00_00.xml")}));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().contains(QStringLiteral("2026_01_03_10_00_00.xml"))) << shown.first().toStdString();
    EXPECT_EQ(Rows(QStringLiteral("fin_check")), 2);
    EXPECT_EQ(Scalar(QStringLiteral("select min(num) from fin_check where check_xml_name = "
                                    "'2026_01_01_10_00_00.xml'"))
                  .toInt(),
              1);
}

// The export procedure writes the check as a receipt file under a
// time-stamped name in the entry's folder; a taken name gets "_1", "_2";
// a file imported back crosses the texts again and takes today's date.
TEST_F(CheckXmlTest, ExportWritesAReceiptFileAndNeverOverwrites)
{
    // The check type's code names the process the other system books it by.
    auto type = MakeOwned(New<TpdFormBaseNsi>());
    type->SetTableName(QStringLiteral("FIN_CHECK_TYPE"));
    type->SetKod(QStringLiteral("CH"));
    type->SetName(QStringLiteral("Продажа"));
    type->Save();
    auto check = MakeOwned(New<TpdFinCheck>());
    check->SetFlowProcessInID(processId);
    check->SetFinCheckTypeId(type->GetID());
    check->SetDat(TDateTime::fromDate(QDate(2026, 3, 10)));
    check->SetNum(7);
    check->SetCurrencyId(XmlUsd);
    check->SetCurrencyPayId(XmlUsd);
    check->SetTypeOpl(0);
    TpdFinCheckLine *line = check->AddLine();
    line->SetNum(QStringLiteral("N1"));
    line->SetName(QStringLiteral("Билет"));
    line->SetInfo1(QStringLiteral("один"));
    line->SetInfo2(QStringLiteral("два"));
    line->SetPsum(25.5);
    check->Save();
    auto operation = MakeOwned(New<TpdFiscalOperations>());
    operation->SetFinCheckId(check->GetID());
    operation->SetNumCheck(33);
    operation->SetRegisterNum(QStringLiteral("0012345"));
    operation->Save();
    session->Commit();

    const QByteArray data = FinCheckXmlData(session, check.get());
    EXPECT_TRUE(data.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    const TXmlNode xml = XmlLoadFromData(data);
    const TXmlNode document = XmlSelectNode(xml, QStringLiteral("/export/root/document"));
    QStringList order;
    for (const TXmlNode &child : XmlChildElements(document))
        order << child.name();
    EXPECT_EQ(order, (QStringList{"doc_id", "dat", "fr_num", "type_oper", "type_opl", "num_check", "num", "accptd",
                                  "currency", "course", "pays"}));
    EXPECT_EQ(XmlGetElementText(document, QStringLiteral("doc_id")), IDToStr(check->GetID()));
    EXPECT_EQ(XmlGetElementText(document, QStringLiteral("dat")), QStringLiteral("10.03.2026"));
    EXPECT_EQ(XmlGetElementText(document, QStringLiteral("type_oper")), QStringLiteral("CH"));
    EXPECT_EQ(XmlGetElementText(document, QStringLiteral("type_opl")), QStringLiteral("CA"));
    EXPECT_EQ(XmlGetElementText(document, QStringLiteral("num_check")), QStringLiteral("33"));
    const TXmlNode pay = XmlSelectNode(document, QStringLiteral("pays/pay"));
    EXPECT_EQ(pay.text(), QStringLiteral("25.5"));
    QStringList attributes;
    for (const auto &attribute : pay.attributes())
        attributes << attribute.first;
    EXPECT_EQ(attributes, (QStringList{"doc_num", "doc_name", "info1", "info2", "psum", "sale_table", "sale_id"}));

    // The entry's address is a row of the addresses' book.
    for (const QString &adres : {folder.path() + QLatin1Char('/'), folder.filePath(QStringLiteral("missing/"))}) {
        auto address = MakeOwned(New<TpdFlowAddress>());
        address->SetAdres(adres);
        address->Save();
    }
    session->Commit();
    TFWPtr<TpdProcessOut> entry(TFWObject::Create<TpdProcessOut>(session));
    entry->SetAddress(folder.path() + QLatin1Char('/'));
    const QDateTime time(QDate(2026, 3, 10), QTime(9, 5, 7));
    EXPECT_EQ(FreeExportFileName(entry->Address(), time), folder.filePath(QStringLiteral("2026_03_10_09_05_07.xml")));
    Write(QStringLiteral("2026_03_10_09_05_07.xml"), "old");
    Write(QStringLiteral("2026_03_10_09_05_07_1.xml"), "old");
    EXPECT_EQ(FreeExportFileName(entry->Address(), time), folder.filePath(QStringLiteral("2026_03_10_09_05_07_2.xml")));

    RegisterFinCheckXmlExport();
    TFlowExportFactory::Instance()->RunExportProc(QStringLiteral("ExportFinCheckToXML"), session, QString(), nullptr,
                                                  check->GetID(), TObjectID(), entry.get());
    EXPECT_EQ(hints.last(), QStringLiteral("Корвел|Квитанция успешно экспортирована в XML|1"));
    QStringList written = QDir(folder.path()).entryList({QStringLiteral("20*.xml")}, QDir::Files, QDir::Name);
    written.removeAll(QStringLiteral("2026_03_10_09_05_07.xml"));
    written.removeAll(QStringLiteral("2026_03_10_09_05_07_1.xml"));
    ASSERT_EQ(written.size(), 1);
    QList<TObjectID> ids;
    ImportFinCheckXml(session, folder.filePath(written.first()), &ids);
    auto back = Loaded(ids.first());
    EXPECT_EQ(back->Line(0)->Info1(), QStringLiteral("два"));
    EXPECT_EQ(back->Line(0)->Info2(), QStringLiteral("один"));
    EXPECT_EQ(back->Dat(), TDateTime::fromDate(QDate::currentDate()));
    session->Rollback();

    // A failed export is shown and passed on, so the export stays undone.
    entry->SetAddress(folder.filePath(QStringLiteral("missing/")));
    EXPECT_FALSE(Failure([&] {
                     TFlowExportFactory::Instance()->RunExportProc(QStringLiteral("ExportFinCheckToXML"), session,
                                                                   QString(), nullptr, check->GetID(), TObjectID(),
                                                                   entry.get());
                 }).isEmpty());
    EXPECT_EQ(hints.last(), QStringLiteral("Корвел|Ошибка экспорта квитанции в XML|3"));
}

// The stamp file: the fiscal number to four digits and the register's last
// three characters, in the stamp folder under the receipt's name, an older
// one replaced; its refusals; nothing for a check from no file.
TEST_F(CheckXmlTest, StampFileCarriesTheFiscalNumber)
{
    auto check = MakeOwned(New<TpdFinCheck>());
    check->SetFlowProcessInID(processId);
    check->Save();
    auto operation = MakeOwned(New<TpdFiscalOperations>());
    operation->SetFinCheckId(check->GetID());
    operation->SetNumCheck(7);
    operation->SetRegisterNum(QStringLiteral("0012345"));
    operation->Save();
    session->Commit();

    WriteCheckStampFile(session, check.get());
    EXPECT_TRUE(Files().isEmpty());
    // A name with folders in it still writes into the stamp folder only.
    check->SetCheckXmlName(QStringLiteral("../2026_01_01_10_00_00.xml"));
    EXPECT_EQ(Failure([&] { WriteCheckStampFile(session, check.get()); }),
              QStringLiteral("Не заполнена константа \"FIN_CHECK_XML_PATH_OUT\""));
    SetConstant(QStringLiteral("FIN_CHECK_XML_PATH_OUT"), folder.filePath(QStringLiteral("out")));
    EXPECT_EQ(Failure([&] { WriteCheckStampFile(session, check.get()); }),
              QStringLiteral("Не создана директория ") + folder.filePath(QStringLiteral("out")));
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("out")));
    Write(QStringLiteral("out/2026_01_01_10_00_00.txt"), "older text that is longer");
    WriteCheckStampFile(session, check.get());
    QFile stamp(folder.filePath(QStringLiteral("out/2026_01_01_10_00_00.txt")));
    ASSERT_TRUE(stamp.open(QIODevice::ReadOnly));
    EXPECT_EQ(stamp.readAll(), QByteArray("0007-345\r\n"));
    EXPECT_EQ(Files(), QStringList());
}
