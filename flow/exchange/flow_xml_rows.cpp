/*
 * Turns the rows of a dataset into an XML tree whose shape is given by the column names.
 * BuildXmlFromRows first has RuleOf translate each column after the first into a rule, then feeds
 * the rows, column by column from left to right, to one TRowWalk. The walk remembers the open
 * element and the last group values from row to row, so both row order and column order shape the
 * result: a group column must stand before the value columns that belong in it.
 */
#include "exchange/flow_xml_rows.h"

#include "dataset/fw_dataset.h"
#include "fw_errors.h"

#ifndef KORVEL_MAKER_URL
#define KORVEL_MAKER_URL "https://www.korvel.example"
#endif

namespace {

// What a column does during the walk: Root and Child open or choose groups, while CData and Plain
// write values into the current one.
enum class TColumnKind
{
    Root,
    Child,
    CData,
    Plain
};

struct TColumnRule
{
    // Element is the name with its mark removed. Level is filled for Child columns only.
    TColumnKind Kind = TColumnKind::Plain;
    QString Element;
    int Level = 0;
};

QString CheckedElementName(const QString &element, const QString &column)
{
    // Runs while the rules are built, so a bad column name raises before any XML exists.
    if (!XmlIsValidName(element))
        throw Exception(QStringLiteral("Поле \"") + column + QStringLiteral("\" не задает имя элемента XML: \"") +
                        element + QLatin1Char('"'));
    return element;
}

// The marks are tried in a fixed order, root, child, CDATA, and the first match wins. A name with
// both "_CHILD" and "_CDATA" is therefore a group. Case matters for all of them.
TColumnRule RuleOf(const QString &column, int position)
{
    TColumnRule rule;
    const QString rootMark = QStringLiteral("_ROOT") + QString::number(position);
    // "_ROOT2" in the column at position 2 is a top-level group; at another
    // position the name is taken by the rules below.
    int at = column.indexOf(rootMark, 0, Qt::CaseSensitive);
    if (at >= 0) {
        rule.Kind = TColumnKind::Root;
        // Only the mark is cut out: "Doc_ROOT1" at position 1 gives "Doc".
        rule.Element = CheckedElementName(column.left(at) + column.mid(at + rootMark.size()), column);
        return rule;
    }
    const QString childMark = QStringLiteral("_CHILD");
    at = column.indexOf(childMark, 0, Qt::CaseSensitive);
    if (at >= 0) {
        rule.Kind = TColumnKind::Child;
        rule.Element = CheckedElementName(column.left(at), column);
        bool ok = false;
        // What follows the mark is the level and not part of the name: "Row_CHILD2" gives "Row" at
        // level 2. A missing or unreadable number gives 0, which Group treats as 1.
        const int level = column.mid(at + childMark.size()).toInt(&ok);
        rule.Level = ok ? level : 0;
        return rule;
    }
    const QString cdataMark = QStringLiteral("_CDATA");
    at = column.indexOf(cdataMark, 0, Qt::CaseSensitive);
    if (at >= 0) {
        rule.Kind = TColumnKind::CData;
        rule.Element = CheckedElementName(column.left(at) + column.mid(at + cdataMark.size()), column);
        return rule;
    }
    rule.Element = CheckedElementName(column, column);
    return rule;
}

// The state of one walk over all rows.
struct TRowWalk
{
    TXmlNode Root;
    // The element that receives the next value or nested group.
    TXmlNode Current;
    // One value shared by all top-level columns.
    QString LastTopValue;
    QStringList LevelValues;
    TXmlNode LastGroup;
    // Starts false, so values that come before any group column are dropped.
    bool Inside = false;

    void Top(const TColumnRule &rule, const QString &value)
    {
        // For the values A, A, B two elements are made. The repeated A switches writing off, and
        // the plain columns after it are skipped unless a Group column switches it on again.
        if (value != LastTopValue) {
            Current = XmlAddElement(Root, rule.Element);
            LastTopValue = value;
            Inside = true;
        } else
            Inside = false;
    }

