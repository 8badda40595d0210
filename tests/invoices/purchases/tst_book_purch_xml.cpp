// The purchases book as the tax authority's file: written with the layout a
// namespace-aware reader expects, read back with every field, refused whole
// when it is another payer's, an error answer, broken or incomplete, and
// exported from the register of financial documents.

#include "purchases_fixture.h"

#include "model/flow_books.h"
#include "model/flow_registry.h"
#include "purchases/inv_book_purch_fill.h"

#include "script/script_value.h"

#include <QLocale>
#include <QScopeGuard>
#include <QXmlStreamReader>

namespace {

// The name of a row element; the names of its cells are this one with a suffix such as c2 or c4_1.
const QString BpRow = QStringLiteral("BookPurchasesReportPayers_v1_t001_ri");
const QString BpTable = QStringLiteral("BookPurchasesReportPayers_v1_t001");

// The elements and attributes of a file as a namespace-aware reader sees
// them: "{uri}name" for a name in a namespace, "name=value" for attributes.
struct TBpSeen
{
    // Kept in document order, so a comparison with a list checks the order of the attributes too.
    // Namespace declarations are not among them, since the stream reader reports those apart from
    // the attributes.
    QStringList rootAttributes;
    QString rootNamespace;
    // A default namespace declared on the root is inherited by the elements below it unless they
    // switch it off with an empty xmlns. A name in this list is therefore an element that was left
    // in a namespace.
    QStringList namespacedBelowRoot;
    // Keyed by the element's name alone: of several elements with the same name the last text
    // stays, so with several rows a cell's value comes from the last row that has text in it. An
    // element without text has no entry and looks up as an empty string.
    QMap<QString, QString> values;
    QStringList rowChildren;
    QStringList tableChildren;
    bool hasDeclaration = false;
};

// Walks the file once and sorts the elements by depth: 1 is the root, 2 the header elements and
// the table, 3 the rows and totals, 4 the cells of a row. It uses EXPECT and not ASSERT because a
// fatal assertion cannot return from a function that has a result. A file that can't be opened
// therefore goes on as empty data and is reported again as a parse error at the end.
TBpSeen ReadBpAware(const QString &fileName)
{
    QFile file(fileName);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    TBpSeen seen;
    seen.hasDeclaration = data.startsWith("<?xml");
    QXmlStreamReader reader(data);
    int depth = 0;
    QString current;
    bool inFirstRow = false;
    bool firstRowDone = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            ++depth;
            const QString name = reader.name().toString();
            if (depth == 1) {
                seen.rootNamespace = reader.namespaceUri().toString();
                for (const QXmlStreamAttribute &a : reader.attributes())
                    seen.rootAttributes << a.name().toString() + QLatin1Char('=') + a.value().toString();
            } else if (!reader.namespaceUri().isEmpty()) {
                seen.namespacedBelowRoot << name;
            }
            if (depth == 3)
                seen.tableChildren << name;
            // The flag is raised at the start tag of the first row and lowered at its end tag, so
            // rowChildren holds the cells of that row and not those of the rows after it.
            if (depth == 3 && name == BpRow && !firstRowDone)
                inFirstRow = true;
            if (depth == 4 && inFirstRow)
                seen.rowChildren << name;
            current = name;
        } else if (reader.isEndElement()) {
            // Tested before the depth is lowered: at the end tag of a row the depth still is 3,
            // the same as at its start tag.
            if (depth == 3 && inFirstRow) {
                inFirstRow = false;
                firstRowDone = true;
            }
            --depth;
        } else if (reader.isCharacters() && !reader.isWhitespace() && depth >= 2) {
            // Blank text between elements is skipped; otherwise the indentation after an end tag
            // would be stored under the element read last, as current is not reset there.
            seen.values[current] = reader.text().toString();
        }
    }
    // The loop also ends on a parse error, so without this check a broken file would pass for a
    // short one.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return seen;
}

// Composes input files from parts: Cell makes one element of a row, RowText wraps cells into a
// row, Header makes the header elements and File puts all of it into a root. A test can spoil or
// leave out one part while the rest stays acceptable. The texts are inserted as they are, without
// escaping, so they must already be valid XML content.
class BookPurchasesXml : public PurchasesTest
{
protected:
    // Runs the reader and returns the id of the book it stored, or a null id when it reports no
    // success. Exceptions of the reader pass through to the test.
    TObjectID Read(const QString &name, bool *success = nullptr)
    {
        bool done = false;
        ReadBookPurchasesXml(session, Path(name), done);
        if (success)
            *success = done;
        // The new book is taken to be the one with the highest id, which holds as long as ids grow
        // and nothing else adds a book in between.
        return done ? IDFromValue(Value(QStringLiteral("select max(fin_book_purch_id) from fin_book_purch")))
                    : TObjectID();
    }

    // A book file of the own payer with the header elements and the rows.
    QByteArray File(const QString &header, const QString &rows = QString(),
                    const QString &rootAttributes = QStringLiteral("UNP=\"190000001\" period=\"4\" year=\"2010\""))
    {
        // The root has a default namespace and the table element switches it off again, so the
        // rows inside are in no namespace, just like the header elements. The default attributes
        // name the payer number that SetUp stores and April 2010.
        return (QStringLiteral("<BookPurchasesReportPayers xmlns=\"urn:x\" version=\"1\" ") + rootAttributes +
                QStringLiteral(">") + header + QStringLiteral("<") + BpTable + QStringLiteral(" xmlns=\"\">") + rows +
                QStringLiteral("</") + BpTable + QStringLiteral("></BookPurchasesReportPayers>"))
            .toUtf8();
    }

