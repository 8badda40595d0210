// The text and XML forms of a business process, written byte for byte and
// read back into a second database.

#include "flow_fixture.h"

#include "xml/fw_xml.h"
#include "txt/fw_codepage.h"

#include <gtest/gtest.h>

namespace {

// SetUp builds one process, PAY, with an entry of each kind the tests look at and commits it in
// the first database. The tests write it out as text or XML, read the result into new TpdProcessIn
// objects, mostly in a second database, and compare entries through Entries. Several values are
// there because one form drops them and the other keeps them, so changing a value in SetUp usually
// means changing ExpectedText or the XML checks too.
class FlowFileTest : public FlowTest
{
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        auto address = MakeOwned(New<TpdFlowAddress>());
        address->SetAdres(QStringLiteral("\\\\srv\\in"));
        address->Save();
        auto sequence = MakeOwned(New<TpdSequences>());
        sequence->SetName(QStringLiteral("Платёжки"));
        sequence->TypeObject()->SetValueIndex(TpdSequences::pkMonth);
        sequence->SetVal(41);
        sequence->Save();

        process = NewProcess(QStringLiteral("PAY"), 0, QStringLiteral("TpdPay"), QStringLiteral("TFormPay"));
        process->SetLoading(true);
        // The node is identified by -7011 while the files carry its number, 7011. Both are set
        // here, and TextErrorsNameTheLine passes the negative identifier again to name the same
        // node.
        process->SetTreeID(TObjectID::fromInt(-7011));
        process->SetTreeNum(7011);
        process->SetLoading(false);
        process->SetName(QStringLiteral("Платёж"));
        process->SetIsLoged(1);
        process->SetProcCreate(QStringLiteral("CreatePay"));
        process->SetSequenceID(sequence->GetID());
        AddEntry(process, fekOpen, QStringLiteral("OpenPay"))->SetName(QStringLiteral("Откр"));
        // The closing 1 is the Disable flag. The XML form brings it back as 1, the text form as 0,
        // so this entry shows the difference between the two.
        AddEntry(process, fekClose, QStringLiteral("ClosePay"), 0, 1)->SetName(QStringLiteral("Закр"));
        TpdProcessOut *check = AddEntry(process, fekCheck, QStringLiteral("CheckPay"));
        check->SetName(QStringLiteral("Сумма"));
        check->SetFilePath(QStringLiteral("check.sql"));
        // Neither form carries the file name of a check entry: after the XML round trip FileName
        // is expected to be empty, while FilePath, check.sql, survives.
        check->SetFileName(QStringLiteral("lost.sql"));
        check->TypeCheck()->SetValueIndex(3);
        // Change entries are written to neither form. This one must therefore be missing from
        // ExpectedText, from the XML tags and from the copy.
        AddEntry(process, fekUpdateDoc, QStringLiteral("ChangePay"));
        TpdProcessOut *out = AddEntry(process, fekExport, QStringLiteral("ExportPay"));
        out->SetName(QStringLiteral("Эксп"));
        out->SetAddress(QStringLiteral("\\\\srv\\in"));
        out->SetFileName(QStringLiteral("pay.dbf"));
        out->SetKodNextProcess(QStringLiteral("BANK_ORDER_LONG_CODE"));
        out->SetInExt(1);
        // Only the XML form carries this code; ExpectedText has no line for it.
        out->SetOrgKod(QStringLiteral("ORG1"));
        TpdProcessOut *print = AddEntry(process, fekPrint, QStringLiteral("PrintPay"));
        print->SetName(QStringLiteral("Печать"));
        // In the text form the "Info=" line holds the entry's Name, here "Печать", and this value
        // is not written. The XML form keeps it.
        print->SetInfo(QStringLiteral("A4"));
        print->SetFilePath(QStringLiteral("rep\\pay.fr3"));
        // Left out of both files: the user is not in the group.
        AddEntry(process, fekOpen, QStringLiteral("OpenKassa"), 903);
        process->Save();
        // The check entry gets its identifier with the save above.
        out->SetCheckProcID(check->GetID());
        process->Save();
        session->Commit();
    }

