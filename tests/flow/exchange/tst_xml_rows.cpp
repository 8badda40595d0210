// The XML tree that query rows describe by their column names, built from an
// in-memory dataset and compared as written text.

#include "exchange/flow_xml_rows.h"

#include "dataset/fw_mem_dataset.h"
#include "fw_errors.h"
#include "xml/fw_xml.h"

#include <gtest/gtest.h>

namespace {

// One dataset and the tree it must give. Each inner list of Rows holds values in the order of
// Fields, so a row needs as many values as there are column names.
struct TRowsCase
{
    // Shown through SCOPED_TRACE when a check fails, so it words the rule the case stands for.
    const char *What;
    QStringList Fields;
    QList<QVariantList> Rows;
    // The root element as written (without declaration and comments).
    QString Expected;
};

// The caller owns the dataset; BuildXmlFromRows is only lent a raw pointer to it, so the returned
// pointer has to outlive that call.
std::unique_ptr<TMemDataset> MakeRows(const QStringList &fields, const QList<QVariantList> &rows)
{
    auto data = std::make_unique<TMemDataset>();
    // Every column is a string of width 50, whatever it holds, so group values such as "1" and "2"
    // are compared by the tests as text and not as numbers.
    for (const QString &field : fields)
        data->AddFieldDef(field, TFieldType::String, 50);
    data->SetRows(rows);
    data->Open();
    return data;
}

// Puts the root element alone into a fresh document, so the declaration and the comments in front
// of it stay out of the comparison. Only outer whitespace is trimmed; indentation between elements
// would make a case fail.
QString RootText(const TXmlNode &document)
{
    const TXmlNode root = document.documentElement();
    const TXmlNode copy = TXmlNode::Create(TXmlNode::Document);
    copy.appendChild(root);
    return QString::fromUtf8(XmlSaveToData(copy)).trimmed();
}

} // namespace

// The value of ROOT0 names the root element. Other group columns take the element name from the
// part before the suffix, so Doc_ROOT1 gives Doc and LINE_CHILD1 gives LINE, and their values only
// decide where an element starts and never show up in the text. A plain column gives an element
// named after the whole column.
TEST(XmlRows, ColumnRulesBuildTheTree)
{
    // Column order matters as much as the values. With NOTE before D_ROOT2, "n1" is lost because
    // no D is open yet, and "n2" lands in the first D because the second opens only after it. In
    // the nested case the third row opens a new D and a new A, but B is still "q", so the position
    // falls back from A to D and V is written beside an empty A.
    const QList<TRowsCase> cases{
        {"an unchanged top-level value starts nothing and switches writing off",
         {"ROOT0", "Doc_ROOT1", "Num"},
         {{"Docs", "1", "a"}, {"Docs", "1", "b"}, {"Docs", "2", "c"}},
         "<Docs><Doc><Num>a</Num></Doc><Doc><Num>c</Num></Doc></Docs>"},
        {"a repeated child value goes back to the parent of the last child element",
         {"ROOT0", "DOC_ROOT1", "LINE_CHILD1", "QTY"},
         {{"R", "1", "x", "5"}, {"R", "1", "x", "6"}, {"R", "1", "y", "7"}},
         "<R><DOC><LINE><QTY>5</QTY></LINE><QTY>6</QTY><LINE><QTY>7</QTY></LINE></DOC></R>"},
        {"a CDATA column holds its value as a CDATA section",
         {"ROOT0", "D_ROOT1", "TEXT_CDATA"},
         {{"R", "1", "<b>&</b>"}},
         "<R><D><TEXT><![CDATA[<b>&</b>]]></TEXT></D></R>"},
        {"writing is off at the start and keeps its state from one row to the next",
         {"ROOT0", "NOTE", "D_ROOT2"},
         {{"R", "n1", "1"}, {"R", "n2", "2"}},
         "<R><D><NOTE>n2</NOTE></D><D/></R>"},
        {"_ROOT with another position is a plain column",
         {"ROOT0", "G_CHILD1", "X_ROOT7"},
         {{"R", "1", "v"}},
         "<R><G><X_ROOT7>v</X_ROOT7></G></R>"},
        {"a group column before any top-level element goes under the root",
         {"ROOT0", "G_CHILD1", "V"},
         {{"R", "1", "a"}, {"R", "2", "b"}},
         "<R><G><V>a</V><G><V>b</V></G></G></R>"},
        {"nested levels keep one value each",
         {"ROOT0", "D_ROOT1", "A_CHILD1", "B_CHILD2", "V"},
         {{"R", "1", "a", "p", "1"}, {"R", "1", "a", "q", "2"}, {"R", "2", "b", "q", "3"}},
         "<R><D><A><B><V>1</V></B><B><V>2</V></B></A></D><D><A/><V>3</V></D></R>"},
        {"a level beyond the remembered ones plus one appends a value and never reads outside the list",
         {"ROOT0", "G_CHILD5", "V"},
         {{"R", "a", "1"}, {"R", "a", "2"}},
         "<R><G><V>1</V><G><V>2</V></G></G></R>"},
        {"a level that is not a number is taken as the first",
         {"ROOT0", "G_CHILDx", "V"},
         {{"R", "a", "1"}, {"R", "a", "2"}},
         "<R><G><V>1</V></G><V>2</V></R>"},
    };
    for (const TRowsCase &c : cases) {
        SCOPED_TRACE(c.What);
        auto data = MakeRows(c.Fields, c.Rows);
        const TXmlNode document = BuildXmlFromRows(data.get());
        // Fatal, as RootText needs a real document; the comparison below is not, so one wrong tree
        // still lets the other cases run.
        ASSERT_FALSE(document.isNull());
        EXPECT_EQ(RootText(document), c.Expected);
    }
}