    // A null string leaves its element out altogether, while an empty but not null string would
    // still write an element with no text. Tests pass QString() to get a file in which one header
    // element is missing.
    static QString Header(const QString &num = QStringLiteral("3"), const QString &numAll = QStringLiteral("5"),
                          const QString &kind = QStringLiteral("OTD"))
    {
        QString text;
        const std::pair<const char *, QString> items[] = {{"f002", num}, {"f003", numAll}, {"f004", kind}};
        for (const auto &[tag, value] : items)
            if (!value.isNull())
                text +=
                    QStringLiteral("<BookPurchasesReportPayers_v1_%1 xmlns=\"\">%2</BookPurchasesReportPayers_v1_%1>")
                        .arg(QString::fromLatin1(tag), value);
        return text;
    }

    static QString RowText(const QString &children)
    {
        return QStringLiteral("<") + BpRow + QStringLiteral(">") + children + QStringLiteral("</") + BpRow +
               QStringLiteral(">");
    }

    static QString Cell(const char *suffix, const QString &value)
    {
        // The places are filled in one pass, with %1 and %2 used in both tags, so a percent sign
        // in the value is not mistaken for another place.
        return QStringLiteral("<%1%2>%3</%1%2>").arg(BpRow, QString::fromLatin1(suffix), value);
    }
};

} // namespace

// Pins the whole layout of a written file: the root's attributes, the header, the order of the
// cells in a row and the order of rows and totals in the table.
TEST_F(BookPurchasesXml, AWrittenBookHasTheDeclarationsLayoutWithOnlyTheRootInItsNamespace)
{
    auto book = Book({{1, 120, 20, 0, 0}, {0, 55, 0, 5, 0}});
    // The two dates make the cells c3 and c4_1 appear in the first row. The second line gets no
    // dates, but rowChildren does not look at it.
    auto *first = static_cast<TpdFinEntBookPurchasesDocLine *>(book->GetLines()->GetItem(0));
    first->SetBuyDat(Day(2010, 4, 2));
    first->SetDocDat(Day(2010, 3, 30));
    // Needed because ListOf loads the book from the database again and would not see a change that
    // exists just in this object.
    first->Save();
    auto list = ListOf({book->GetID()});
    bool done = false;
    WriteBookPurchasesXml(session, Path(QStringLiteral("book")), list.get(), done, false);
    ASSERT_TRUE(done);
    // The path is passed without an extension; the writer adds .xml and names the full path in its
    // notice.
    EXPECT_EQ(hints.last(),
              QStringLiteral("Книга покупок: Сохранено в ") + Path(QStringLiteral("book")) + QStringLiteral(".xml"));

    const TBpSeen seen = ReadBpAware(Path(QStringLiteral("book.xml")));
    EXPECT_FALSE(seen.hasDeclaration);
    EXPECT_EQ(seen.rootNamespace, QString::fromLatin1(BookPurchasesDefaultNamespace));
    EXPECT_TRUE(seen.namespacedBelowRoot.isEmpty()) << seen.namespacedBelowRoot.join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(seen.rootAttributes, (QStringList{"version=1", "type=BOOKPURCHASES", "UNP=190000001", "period=4",
                                                "term_type=1", "year=2010", "kodIMNS=101"}));
    // The name holds quotation marks, which must come back as plain characters however the file
    // writes them.
    EXPECT_EQ(seen.values.value(QStringLiteral("BookPurchasesReportPayers_v1_f000")), QStringLiteral("ООО \"Своя\""));
    EXPECT_EQ(seen.values.value(QStringLiteral("BookPurchasesReportPayers_v1_f001")),
              QStringLiteral("Инспекция по району"));
    EXPECT_EQ(seen.values.value(QStringLiteral("BookPurchasesReportPayers_v1_f002")), QStringLiteral("3"));
    EXPECT_EQ(seen.values.value(QStringLiteral("BookPurchasesReportPayers_v1_f003")), QStringLiteral("5"));
    EXPECT_EQ(seen.values.value(QStringLiteral("BookPurchasesReportPayers_v1_f004")), QStringLiteral("OTD"));
    EXPECT_EQ(seen.values.value(QStringLiteral("BookPurchasesReportPayers_v1_chief")),
              QStringLiteral("Иванов Иван Иванович"));
    // The first row has both its dates; the others are left out where empty.
    QStringList expectedRow;
    for (const char *suffix : {"c2", "c3", "c4_1", "c4_2", "c6", "c7_2", "c8", "c9", "c10", "c11", "c12", "c13"})
        expectedRow << BpRow + QString::fromLatin1(suffix);
    // Compared as lists, so a cell that is missing, added or out of place fails the test.
    EXPECT_EQ(seen.rowChildren, expectedRow);
    // Two rows come first, then seven groups of three columns and the single _itogo: 2 + 21 + 1 =
    // 24 elements.
    QStringList expectedTable{BpRow, BpRow};
    for (const QString &group :
         {QStringLiteral("_vsego1"), QStringLiteral("_ritogo1"), QStringLiteral("_ritogo2"), QStringLiteral("_ritogo3"),
          QStringLiteral("_ritogo4"), QStringLiteral("_ritogo5"), QStringLiteral("_perenos_vsego")})
        for (const char *column : {"_c11", "_c12", "_c13"})
            expectedTable << BpTable + group + QString::fromLatin1(column);
    expectedTable << BpTable + QStringLiteral("_itogo");
    EXPECT_EQ(seen.tableChildren, expectedTable);
    // The sum of the three grand sums: 20 in c11, 5 in c12 and 0 in c13.
    EXPECT_EQ(seen.values.value(BpTable + QStringLiteral("_itogo")), QStringLiteral("25"));
    // A separate book has nothing carried over here, yet the element is written, with a zero.
    EXPECT_EQ(seen.values.value(BpTable + QStringLiteral("_perenos_vsego_c11")), QStringLiteral("0"));
}