    // Cuts a text into the list of lines LoadFromText takes. ExpectedText ends with a blank line,
    // so the split leaves two empty strings at the end; without them 26 lines remain, and the end
    // index can be compared with the list size.
    static QStringList Block(const QString &text)
    {
        QStringList lines = text.split(QStringLiteral("\r\n"));
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    // A database that has no processes; the address exists there unless not asked.
    TSDSession *Other(bool withAddress = true)
    {
        // The address is stored in capitals on purpose: a read has to match \\srv\in to it, and
        // the copy then shows the spelling of this database, which proves that the address was
        // looked up and not copied from the file.
        TSDSession *other = OpenOtherDatabase();
        if (withAddress) {
            auto address = MakeOwned(New<TpdFlowAddress>(other));
            address->SetAdres(QStringLiteral("\\\\SRV\\IN"));
            address->Save();
        }
        return other;
    }

    // Gives each entry of a kind as "procedure|name|disable|path", for example "ClosePay|Закр|1|"
    // with an empty path. The result is sorted, so comparisons don't depend on the order in which
    // the list returns its entries.
    static QStringList Entries(TpdProcessIn *in, int kind)
    {
        QStringList result;
        auto list = MakeOwned(TpdProcessOutList::CreateByKind(in->GetSession(), kind, in->GetID(), false));
        for (int i = 0; i < list->GetCount(); ++i) {
            TpdProcessOut *entry = list->Item(i);
            result << QStringLiteral("%1|%2|%3|%4")
                          .arg(entry->ProcExport(), entry->Name())
                          .arg(entry->Disable())
                          .arg(entry->FilePath());
        }
        result.sort();
        return result;
    }

    TpdProcessIn *process = nullptr;
};

// Serves both as the expected output and as the input of the reading tests. Entry details start
// with a tab, an empty value such as ProcImport still gets its line, and the check and change
// entries are absent. The last blank line is written only when SaveToText is called with true.
const QString ExpectedText = QStringLiteral("Code=PAY\r\n"
                                            "Tree=7011\r\n"
                                            "TreeName=Единицы измерения\r\n"
                                            "Name=Платёж\r\n"
                                            "Log=1\r\n"
                                            "NotClose=0\r\n"
                                            "Sequence=Платёжки\r\n"
                                            "SequenceType=месяц\r\n"
                                            "PD=TpdPay\r\n"
                                            "Form=TFormPay\r\n"
                                            "ProcCreate=CreatePay\r\n"
                                            "ProcImport=\r\n"
                                            "ProcOpen=OpenPay\r\n"
                                            "\tInfo=Откр\r\n"
                                            "ProcClose=ClosePay\r\n"
                                            "\tInfo=Закр\r\n"
                                            "ProcExport=ExportPay\r\n"
                                            "\tInfo=Эксп\r\n"
                                            "\tAddress=\\\\srv\\in\r\n"
                                            "\tFileName=pay.dbf\r\n"
                                            "\tProcessTo=BANK_ORDER_LONG_CODE\r\n"
                                            "\tInternal=1\r\n"
                                            "\tNotAntiExport=0\r\n"
                                            "Print=PrintPay\r\n"
                                            "\tInfo=Печать\r\n"
                                            "\tPath=rep\\pay.fr3\r\n"
                                            "\r\n");

} // namespace

TEST_F(FlowFileTest, TextIsWrittenLineByLine)
{
    QString text;
    process->SaveToText(true, text);
    EXPECT_EQ(text, ExpectedText);
    // The file is Windows-1251: "ё" is one byte.
    const QByteArray bytes = ToCp1251(text);
    // The six letters of "Платёж" must give exactly six bytes, with 0xB8 for "ё"; UTF-8 would give
    // twelve.
    EXPECT_TRUE(bytes.contains(QByteArray("Name=\xcf\xeb\xe0\xf2\xb8\xe6\r\n")));
    QString noBlank;
    process->SaveToText(false, noBlank);
    EXPECT_EQ(noBlank + QStringLiteral("\r\n"), ExpectedText);
}

