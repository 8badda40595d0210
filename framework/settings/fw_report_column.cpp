/*
 * Converts the column, band and record-card row settings to text fields and back, and supplies the
 * names behind their pick values. Each GetTextFields writes in a fixed order and the matching
 * SetTextFields reads by position, counted from 1, so the two must change together. Picks are
 * saved as indexes, which ties stored text to the order of the name lists.
 */
#include "settings/fw_report_column.h"

#include "fw_dm.h"

QStringList ColumnTypeNames()
{
    // The order must match TColumnKind. Inserting a name in the middle would change the meaning of
    // indexes already saved.
    return {QString(),
            QStringLiteral("CurrencyColumn"),
            QStringLiteral("ImageColumn"),
            QStringLiteral("CheckColumn"),
            QStringLiteral("BlobColumn"),
            QStringLiteral("TimeColumn"),
            QStringLiteral("CurrencyIso")};
}

QStringList PivotColumnTypeNames()
{
    return {QString(), QStringLiteral("Column Area"), QStringLiteral("Row Area"), QStringLiteral("Filter Area"),
            QStringLiteral("Data Area")};
}

QStringList ColumnViewTypeNames()
{
    // The empty first entry shifts the rest, so index 3 is "Detail View 3" and the list has 11
    // entries.
    QStringList names{QString()};
    for (int i = 1; i <= 10; ++i)
        names << QStringLiteral("Detail View %1").arg(i);
    return names;
}

QStringList FixedKindNames()
{
    // No empty entry here: index 0 is already "fkNone", the value FixedKindIndex gives when there
    // is no pick.
    return {QStringLiteral("fkNone"), QStringLiteral("fkLeft"), QStringLiteral("fkRight")};
}

// --- TpdReportColumn ---

QString TpdReportColumn::GetTextFields() const
{
    TTextFieldWriter w;
    // Writes 21 values. A new one belongs at the end, or the positions read by SetTextFields no
    // longer fit the lines already stored.
    w << m_Name << m_FieldName << m_Width << m_Band << m_Group << m_Num << ColumnTypeIndex() << m_OnlyAdmin
      << m_FindCol << m_SumColumn << m_SumFormat << m_SumGroup << m_HideColumn << m_PreviewColumn << m_PreviewLines
      << m_AddToPivot << m_ShowInPivot << PivotColumnTypeIndex() << m_PDName << m_ReadOnlyColumn
      << ColumnViewTypeIndex();
    return w.Joined();
}

void TpdReportColumn::SetTextFields(const QStringList &fields)
{
    const TTextFieldReader r(fields);
    SetName(r.Text(1));
    SetFieldName(r.Text(2));
    SetWidth(r.Lenient(3));
    SetBand(r.Text(4));
    SetGroup(r.Strict(5));
    SetNum(r.Strict(6));
    // Goes through the accessor because the m_ColumnType pointer may still be null at this point.
    ColumnType()->SetValueIndex(r.Strict(7));
    SetOnlyAdmin(r.Lenient(8));
    SetFindCol(r.Lenient(9));
    SetSumColumn(r.Text(10));
    SetSumFormat(r.Text(11));
    SetSumGroup(r.Strict(12));
    SetHideColumn(r.Lenient(13));
    SetPreviewColumn(r.Lenient(14));
    // The fallback 2 repeats the initial value of m_PreviewLines in the class; keep both the same.
    SetPreviewLines(r.Lenient(15, m_PreviewLines, 2));
    SetAddToPivot(r.Lenient(16));
    SetShowInPivot(r.Lenient(17));
    PivotColumnType()->SetValueIndex(r.Strict(18));
    SetPDName(r.Text(19));
    SetReadOnlyColumn(r.Lenient(20));
    ColumnViewType()->SetValueIndex(r.Strict(21));
}

// --- TpdReportBand ---

QString TpdReportBand::GetTextFields() const
{
    TTextFieldWriter w;
    // A band named "B" with NotVisible 1 and "fkLeft" is written as the values B, 1, 1.
    w << m_Name << m_NotVisible << FixedKindIndex();
    return w.Joined();
}

void TpdReportBand::SetTextFields(const QStringList &fields)
{
    const TTextFieldReader r(fields);
    SetName(r.Text(1));
    SetNotVisible(r.Lenient(2));
    FixedKind()->SetValueIndex(r.Strict(3));
}

// --- TpdReportVColumn ---

QString TpdReportVColumn::GetTextFields() const
{
    TTextFieldWriter w;
    // The column type is the fifth value here but the seventh in TpdReportColumn, so lines of the
    // two classes cannot be exchanged.
    w << m_Name << m_FieldName << m_Group << m_Num << ColumnTypeIndex() << m_OnlyAdmin << m_HideColumn;
    return w.Joined();
}

void TpdReportVColumn::SetTextFields(const QStringList &fields)
{
    const TTextFieldReader r(fields);
    SetName(r.Text(1));
    SetFieldName(r.Text(2));
    SetGroup(r.Strict(3));
    SetNum(r.Strict(4));
    ColumnType()->SetValueIndex(r.Strict(5));
    SetOnlyAdmin(r.Lenient(6));
    SetHideColumn(r.Lenient(7));
}

void RegisterReportColumnClasses()
{
    // Each class object is registered with its own caption; a further settings class needs its own
    // line here.
    RegisterPDClass(TpdReportColumn::Class(), TpdReportColumn::GetClassCaption());
    RegisterPDClass(TpdReportBand::Class(), TpdReportBand::GetClassCaption());
    RegisterPDClass(TpdReportVColumn::Class(), TpdReportVColumn::GetClassCaption());
}