// The grand sums take every row; a code's sums only its rows; itogo the
// three grand sums.
TEST_F(BookPurchasesXml, TheTotalsFollowTheOperationCodes)
{
    // One book and the totals expected from it. Totals that a case does not list are not compared.
    struct Case
    {
        const char *name;
        // A copy of an initializer_list shares its array, which lives as long as the local cases
        // below; a Case must not be kept beyond them.
        std::initializer_list<LineData> lines;
        std::map<QString, QString> expected;
    };
    // In the second case c11 gives 10 + 20 + 5 = 35 in the grand sums, but 10 + 5 = 15 for code 1.
    // Its _itogo is 35 + 3 + 0.75 = 38.75. The third case also shows the number format:
    // 1234567.891 keeps all its digits and takes no exponent.
    const Case cases[] = {
        {"no code counts only in the grand sums",
         {{0, 100, 12.5, 0, 0}},
         {{"_vsego1_c11", "12.5"}, {"_ritogo1_c11", "0"}, {"_itogo", "12.5"}}},
        {"codes apart",
         {{1, 0, 10, 1, 0.25}, {2, 0, 20, 2, 0}, {1, 0, 5, 0, 0.5}},
         {{"_vsego1_c11", "35"},
          {"_vsego1_c12", "3"},
          {"_vsego1_c13", "0.75"},
          {"_ritogo1_c11", "15"},
          {"_ritogo1_c13", "0.75"},
          {"_ritogo2_c12", "2"},
          {"_ritogo3_c11", "0"},
          {"_itogo", "38.75"}}},
        {"the fifth code and large sums",
         {{5, 0, 1234567.891, 0, 0.1}},
         {{"_ritogo5_c11", "1234567.891"}, {"_ritogo5_c13", "0.1"}, {"_itogo", "1234567.991"}}},
    };
    // Serves as the number of the book and as part of the file name, so that the cases do not
    // overwrite each other's files. Books of earlier cases stay in the database, but the list
    // given to the writer holds the current one alone.
    int n = 0;
    for (const Case &c : cases) {
        auto book = Book(c.lines, ++n);
        auto list = ListOf({book->GetID()});
        bool done = false;
        const QString name = QStringLiteral("totals") + QString::number(n);
        WriteBookPurchasesXml(session, Path(name), list.get(), done, false);
        const TBpSeen seen = ReadBpAware(Path(name + QStringLiteral(".xml")));
        for (const auto &[element, value] : c.expected)
            EXPECT_EQ(seen.values.value(BpTable + element), value) << c.name << " " << element.toStdString();
    }
}

// Writes a book, reads the file back as a second book and compares the two line by line.
TEST_F(BookPurchasesXml, AWrittenBookReadsBackWithEveryField)
{
    // The number differs from the helper's default of 3. The first line gets all its dates and
    // texts below, while the second keeps them empty where the helper sets none, so that empty
    // fields are compared as well.
    auto book = Book({{3, 1000.5, 166.75, 0, 0}, {0, 220, 0, 20, 1.5}}, 7);
    auto *line = static_cast<TpdFinEntBookPurchasesDocLine *>(book->GetLines()->GetItem(0));
    line->SetBuyDat(Day(2010, 4, 2));
    line->SetDocDat(Day(2010, 3, 30));
    line->SetCustomDat(Day(2010, 3, 29));
    line->SetCustomNum(QStringLiteral("ТД-77"));
    line->SetNdsDat(Day(2010, 4, 5));
    line->SetNdsPayDat(Day(2010, 4, 6));
    line->SetNdsNum(QStringLiteral("ПП 15"));
    line->Save();
    auto list = ListOf({book->GetID()});
    bool done = false;
    WriteBookPurchasesXml(session, Path(QStringLiteral("round")), list.get(), done, false);
    const TObjectID id = Read(QStringLiteral("round.xml"));
    ASSERT_FALSE(id.isNull());
    EXPECT_EQ(hints.last(), QStringLiteral("Korvel3: Книга покупок успешно загружена"));

    auto read = MakeOwned(TPDObject::CreateById<TpdFinEntBookPurchasesDoc>(session, id));
    // Reading stores a new book next to the written one and does not update the old one.
    EXPECT_NE(read->GetID(), book->GetID());
    EXPECT_EQ(read->FMonth(), 4);
    EXPECT_EQ(read->FYear(), 2010);
    EXPECT_EQ(read->Num(), 7);
    EXPECT_EQ(read->NumAll(), 5);
    EXPECT_EQ(read->TypeBook()->ValueIndex(), 0);
    EXPECT_EQ(read->ProcessStatusID(), FlowStatus::Imported);
    EXPECT_EQ(read->FlowProcessInID(), bookProcess);
    ASSERT_EQ(read->GetLines()->GetCount(), 2);
    // The reader marks the lines with the name of the current user, cut to 20 characters, as the
    // comparison at the end of the loop expects.
    const QString user = session->ParamValue(QStringLiteral("USER NAME"));
    for (int i = 0; i < 2; ++i) {
        auto *a = static_cast<TpdFinEntBookPurchasesDocLine *>(book->GetLines()->GetItem(i));
        auto *b = static_cast<TpdFinEntBookPurchasesDocLine *>(read->GetLines()->GetItem(i));
        EXPECT_EQ(b->KodOper()->ValueIndex(), a->KodOper()->ValueIndex()) << i;
        // Loops over pointers to the getters, so a field is added to the comparison by adding its
        // getter to the list. The same is done for the texts and the sums below.
        for (TDateTime (TpdFinEntBookPurchasesDocLine::*date)() const :
             {&TpdFinEntBookPurchasesDocLine::BuyDat, &TpdFinEntBookPurchasesDocLine::DocDat,
              &TpdFinEntBookPurchasesDocLine::CustomDat, &TpdFinEntBookPurchasesDocLine::NdsDat,
              &TpdFinEntBookPurchasesDocLine::NdsPayDat})
            EXPECT_EQ((b->*date)().value(), (a->*date)().value()) << i;
        for (QString (TpdFinEntBookPurchasesDocLine::*text)() const :
             {&TpdFinEntBookPurchasesDocLine::DocNum, &TpdFinEntBookPurchasesDocLine::CustomNum,
              &TpdFinEntBookPurchasesDocLine::NdsNum, &TpdFinEntBookPurchasesDocLine::SalerName,
              &TpdFinEntBookPurchasesDocLine::SalerUnn})
            EXPECT_EQ((b->*text)(), (a->*text)()) << i;
        for (double (TpdFinEntBookPurchasesDocLine::*sum)() const :
             {&TpdFinEntBookPurchasesDocLine::PsumAll, &TpdFinEntBookPurchasesDocLine::PsumNds20,
              &TpdFinEntBookPurchasesDocLine::PsumNds10, &TpdFinEntBookPurchasesDocLine::PsumNdsRetail})
            EXPECT_DOUBLE_EQ((b->*sum)(), (a->*sum)()) << i;
        EXPECT_EQ(b->SchemaName(), user.left(20));
    }
    // Comparing the dates of both books would also pass if both were wrong in the same way, so the
    // missing date is checked to be truly empty.
    EXPECT_TRUE(static_cast<TpdFinEntBookPurchasesDocLine *>(read->GetLines()->GetItem(1))->BuyDat().isEmpty());
}