TEST_F(FlowFileTest, TextReadIntoAnotherDatabaseKeepsHeaderAndEntries)
{
    TSDSession *other = Other();
    const QStringList lines = Block(ExpectedText);
    auto copy = MakeOwned(New<TpdProcessIn>(other));
    int index = 0;
    // The index goes in as the first line of the block and comes out one past the last line used,
    // here 26. With an empty node identifier the tree node is taken from the "Tree=" line.
    copy->LoadFromText(lines, index, TObjectID());
    EXPECT_EQ(index, lines.size());

    QString written;
    copy->SaveToText(true, written);
    // The address is the one of this database, found without regard to case.
    EXPECT_EQ(written, QString(ExpectedText).replace(QStringLiteral("\\\\srv\\in"), QStringLiteral("\\\\SRV\\IN")));
    // A missing sequence is made with its period kind, starting at 0.
    EXPECT_EQ(copy->Sequence()->Val(), 0);
    // The kind is rebuilt from the word "месяц" in the file. The counter is not in the file, so
    // the source's 41 must not appear in the copy.
    EXPECT_EQ(copy->Sequence()->PeriodKind(), int(TpdSequences::pkMonth));
    // The text form carries no Disable: the close entry comes back enabled.
    EXPECT_EQ(Entries(copy.get(), fekClose), QStringList{"ClosePay|Закр|0|"});
    EXPECT_TRUE(Entries(copy.get(), fekCheck).isEmpty());

    // Read again into the same code: entries are replaced, change entries kept.
    auto change = MakeOwned(New<TpdProcessOut>(other));
    // This entry exists only in the second database. It has to be saved before the second read, or
    // that read would have nothing to keep.
    change->SetProcessInID(copy->GetID());
    change->TypeObject()->SetValueIndex(fekUpdateDoc);
    change->SetProcExport(QStringLiteral("ChangeThere"));
    change->Save();
    auto again = MakeOwned(New<TpdProcessIn>(other));
    // The first read left the index at the end of the list, so it must go back to 0 before the
    // same lines are read again.
    index = 0;
    again->LoadFromText(lines, index, TObjectID());
    // An equal identifier means the second read found the process by its code, PAY, and took it
    // over rather than adding another one.
    EXPECT_EQ(again->GetID(), copy->GetID());
    EXPECT_EQ(Entries(again.get(), fekOpen), QStringList{"OpenPay|Откр|0|"});
    EXPECT_EQ(Entries(again.get(), fekExport).size(), 1);
    EXPECT_EQ(Entries(again.get(), fekUpdateDoc), QStringList{"ChangeThere||0|"});
}

TEST_F(FlowFileTest, TextErrorsNameTheLine)
{
    // Without the address in this database the "Address=" line cannot be resolved. The error
    // quotes that line as it stands, including its leading tab.
    TSDSession *other = Other(false);
    QStringList lines = Block(ExpectedText);
    auto copy = MakeOwned(New<TpdProcessIn>(other));
    int index = 0;
    try {
        copy->LoadFromText(lines, index, TObjectID());
        // FAIL records the failure and returns from the test, so a read that throws nothing does
        // not go on to the later cases.
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Некорректный файл для импорта. \r\n\tAddress=\\\\srv\\in"));
    }

    // The address is still missing here, yet the error expected is the one about the node: the
    // tree lines are checked before the entries are reached.
    lines[1] = QStringLiteral("Tree=1234");
    lines[2] = QStringLiteral("TreeName=Нет");
    auto unknown = MakeOwned(New<TpdProcessIn>(other));
    index = 0;
    try {
        unknown->LoadFromText(lines, index, TObjectID());
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Узел дерева № 1234 Нет не найден."));
    }

    // Keeps the twelve header lines, Code to ProcImport, so "Garbage" stands at index 12. The
    // valid ProcOpen line after it must not be reached in either case below.
    lines = Block(ExpectedText).mid(0, 12);
    lines << QStringLiteral("Garbage") << QStringLiteral("ProcOpen=X");
    auto bad = MakeOwned(New<TpdProcessIn>(session));
    index = 0;
    try {
        bad->LoadFromText(lines, index, TObjectID());
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Некорректный файл для импорта. \r\nGarbage"));
    }
    // With a node given, an unknown line ends the block instead.
    auto ofNode = MakeOwned(New<TpdProcessIn>(session));
    index = 0;
    ofNode->LoadFromText(lines, index, TObjectID::fromInt(-7011));
    // The index stays on the unknown line, which is left unread for the caller.
    EXPECT_EQ(index, 12);
    EXPECT_EQ(ofNode->TreeNum(), 7011);
    EXPECT_EQ(ofNode->PDSClass(), QStringLiteral("TpdPay"));
}