    void Group(const TColumnRule &rule, const QString &value)
    {
        // Levels count from 1; a level below that is taken as the first, so
        // no remembered value outside the list is ever read. A level beyond
        // the remembered ones plus one appends its value at the end.
        const int level = qMax(rule.Level, 1);
        if (LevelValues.size() < level) {
            LevelValues.append(value);
            NewGroup(rule);
        } else if (LevelValues.at(level - 1) != value) {
            LevelValues[level - 1] = value;
            // With rows (x, y) and (x, z) at levels 1 and 2, the second x finds its value
            // unchanged and steps from the y group back to its parent, the x group. The changed z
            // then opens a new group there beside y.
            NewGroup(rule);
        } else if (!LastGroup.isNull() && !LastGroup.parent().isNull())
            Current = LastGroup.parent();
        // Set in every case, so a group column turns writing back on even after an unchanged
        // top-level value.
        Inside = true;
    }

    void NewGroup(const TColumnRule &rule)
    {
        // Before any top-level element the current element is the root.
        Current = XmlAddElement(Current, rule.Element);
        LastGroup = Current;
    }

    void Value(const TColumnRule &rule, const QString &value)
    {
        if (!Inside)
            return;
        if (rule.Kind == TColumnKind::CData)
            XmlAddCData(XmlAddElement(Current, rule.Element), value);
        else
            XmlAddElementText(Current, rule.Element, value);
    }
};

// Puts the cursor back and lets the controls hear of the walk once.
class TCursorKeeper
{
public:
    // The controls are disabled before the caller moves the cursor, and the position is noted
    // first.
    explicit TCursorKeeper(TDataSet *data) : m_data(data), m_recNo(data->RecNo()) { m_data->DisableControls(); }
    ~TCursorKeeper()
    {
        // Only a positive record number is a position to return to. The move comes before
        // EnableControls, so the controls see the old record.
        if (m_recNo > 0)
            m_data->SetRecNo(m_recNo);
        m_data->EnableControls();
    }
    // A copy would restore the position and enable the controls a second time.
    TCursorKeeper(const TCursorKeeper &) = delete;
    TCursorKeeper &operator=(const TCursorKeeper &) = delete;

private:
    TDataSet *m_data;
    int m_recNo;
};

} // namespace

QString XmlRowsProductComment()
{
    return QStringLiteral(" Подготовлено с помощью программы Корвел ") + QStringLiteral(KORVEL_MAKER_URL);
}

TXmlNode BuildXmlFromRows(TDataSet *data, const QString &infoComment)
{
    // Callers get a nil node here and must test for it before using the document.
    if (!data || !data->Active() || data->IsEmpty() || data->FieldCount() == 0)
        return TXmlNode();

    QList<TColumnRule> rules;
    // Rules are built once from the names, not for each row. Column 0 has none, so column i is
    // found at index i - 1.
    for (int i = 1; i < data->FieldCount(); ++i)
        rules.append(RuleOf(data->Field(i)->FieldName(), i));

    // Must exist before First moves the cursor. Its destructor also restores the position when a
    // bad root name raises below.
    TCursorKeeper keeper(data);
    data->First();
    // Only the first row is asked for the root name, and later values of this column are ignored.
    const QString rootName = data->Field(0)->AsString();
    if (!XmlIsValidName(rootName))
        throw Exception(QStringLiteral("Поле \"") + data->Field(0)->FieldName() +
                        QStringLiteral("\" не задает имя корневого элемента XML: \"") + rootName + QLatin1Char('"'));

    const TXmlNode document = TXmlNode::Create(TXmlNode::Document);
    // The declaration's data as the receiving sites have always read it.
    XmlAddProcessingInstruction(document, QStringLiteral("xml"), QStringLiteral(" version = '1.0' encoding='utf-8'"));
    if (!infoComment.isEmpty())
        XmlAddComment(document, infoComment);
    XmlAddComment(document, XmlRowsProductComment());

    TRowWalk walk;
    walk.Root = XmlAddElement(document, rootName);
    // Lets a child group that comes before any top-level one attach to the root.
    walk.Current = walk.Root;
    for (; !data->Eof(); data->Next()) {
        for (int i = 1; i < data->FieldCount(); ++i) {
            const TColumnRule &rule = rules.at(i - 1);
            const QString value = data->Field(i)->AsString();
            switch (rule.Kind) {
            case TColumnKind::Root: walk.Top(rule, value); break;
            case TColumnKind::Child: walk.Group(rule, value); break;
            // Covers CData and Plain, which Value tells apart itself.
            default: walk.Value(rule, value); break;
            }
        }
    }
    return document;
}