TEST_F(BookPurchasesXml, TheReaderTakesTheHeaderAndRowTextsAsThePartSays)
{
    // Any kind other than OTD is consolidated; "12A" is number 0 with its
    // text kept; sums with blanks and either separator; a foreign code and
    // a wrong date are left empty.
    WriteFile(QStringLiteral("texts.xml"),
              File(Header(QStringLiteral("12A"), QStringLiteral("2"), QStringLiteral("SVOD")),
                   RowText(Cell("c2", QStringLiteral("7")) + Cell("c3", QStringLiteral("2010-13-01")) +
                           Cell("c4_1", QStringLiteral("2010-04-03")) + Cell("c10", QStringLiteral("1 234,5")) +
                           Cell("c11", QStringLiteral("20.25")) + Cell("c12", QStringLiteral("abc"))) +
                       RowText(Cell("c2", QStringLiteral("4")))));
    // Counted before the reading, since the check is on the difference and not on the total in the
    // table.
    const int before = Books();
    bool success = false;
    const TObjectID id = Read(QStringLiteral("texts.xml"), &success);
    ASSERT_TRUE(success);
    EXPECT_EQ(Books(), before + 1);
    auto read = MakeOwned(TPDObject::CreateById<TpdFinEntBookPurchasesDoc>(session, id));
    EXPECT_EQ(read->Num(), 0);
    EXPECT_EQ(read->NumAll(), 2);
    EXPECT_EQ(read->TypeBook()->ValueIndex(), 1);
    ASSERT_EQ(read->GetLines()->GetCount(), 2);
    auto *line = static_cast<TpdFinEntBookPurchasesDocLine *>(read->GetLines()->GetItem(0));
    // The row has the code 7, which leaves the line without a code but does not refuse the file.
    EXPECT_EQ(line->KodOper()->ValueIndex(), 0);
    EXPECT_TRUE(line->BuyDat().isEmpty());
    // The wrong date in the cell before does not stop the reader from taking this one.
    EXPECT_EQ(line->DocDat().value(), Day(2010, 4, 3).value());
    // The blank is dropped and the comma taken as the decimal separator: "1 234,5" becomes 1234.5.
    // The next sum has a point and reads just as well.
    EXPECT_DOUBLE_EQ(line->PsumAll(), 1234.5);
    EXPECT_DOUBLE_EQ(line->PsumNds20(), 20.25);
    // A sum that is no number, "abc", becomes zero, unlike a header count, which refuses the file
    // when it is no integer.
    EXPECT_DOUBLE_EQ(line->PsumNds10(), 0);
    EXPECT_EQ(static_cast<TpdFinEntBookPurchasesDocLine *>(read->GetLines()->GetItem(1))->KodOper()->ValueIndex(), 4);
}