TEST(XmlRows, DeclarationAndCommentsComeBeforeTheRoot)
{
    auto data = MakeRows({"ROOT0", "D_ROOT1"}, {{"Docs", "1"}, {"Docs", "2"}});
    // The second record is chosen so that a walk which left the cursor on the first row would be
    // noticed at the end.
    data->SetRecNo(2);
    const TXmlNode document = BuildXmlFromRows(data.get(), QStringLiteral(" отчет за март "));
    const QList<TXmlNode> top = document.children();
    // Declaration, information comment, product comment and root make four. The check is fatal
    // because the lines below index up to top[3].
    ASSERT_EQ(top.size(), 4);
    EXPECT_TRUE(top[0].isProcessingInstruction());
    EXPECT_EQ(top[0].name(), QStringLiteral("xml"));
    EXPECT_EQ(top[0].value(), QStringLiteral(" version = '1.0' encoding='utf-8'"));
    EXPECT_EQ(top[1].value(), QStringLiteral(" отчет за март "));
    EXPECT_EQ(top[2].value(), XmlRowsProductComment());
    EXPECT_TRUE(XmlRowsProductComment().startsWith(QStringLiteral(" Подготовлено с помощью программы Корвел ")));
    EXPECT_EQ(top[3].name(), QStringLiteral("Docs"));
    // The walk leaves the cursor where it found it.
    EXPECT_EQ(data->RecNo(), 2);

    // Without an information text there is no empty comment.
    EXPECT_EQ(BuildXmlFromRows(data.get()).childCount(), 3);
    // The saved text reads back through the reader that refuses DTDs.
    QString error;
    // The parser's message is printed on failure, since a null node alone does not tell why the
    // text was rejected.
    EXPECT_FALSE(XmlLoadFromData(XmlSaveToData(document), &error).isNull()) << error.toStdString();
}

TEST(XmlRows, NoRowsGiveNoDocumentAndBadNamesAreRefusedByColumn)
{
    auto empty = MakeRows({"ROOT0", "D_ROOT1"}, {});
    // An open dataset without rows and a missing dataset both give a null node and no exception,
    // so callers have to test isNull() before using the result.
    EXPECT_TRUE(BuildXmlFromRows(empty.get()).isNull());
    EXPECT_TRUE(BuildXmlFromRows(nullptr).isNull());

    // An XML name cannot start with a digit. The message has to quote the column, which tells the
    // author of a query which one to rename.
    auto badColumn = MakeRows({"ROOT0", "D_ROOT1", "1ST"}, {{"R", "1", "x"}});
    try {
        BuildXmlFromRows(badColumn.get());
        // Reached only when nothing was thrown; FAIL also leaves the test body at once.
        FAIL() << "a column that cannot name an element was accepted";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("\"1ST\""))) << e.message().toStdString();
    }
    // Here the column name is fine and the value is not, as it becomes the name of the root. The
    // message must therefore point to ROOT0, the column the value came from.
    auto badRoot = MakeRows({"ROOT0", "D_ROOT1"}, {{"bad root", "1"}});
    try {
        BuildXmlFromRows(badRoot.get());
        FAIL() << "a root name with a blank was accepted";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("ROOT0"))) << e.message().toStdString();
    }
}