TEST_F(FlowFileTest, XmlRoundTripKeepsChecksAndDisable)
{
    TXmlNode document = XmlNewDocument(QStringLiteral("processes"));
    process->SaveToXml(document.documentElement());
    const QByteArray data = XmlSaveToData(document, true);
    const TXmlNode written = XmlChildElements(document.documentElement(), QStringLiteral("process")).value(0);
    ASSERT_FALSE(written.isNull());
    QStringList tags;
    for (const TXmlNode &child : XmlChildElements(written))
        tags << child.name();
    // Fixes the order of the tags: twelve header tags, then the entries. Unlike the text form
    // there is a ProcCheck, and the print entry is called ProcessPrint. The single ProcOpen shows
    // that OpenKassa was left out.
    EXPECT_EQ(tags, (QStringList{"Code", "Tree", "TreeName", "Name", "Log", "NotClose", "Sequence", "SequenceType",
                                 "PD", "Form", "ProcCreate", "ProcImport", "ProcOpen", "ProcClose", "ProcCheck",
                                 "ProcExport", "ProcessPrint"}));

    // A file bringing a document type declaration (and so maybe entities) is refused.
    EXPECT_TRUE(XmlLoadFromData(QByteArray("<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY e SYSTEM "
                                           "\"file:///etc/passwd\">]><processes><process><Code>&e;</Code>"
                                           "</process></processes>"))
                    .isNull());

    TSDSession *other = Other();
    const TXmlNode read = XmlLoadFromData(data);
    ASSERT_FALSE(read.isNull());
    const TXmlNode readProcess = XmlChildElements(read.documentElement(), QStringLiteral("process")).value(0);
    auto copy = MakeOwned(New<TpdProcessIn>(other));
    copy->LoadFromXml(readProcess, TObjectID());
    EXPECT_EQ(copy->Kod(), QStringLiteral("PAY"));
    EXPECT_EQ(copy->TreeNum(), 7011);
    EXPECT_EQ(copy->SequenceName(), QStringLiteral("Платёжки"));
    // Disable is 1 here, where the text form gave 0 for the same entry.
    EXPECT_EQ(Entries(copy.get(), fekClose), QStringList{"ClosePay|Закр|1|"});
    EXPECT_EQ(Entries(copy.get(), fekCheck), QStringList{"CheckPay|Сумма|0|check.sql"});
    EXPECT_EQ(Entries(copy.get(), fekUpdateDoc), QStringList());

    auto outs = MakeOwned(TpdProcessOutList::CreateByKind(other, fekExport, copy->GetID(), false));
    // An assertion that ends the test, because the lines below take Item(0).
    ASSERT_EQ(outs->GetCount(), 1);
    // The link set in SetUp by identifier must lead to the check entry of the copy. It is compared
    // by procedure name, since entries get their identifiers when they are saved in their own
    // database.
    EXPECT_EQ(outs->Item(0)->CheckProc()->ProcExport(), QStringLiteral("CheckPay"));
    EXPECT_EQ(outs->Item(0)->OrgKod(), QStringLiteral("ORG1"));
    EXPECT_EQ(outs->Item(0)->Address(), QStringLiteral("\\\\SRV\\IN"));
    auto checks = MakeOwned(TpdProcessOutList::CreateByKind(other, fekCheck, copy->GetID(), false));
    EXPECT_EQ(checks->Item(0)->TypeCheck()->ValueIndex(), 3);
    EXPECT_TRUE(checks->Item(0)->FileName().isEmpty());
    auto prints = MakeOwned(TpdProcessOutList::CreateByKind(other, fekPrint, copy->GetID(), false));
    EXPECT_EQ(prints->Item(0)->Info(), QStringLiteral("A4"));

    // Read twice: every kind the XML carries is replaced, checks included.
    auto again = MakeOwned(New<TpdProcessIn>(other));
    // The same parsed node is read again into a new object. A count of 1 afterwards shows that the
    // old entries were replaced and not added to.
    again->LoadFromXml(readProcess, TObjectID());
    EXPECT_EQ(Entries(again.get(), fekCheck).size(), 1);
    EXPECT_EQ(Entries(again.get(), fekOpen).size(), 1);
}