// A refused file stores nothing and says why.
TEST_F(BookPurchasesXml, RefusedFilesStoreNothing)
{
    // A refusal comes in one of two ways: as an exception, or as a notice with a normal return.
    // The text that is left empty states that the other way was not used, as both are compared.
    struct Case
    {
        const char *name;
        QByteArray data;
        QString error; // raised
        QString hint;  // shown as a notice instead
    };
    const QString other = QStringLiteral("UNP=\"190000099\" period=\"4\" year=\"2010\"");
    // Most cases change one thing in a file that is otherwise accepted, so the message shows which
    // check refused it. The period is checked in two steps: "IV" fails as no integer, while 13 is
    // an integer and is refused as a month.
    const Case cases[] = {
        {"another payer", File(Header(), QString(), other),
         QStringLiteral("Ошибка обработки УНП не совпадают!\r\nТекущий УНП 190000001 в файле 190000099"), QString()},
        {"an error answer", "<error><message text=\"Неверная подпись\"/></error>", QString(),
         QStringLiteral("Ошибка: Неверная подпись")},
        {"not XML", "это не книга", QString(), QStringLiteral("Ошибка: Формат файла не распознан")},
        {"an empty file", "", QString(), QStringLiteral("Ошибка: Формат файла не распознан")},
        {"another root", "<Other/>", QString(), QStringLiteral("Ошибка: Формат файла не распознан")},
        {"a document type declaration",
         "<!DOCTYPE BookPurchasesReportPayers [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
         "<BookPurchasesReportPayers UNP=\"190000001\">&x;</BookPurchasesReportPayers>",
         QString(), QStringLiteral("Ошибка: Формат файла не распознан")},
        {"no number", File(Header(QString())), QStringLiteral("В файле нет элемента BookPurchasesReportPayers_v1_f002"),
         QString()},
        {"no count", File(Header(QStringLiteral("3"), QString())),
         QStringLiteral("В файле нет элемента BookPurchasesReportPayers_v1_f003"), QString()},
        {"no kind", File(Header(QStringLiteral("3"), QStringLiteral("5"), QString())),
         QStringLiteral("В файле нет элемента BookPurchasesReportPayers_v1_f004"), QString()},
        {"a count that is no integer", File(Header(QStringLiteral("3"), QStringLiteral("пять"))),
         QStringLiteral("Значение BookPurchasesReportPayers_v1_f003 не является целым числом: пять"), QString()},
        {"a period that is no integer",
         File(Header(), QString(), QStringLiteral("UNP=\"190000001\" period=\"IV\" year=\"2010\"")),
         QStringLiteral("Значение period не является целым числом: IV"), QString()},
        {"no year", File(Header(), QString(), QStringLiteral("UNP=\"190000001\" period=\"4\"")),
         QStringLiteral("В файле нет атрибута year"), QString()},
        {"a month out of range",
         File(Header(), QString(), QStringLiteral("UNP=\"190000001\" period=\"13\" year=\"2010\"")),
         QStringLiteral("Некорректный месяц"), QString()},
    };
    int n = 0;
    for (const Case &c : cases) {
        const QString name = QStringLiteral("refused") + QString::number(++n) + QStringLiteral(".xml");
        WriteFile(name, c.data);
        // Taken anew for each case, so a row left behind by one case is not blamed on the next.
        const int books = Books();
        const int lines = BookLines();
        // Without clearing, the first notice of an earlier case would be compared with the hint of
        // this one.
        hints.clear();
        // Starts as true, so the test passes only if the reader itself sets it to false, also when
        // it leaves by an exception.
        bool success = true;
        QString raised;
        try {
            ReadBookPurchasesXml(session, Path(name), success);
        } catch (const Exception &e) {
            raised = e.message();
        }
        EXPECT_FALSE(success) << c.name;
        EXPECT_EQ(raised, c.error) << c.name;
        // Looks up the first notice and yields an empty string when there was none, which is what
        // the cases that raise an exception expect.
        EXPECT_EQ(hints.value(0), c.hint) << c.name;
        EXPECT_EQ(Books(), books) << c.name;
        EXPECT_EQ(BookLines(), lines) << c.name;
    }
}

TEST_F(BookPurchasesXml, WithoutABookProcessTheReaderAsksAndRefusesWhenNoneIsPicked)
{
    WriteFile(QStringLiteral("noproc.xml"), File(Header(), RowText(Cell("c2", QStringLiteral("1")))));
    // Changing the code hides the process from the search by code, but the row and its id stay, so
    // the same process can be picked by hand further down.
    Exec(QStringLiteral("update flow_process_in set kod = 'OTHER' where id = ") + IDToStr(bookProcess));
    int asked = 0;
    // A null id from the picker means that nothing was picked. The lambda refers to a local
    // counter, so it must be replaced before the test ends.
    SetBookPurchasesProcessPicker([&asked](TDMSession *) {
        ++asked;
        return TObjectID();
    });
    const int books = Books();
    bool success = true;
    try {
        ReadBookPurchasesXml(session, Path(QStringLiteral("noproc.xml")), success);
        // Reached just when the reader returns without an exception, which would mean that a book
        // was stored without a process.
        ADD_FAILURE() << "a book without a process was read";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Не указан бизнес-процесс"));
    }
    // One question per file, and no second try after nothing was picked.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Books(), books);
    // A picked process is taken.
    SetBookPurchasesProcessPicker([this](TDMSession *) { return bookProcess; });
    const TObjectID id = Read(QStringLiteral("noproc.xml"));
    // Removed before the assertion below, which would return from the test on failure and leave a
    // picker that points to a destroyed test object.
    SetBookPurchasesProcessPicker(nullptr);
    ASSERT_FALSE(id.isNull());
    EXPECT_EQ(MakeOwned(TPDObject::CreateById<TpdFinEntBookPurchasesDoc>(session, id))->FlowProcessInID(), bookProcess);
}

// Breaks the import in the middle by an exception from the progress callback and checks that
// neither the book nor its lines remain.
TEST_F(BookPurchasesXml, AFailedRowUndoesTheWholeFile)
{
    QString rows;
    for (int i = 0; i < 3; ++i)
        rows += RowText(Cell("c2", QStringLiteral("1")) + Cell("c11", QStringLiteral("10")));
    WriteFile(QStringLiteral("rows.xml"), File(Header(), rows));
    const int books = Books();
    const int lines = BookLines();
    QStringList progress;
    // Records the calls and fails at position 2 of 3, when part of the file has already been
    // worked through.
    session->OnProgress = [&progress](TDMSession *, const QString &caption, int position, quint16 percent, bool &) {
        progress << caption + QLatin1Char(':') + QString::number(position) + QLatin1Char(':') +
                        QString::number(percent);
        if (position == 2)
            throw Exception(QStringLiteral("диск полон"));
    };
    bool success = true;
    try {
        ReadBookPurchasesXml(session, Path(QStringLiteral("rows.xml")), success);
        ADD_FAILURE() << "the failure was swallowed";
    } catch (const Exception &e) {
        // The reader passes the failure on with its own text in front, so the original message
        // stays visible in the second line.
        EXPECT_EQ(e.message(), QStringLiteral("Ошибка обработки  \r\nдиск полон"));
    }
    // The callback refers to the local list, so it is taken off the session before the list goes
    // away.
    session->OnProgress = nullptr;
    EXPECT_FALSE(success);
    // The percentage is cut and not rounded: 2 of 3 gives 66. No fourth entry follows, since the
    // exception ended the import.
    EXPECT_EQ(progress, (QStringList{"Импорт книги покупок. Всего 3:0:0", "Импорт книги покупок. Всего 3:1:33",
                                     "Импорт книги покупок. Всего 3:2:66"}));
    EXPECT_EQ(Books(), books);
    EXPECT_EQ(BookLines(), lines);
}

// The period of a book is kept in its date, and the month and the year are set one at a time.
TEST_F(BookPurchasesXml, TheMonthAndYearSetTheFirstDayOfTheMonth)
{
    auto book = MakeOwned(New<TpdFinEntBookPurchasesDoc>());
    book->SetDat(Day(2010, 4, 17));
    // The day is lost: 17 April 2010 becomes 1 February 2010. The year set next changes just the
    // year, giving 1 February 2012.
    book->SetFMonth(2);
    EXPECT_EQ(book->Dat().value(), Day(2010, 2, 1).value());
    book->SetFYear(2012);
    EXPECT_EQ(book->Dat().value(), Day(2012, 2, 1).value());
    // The values next to the range 1 to 12 on both sides, and a negative one.
    for (int wrong : {0, 13, -1}) {
        try {
            book->SetFMonth(wrong);
            ADD_FAILURE() << wrong;
        } catch (const Exception &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Некорректный месяц"));
        }
    }
    // The refused months have left the date as it was, so the check comes before the change.
    EXPECT_EQ(book->Dat().value(), Day(2012, 2, 1).value());
}

// --- the register's exports ---

class BookPurchasesExport : public PurchasesTest
{
protected:
    // Adds what an export from the register needs: a process for registers, an address that is the
    // temporary folder, and an outgoing entry that ties the address to the file name.
    void SetUp() override
    {
        PurchasesTest::SetUp();
        auto *process = NewProcess(QStringLiteral("REESTR"), 12026, QStringLiteral("TpdFinDocReestr"), QString());
        reestrProcess = Saved(process);
        auto address = MakeOwned(New<TpdFlowAddress>());
        // The address ends with a slash because the file name is joined to it directly, without a
        // separator being added.
        address->SetAdres(folder.path() + QLatin1Char('/'));
        address->Save();
        entry = MakeOwned(TFWObject::Create<TpdProcessOut>(session));
        entry->SetPDAddressID(address->GetID());
        // The stem of the name; the export appends the number, the month and the year to it.
        entry->SetFileName(QStringLiteral("book"));
    }

    // Makes a register whose period begins and ends on the same day. The books of these tests are
    // dated the first of a month, so passing that date covers the book that is to be exported. The
    // number must equal the number of the book.
    TObjectID Reestr(double num, TDateTime begin)
    {
        auto reestr = MakeOwned(New<TpdFinDocReestr>());
        reestr->SetFlowProcessInID(reestrProcess);
        reestr->SetProcessStatusID(FlowStatus::InWork);
        reestr->SetDat(begin);
        reestr->SetNum(num);
        reestr->SetDatBegin(begin);
        reestr->SetDatEnd(begin);
        reestr->Save();
        return reestr->GetID();
    }

    // Runs an export by its registered name, as a string, so a changed registration shows up when
    // the test runs and not when it is compiled. Exceptions pass through to the test.
    TObjectID Export(const char *name, TObjectID reestr)
    {
        return TFlowExportFactory::Instance()->RunExportProc(QString::fromLatin1(name), session, QString(), nullptr,
                                                             reestr, TObjectID(), entry.get());
    }

    TObjectID reestrProcess;
    TFWPtr<TpdProcessOut> entry;
};

TEST_F(BookPurchasesExport, TheSeparateExportWritesTheRegistersBookUnderItsNumberAndMonth)
{
    // Checks the name on its own first: folder, stem, number, underscore, then month and year,
    // with the month in two digits. The extension is not part of it.
    EXPECT_EQ(BookPurchasesExportPath(QStringLiteral("C:\\out\\"), QStringLiteral("book"), 3, Day(2010, 4, 1)),
              QStringLiteral("C:\\out\\book3_04.2010"));
    Book({{1, 120, 20, 0, 0}});
    // A second book of the same month with another number. If it were exported too, _itogo would
    // be 30 instead of 20 and the table would have two rows.
    Book({{1, 60, 10, 0, 0}}, 4);
    const TObjectID reestr = Reestr(3, Day(2010, 4, 1));
    EXPECT_EQ(Export("ExportBookPurchasesToXmlOtd", reestr), reestr);
    const QString file = Path(QStringLiteral("book3_04.2010.xml"));
    ASSERT_TRUE(QFile::exists(file));
    const TBpSeen seen = ReadBpAware(file);
    EXPECT_EQ(seen.values.value(QStringLiteral("BookPurchasesReportPayers_v1_f004")), QStringLiteral("OTD"));
    EXPECT_EQ(seen.values.value(BpTable + QStringLiteral("_itogo")), QStringLiteral("20"));
    EXPECT_EQ(seen.tableChildren.count(BpRow), 1);
}

TEST_F(BookPurchasesExport, AConsolidatedExportCarriesTheEarlierSeparateBooks)
{
    // The separate books of February and March are carried into the consolidated book of April: 30
    // + 12 = 42 in c11, 3 + 0 = 3 in c12 and 0 + 1 = 1 in c13.
    Book({{1, 0, 30, 3, 0}}, 1, Day(2010, 2, 1));
    Book({{1, 0, 12, 0, 1}}, 2, Day(2010, 3, 1));
    // A book of the year before, which must stay out; with it the carried c11 would be 141.
    Book({{1, 0, 99, 0, 0}}, 9, Day(2009, 3, 1));
    // The last argument makes this the consolidated book, and its own single line gives the 20 in
    // _itogo.
    Book({{2, 0, 20, 0, 0}}, 3, Day(2010, 4, 1), 1);
    const TObjectID reestr = Reestr(3, Day(2010, 4, 1));
    Export("ExportBookPurchasesToXmlSvod", reestr);
    const TBpSeen seen = ReadBpAware(Path(QStringLiteral("book3_04.2010.xml")));
    EXPECT_EQ(seen.values.value(QStringLiteral("BookPurchasesReportPayers_v1_f004")), QStringLiteral("SVOD"));
    EXPECT_EQ(seen.values.value(BpTable + QStringLiteral("_perenos_vsego_c11")), QStringLiteral("42"));
    EXPECT_EQ(seen.values.value(BpTable + QStringLiteral("_perenos_vsego_c12")), QStringLiteral("3"));
    EXPECT_EQ(seen.values.value(BpTable + QStringLiteral("_perenos_vsego_c13")), QStringLiteral("1"));
    // One element for each of the two carried books, besides their sums.
    EXPECT_EQ(seen.tableChildren.count(BpTable + QStringLiteral("_perenosi")), 2);
    // The carried sums stay out of itogo.
    EXPECT_EQ(seen.values.value(BpTable + QStringLiteral("_itogo")), QStringLiteral("20"));
}

TEST_F(BookPurchasesExport, AConsolidatedBookWithNothingCarriedHasNoCarriedElements)
{
    // January has no earlier month in its year, so there is nothing to carry over.
    Book({{2, 0, 20, 0, 0}}, 3, Day(2010, 1, 1), 1);
    Export("ExportBookPurchasesToXmlSvod", Reestr(3, Day(2010, 1, 1)));
    const TBpSeen seen = ReadBpAware(Path(QStringLiteral("book3_01.2010.xml")));
    // Here even the zero sums are left out, while a written separate book has them. The search is
    // for a part of the name and so covers the sums as well as the single carried books.
    for (const QString &name : seen.tableChildren)
        EXPECT_FALSE(name.contains(QStringLiteral("perenos"))) << name.toStdString();
}

TEST_F(BookPurchasesExport, WithoutABookOfTheRegistersNumberNothingIsWritten)
{
    // The month fits but the number does not, so the period alone must not be enough to find a
    // book.
    Book({{1, 120, 20, 0, 0}}, 4);
    const TObjectID reestr = Reestr(3, Day(2010, 4, 1));
    try {
        Export("ExportBookPurchasesToXmlOtd", reestr);
        ADD_FAILURE() << "exported without a book";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("За период выгрузки не найдено книги покупок с номером 3"));
    }
    // The search for the book comes before the file is made, so not even an empty file is left
    // behind.
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files).isEmpty());
}

// --- "Сформировать" ---

TEST_F(BookPurchasesXml, FillingCopiesTheSourceUsersPurchasesOfTheMonth)
{
    // Two lines of April for the source user; the statement after it marks them as belonging to
    // BRANCH1.
    auto source = Book({{1, 120, 20, 0, 0}, {2, 60, 10, 0, 0}}, 1);
    Exec(QStringLiteral("update fin_book_purch_line set schema_name = 'BRANCH1'"));
    // A line of May for the same source user, so that it differs from the April lines by the month
    // alone. The update that follows touches the lines that have no owner yet.
    Book({{1, 30, 5, 0, 0}}, 2, Day(2010, 5, 1));
    Exec(QStringLiteral("update fin_book_purch_line set schema_name = 'BRANCH1' where schema_name is null"));
    auto user = MakeOwned(New<TpdFormBaseNsi>());
    user->SetTableName(QStringLiteral("DB_USERS"));
    user->SetKod(QStringLiteral("1"));
    user->SetName(QStringLiteral("Филиал"));
    // Holds the name under which the source user's lines are stored. It is written in small
    // letters here and still has to match BRANCH1.
    user->SetNsiFilter1(QStringLiteral("branch1"));
    user->Save();

    // An empty book of April. Without a source user the filling must stop with a message before it
    // copies anything.
    auto book = Book({}, 5);
    try {
        FillBookFromSource(book.get());
        ADD_FAILURE() << "filled without a user";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Укажите пользователя!"));
    }
    book->SetShemaID(user->GetID());
    // The result is the number of lines copied: the two of April.
    EXPECT_EQ(FillBookFromSource(book.get()), 2);
    // 20 + 10 = 30; with the line of May it would be 35.
    EXPECT_EQ(Value(QStringLiteral("select sum(psum_nds20) from fin_book_purch_line where doc_id = ") +
                    IDToStr(book->GetID()))
                  .toDouble(),
              30);

    // A source name that is no plain name never reaches the server.
    user->SetNsiFilter1(QStringLiteral("x' or '1'='1"));
    // Saved again because the book refers to the user by id.
    user->Save();
    auto other = Book({}, 6);
    other->SetShemaID(user->GetID());
    EXPECT_THROW(FillBookFromSource(other.get()), Exception);
    // The refusal happens before any line is added, so the book stays empty.
    EXPECT_EQ(
        Value(QStringLiteral("select count(*) from fin_book_purch_line where doc_id = ") + IDToStr(other->GetID()))
            .toInt(),
        0);
}

// The namespace is a setting; a file whose root has a prefix of its own is
// read by the names.
TEST_F(BookPurchasesXml, TheNamespaceIsASettingAndAPrefixedRootIsRead)
{
    // From here on the writer takes the namespace from the setting and not from the built-in
    // default.
    SetConstValue(QString::fromLatin1(BookPurchasesNamespaceConst), QStringLiteral("urn:test:book"));
    EXPECT_EQ(BookPurchasesNamespace(), QStringLiteral("urn:test:book"));
    auto book = Book({{1, 12, 2, 0, 0}});
    auto list = ListOf({book->GetID()});
    bool done = false;
    WriteBookPurchasesXml(session, Path(QStringLiteral("ns")), list.get(), done, false);
    EXPECT_EQ(ReadBpAware(Path(QStringLiteral("ns.xml"))).rootNamespace, QStringLiteral("urn:test:book"));
    // An empty setting counts as none, so the default is back in use.
    SetConstValue(QString::fromLatin1(BookPurchasesNamespaceConst), QString());
    EXPECT_EQ(BookPurchasesNamespace(), QString::fromLatin1(BookPurchasesDefaultNamespace));

    // Only the root has the prefix. The elements below have none and are in no namespace, so a
    // reader that compared the root's full name with its prefix would not recognise this file.
    WriteFile(QStringLiteral("prefixed.xml"),
              QStringLiteral("<t:BookPurchasesReportPayers xmlns:t=\"urn:x\" UNP=\"190000001\" period=\"4\" "
                             "year=\"2010\">%1<BookPurchasesReportPayers_v1_t001>%2</BookPurchasesReportPayers_v1_t001>"
                             "</t:BookPurchasesReportPayers>")
                  .arg(Header(), RowText(Cell("c2", QStringLiteral("5"))))
                  .toUtf8());
    bool success = false;
    const TObjectID id = Read(QStringLiteral("prefixed.xml"), &success);
    ASSERT_TRUE(success);
    auto read = MakeOwned(TPDObject::CreateById<TpdFinEntBookPurchasesDoc>(session, id));
    ASSERT_EQ(read->GetLines()->GetCount(), 1);
    // The row was found and its code read, so the prefix on the root does not disturb the search
    // for elements further down.
    EXPECT_EQ(static_cast<TpdFinEntBookPurchasesDocLine *>(read->GetLines()->GetItem(0))->KodOper()->ValueIndex(), 5);
}

// The file's numbers and dates keep their own form whatever the workstation
// formats with: a comma, another date order, a foreign locale.
TEST_F(BookPurchasesXml, TheWorkstationsFormatsChangeNeitherTheFileNorWhatIsRead)
{
    // Copies of the process-wide settings as they were before the test changes them.
    const QLocale locale;
    const TScriptFormatSettings formats = ScriptFormatSettings();
    // Runs on leaving the test by whatever way, including the early return of a failed ASSERT, so
    // the tests that follow do not inherit the changed formats.
    const auto restore = qScopeGuard([&] {
        QLocale::setDefault(locale);
        ScriptFormatSettings() = formats;
    });
    // Russian formatting uses a decimal comma. The script settings below are changed as well,
    // since they are a second source of separators and date order.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    ScriptFormatSettings().DecimalSeparator = QLatin1Char(',');
    ScriptFormatSettings().DateSeparator = QLatin1Char('/');
    ScriptFormatSettings().ShortDateFormat = QStringLiteral("mm/dd/yyyy");

    // Fractions in the number of the book and in the sums, as whole numbers would not show a wrong
    // separator.
    auto book = Book({{2, 1234.5, 205.75, 0.125, 0}}, 12.5);
    auto *line = static_cast<TpdFinEntBookPurchasesDocLine *>(book->GetLines()->GetItem(0));
    line->SetBuyDat(Day(2010, 4, 2));
    line->Save();
    auto list = ListOf({book->GetID()});
    bool done = false;
    WriteBookPurchasesXml(session, Path(QStringLiteral("formats")), list.get(), done, false);
    ASSERT_TRUE(done);
    const TBpSeen seen = ReadBpAware(Path(QStringLiteral("formats.xml")));
    EXPECT_EQ(seen.values.value(QStringLiteral("BookPurchasesReportPayers_v1_f002")), QStringLiteral("12.5"));
    EXPECT_EQ(seen.values.value(BpRow + QStringLiteral("c3")), QStringLiteral("2010-04-02"));
    EXPECT_EQ(seen.values.value(BpRow + QStringLiteral("c10")), QStringLiteral("1234.5"));
    EXPECT_EQ(seen.values.value(BpRow + QStringLiteral("c12")), QStringLiteral("0.125"));
    // 205.75 + 0.125 = 205.875, with all three decimals kept.
    EXPECT_EQ(seen.values.value(BpTable + QStringLiteral("_itogo")), QStringLiteral("205.875"));

    // Still under the changed formats, as the guard restores them when the test ends. Both
    // directions are thus tested with the same settings.
    const TObjectID id = Read(QStringLiteral("formats.xml"));
    ASSERT_FALSE(id.isNull());
    auto read = MakeOwned(TPDObject::CreateById<TpdFinEntBookPurchasesDoc>(session, id));
    EXPECT_EQ(read->Num(), 12.5);
    ASSERT_EQ(read->GetLines()->GetCount(), 1);
    auto *back = static_cast<TpdFinEntBookPurchasesDocLine *>(read->GetLines()->GetItem(0));
    // With month and day swapped this would be 4 February, so the date shows that the order was
    // not taken from the settings.
    EXPECT_EQ(back->BuyDat().value(), Day(2010, 4, 2).value());
    EXPECT_DOUBLE_EQ(back->PsumAll(), 1234.5);
    EXPECT_DOUBLE_EQ(back->PsumNds20(), 205.75);
    EXPECT_DOUBLE_EQ(back->PsumNds10(), 0.125);
}
