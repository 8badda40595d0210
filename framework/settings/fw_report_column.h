/*
 * Holds the settings of grid columns, bands and record-card rows as objects, with typed lists that
 * load them from files. Simple values live in members published as Qt properties, and macros
 * generate their getters and setters. Choices are pick objects reached through accessors and
 * reduced to an index for saving. Each list passes the class object of its element type when
 * loading, and its typed getter casts items back to that type, so list and element class must stay
 * paired.
 */
#pragma once

// The column, band and record-card row settings of a grid list form: three
// text lists of its definition folder (".column", ".band", ".vcolumn").

#include "settings/fw_report_info.h"

// 0 plain text, 1 "CurrencyColumn", 2 "ImageColumn", 3 "CheckColumn",
// 4 "BlobColumn", 5 "TimeColumn", 6 "CurrencyIso".
QStringList ColumnTypeNames();
// Values are positions in ColumnTypeNames, so they can be compared directly with
// ColumnTypeIndex(). A kind added to one must be added to the other at the same place.
enum TColumnKind { ckText = 0, ckCurrency = 1, ckImage = 2, ckCheck = 3, ckBlob = 4, ckTime = 5, ckCurrencyIso = 6 };
// 0 none, "Column Area", "Row Area", "Filter Area", "Data Area".
QStringList PivotColumnTypeNames();
// 0 the main view, 1 to 10 "Detail View 1" to "Detail View 10".
QStringList ColumnViewTypeNames();
// "fkNone", "fkLeft", "fkRight".
QStringList FixedKindNames();

// Settings of one grid column, saved as 21 fields. The three pick properties have no WRITE: the
// pick object itself stays in place and only its selected index changes, as SetTextFields does
// with SetValueIndex.
class TpdReportColumn : public TpdObjectTxt
{
    Q_GADGET
    FW_PD_CLASS(TpdReportColumn, TpdObjectTxt)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Band READ Band WRITE SetBand)
    Q_PROPERTY(QString FieldName READ FieldName WRITE SetFieldName)
    Q_PROPERTY(QString PDName READ PDName WRITE SetPDName)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Group READ Group WRITE SetGroup)
    Q_PROPERTY(int Num READ Num WRITE SetNum)
    Q_PROPERTY(TPickObject *ColumnType READ ColumnType)
    Q_PROPERTY(int OnlyAdmin READ OnlyAdmin WRITE SetOnlyAdmin)
    Q_PROPERTY(int FindCol READ FindCol WRITE SetFindCol)
    Q_PROPERTY(int SumGroup READ SumGroup WRITE SetSumGroup)
    Q_PROPERTY(QString SumColumn READ SumColumn WRITE SetSumColumn)
    Q_PROPERTY(QString SumFormat READ SumFormat WRITE SetSumFormat)
    Q_PROPERTY(int HideColumn READ HideColumn WRITE SetHideColumn)
    Q_PROPERTY(int ReadOnlyColumn READ ReadOnlyColumn WRITE SetReadOnlyColumn)
    Q_PROPERTY(int PreviewColumn READ PreviewColumn WRITE SetPreviewColumn)
    Q_PROPERTY(int PreviewLines READ PreviewLines WRITE SetPreviewLines)
    Q_PROPERTY(int AddToPivot READ AddToPivot WRITE SetAddToPivot)
    Q_PROPERTY(int ShowInPivot READ ShowInPivot WRITE SetShowInPivot)
    Q_PROPERTY(TPickObject *PivotColumnType READ PivotColumnType)
    Q_PROPERTY(TPickObject *ColumnViewType READ ColumnViewType)

public:
    // The text of the base class comes first and this class's own marker is appended to it.
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral("$Revision:1.1$"); }
    static QString GetClassCaption() { return QStringLiteral("Настройка колонок"); }

    QString GetTextFields() const override;
    void SetTextFields(const QStringList &fields) override;

// Tracked setters mark the object modified; plain ones only store.
#define FW_COL_TEXT(Name)                                                                          \
    QString Name() const { return m_##Name; }                                                      \
    void Set##Name(const QString &value) { SetStringValue(m_##Name, value); }
// The preprocessor ignores class scope, so these macros also serve TpdReportBand and
// TpdReportVColumn below and are undefined only in the latter.
#define FW_COL_INT(Name)                                                                           \
    int Name() const { return m_##Name; }                                                          \
    void Set##Name(int value) { SetIntegerValue(m_##Name, value); }
// SetHideColumn(1) assigns the member and does nothing more, while SetWidth(1) goes through
// SetIntegerValue. Moving a field from one macro to the other therefore changes whether an edit is
// noticed.
#define FW_COL_PLAIN(Name)                                                                         \
    int Name() const { return m_##Name; }                                                          \
    void Set##Name(int value) { m_##Name = value; }
    // Each use expects a member with the prefix m_ and yields the names the properties refer to:
    // FW_COL_TEXT(Band) gives Band() and SetBand() over m_Band.
    FW_COL_TEXT(Name)
    FW_COL_TEXT(Band)
    FW_COL_TEXT(FieldName)
    FW_COL_TEXT(PDName)
    FW_COL_INT(Width)
    FW_COL_INT(Group)
    FW_COL_INT(Num)
    FW_COL_PLAIN(OnlyAdmin)
    FW_COL_PLAIN(FindCol)
    FW_COL_INT(SumGroup)
    FW_COL_TEXT(SumColumn)
    FW_COL_TEXT(SumFormat)
    FW_COL_PLAIN(HideColumn)
    FW_COL_PLAIN(ReadOnlyColumn)
    FW_COL_PLAIN(PreviewColumn)
    FW_COL_PLAIN(PreviewLines)
    FW_COL_PLAIN(AddToPivot)
    FW_COL_PLAIN(ShowInPivot)
    TPickObject *ColumnType() { return OwnedPick(this, m_ColumnType, ColumnTypeNames()); }
    // Not const, because the pointer member is handed to OwnedPick along with the owner and the
    // names. SetTextFields dereferences the result at once, so it has to be non-null.
    TPickObject *PivotColumnType() { return OwnedPick(this, m_PivotColumnType, PivotColumnTypeNames()); }
    TPickObject *ColumnViewType() { return OwnedPick(this, m_ColumnViewType, ColumnViewTypeNames()); }
    // Works on a const object and without a pick: a null pointer reads as 0, the first entry of
    // the name list. GetTextFields can thus save a column whose picks were never requested.
    int ColumnTypeIndex() const { return m_ColumnType ? m_ColumnType->ValueIndex() : 0; }
    // Index 0 stands for no pivot area; 1 to 4 follow the order of PivotColumnTypeNames.
    int PivotColumnTypeIndex() const { return m_PivotColumnType ? m_PivotColumnType->ValueIndex() : 0; }
    // Index 0 stands for the main view, and 3 for "Detail View 3".
    int ColumnViewTypeIndex() const { return m_ColumnViewType ? m_ColumnViewType->ValueIndex() : 0; }

protected:
    // Protected, so ordinary callers cannot construct a column directly. The same holds for the
    // other settings classes and the lists below.
    TpdReportColumn() = default;

private:
    QString m_Name, m_Band, m_FieldName, m_PDName, m_SumColumn, m_SumFormat;
    // Preview lines start at 2 and the other numbers at 0. SetTextFields passes the same 2 when it
    // reads that field, so change both together.
    int m_Width = 0, m_Group = 0, m_Num = 0, m_OnlyAdmin = 0, m_FindCol = 0, m_SumGroup = 0, m_HideColumn = 0,
        m_ReadOnlyColumn = 0, m_PreviewColumn = 0, m_PreviewLines = 2, m_AddToPivot = 0, m_ShowInPivot = 0;
    // The three picks start as null, which the index getters treat as index 0.
    TPickObject *m_ColumnType = nullptr;
    TPickObject *m_PivotColumnType = nullptr;
    TPickObject *m_ColumnViewType = nullptr;
};

// Settings of one column band, saved as three fields: name, visibility flag and the index of the
// fixed kind.
class TpdReportBand : public TpdObjectTxt
{
    Q_GADGET
    FW_PD_CLASS(TpdReportBand, TpdObjectTxt)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int NotVisible READ NotVisible WRITE SetNotVisible)
    Q_PROPERTY(TPickObject *FixedKind READ FixedKind)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral("$Revision:1.1$"); }
    static QString GetClassCaption() { return QStringLiteral("Группировки колонок"); }

    QString GetTextFields() const override;
    void SetTextFields(const QStringList &fields) override;

    // Both values use tracked setters, so changing NotVisible marks the band modified, unlike
    // HideColumn of a column, which is only stored.
    FW_COL_TEXT(Name)
    FW_COL_INT(NotVisible)
    TPickObject *FixedKind() { return OwnedPick(this, m_FixedKind, FixedKindNames()); }
    // 0 is "fkNone", 1 "fkLeft" and 2 "fkRight"; without a pick the band counts as not fixed.
    int FixedKindIndex() const { return m_FixedKind ? m_FixedKind->ValueIndex() : 0; }

protected:
    TpdReportBand() = default;

private:
    QString m_Name;
    int m_NotVisible = 0;
    TPickObject *m_FixedKind = nullptr;
};

// Settings of one record-card row, saved as seven fields. It keeps a subset of the column's
// settings, without width, band, totals, preview or pivot.
class TpdReportVColumn : public TpdObjectTxt
{
    Q_GADGET
    FW_PD_CLASS(TpdReportVColumn, TpdObjectTxt)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString FieldName READ FieldName WRITE SetFieldName)
    Q_PROPERTY(int Group READ Group WRITE SetGroup)
    Q_PROPERTY(int Num READ Num WRITE SetNum)
    Q_PROPERTY(TPickObject *ColumnType READ ColumnType)
    Q_PROPERTY(int OnlyAdmin READ OnlyAdmin WRITE SetOnlyAdmin)
    Q_PROPERTY(int HideColumn READ HideColumn WRITE SetHideColumn)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral("$Revision:1.1$"); }
    static QString GetClassCaption() { return QStringLiteral("Настройка вертикальных колонок"); }

    QString GetTextFields() const override;
    void SetTextFields(const QStringList &fields) override;

    // Last uses of the macros, which are undefined at the end of this section. Another class that
    // needs them has to stand before that point.
    FW_COL_TEXT(Name)
    FW_COL_TEXT(FieldName)
    FW_COL_INT(Group)
    FW_COL_INT(Num)
    FW_COL_PLAIN(OnlyAdmin)
    FW_COL_PLAIN(HideColumn)
    TPickObject *ColumnType() { return OwnedPick(this, m_ColumnType, ColumnTypeNames()); }
    // Uses the same name list as TpdReportColumn, so an index means the same kind in both classes
    // and TColumnKind fits either.
    int ColumnTypeIndex() const { return m_ColumnType ? m_ColumnType->ValueIndex() : 0; }
#undef FW_COL_TEXT
#undef FW_COL_INT
#undef FW_COL_PLAIN

protected:
    TpdReportVColumn() = default;

private:
    QString m_Name, m_FieldName;
    int m_Group = 0, m_Num = 0, m_OnlyAdmin = 0, m_HideColumn = 0;
    TPickObject *m_ColumnType = nullptr;
};

// List of column settings whose loader and typed getter agree on TpdReportColumn as the element
// class.
class TpdReportColumnList : public TpdListTxt
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdReportColumnList, TpdListTxt)

public:
    static TpdReportColumnList *CreateFromFile(TFWObject *parent, const QString &fileName)
    {
        // The class object names the element type for the loader. It must stay the type that
        // GetReportColumn casts to.
        return TpdListTxt::CreateFromFile<TpdReportColumnList>(parent, &TpdReportColumn::Class(), TObjectID(),
                                                               fileName);
    }
    // The cast is not checked at run time; it holds because CreateFromFile loads this list with
    // TpdReportColumn. The index is passed to GetItem as it is.
    TpdReportColumn *GetReportColumn(int index) { return static_cast<TpdReportColumn *>(GetItem(index)); }

protected:
    TpdReportColumnList() = default;
};

// Counterpart of TpdReportColumnList for bands; the two differ only in the element class and the
// name of the getter.
class TpdReportBandList : public TpdListTxt
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdReportBandList, TpdListTxt)

public:
    static TpdReportBandList *CreateFromFile(TFWObject *parent, const QString &fileName)
    {
        return TpdListTxt::CreateFromFile<TpdReportBandList>(parent, &TpdReportBand::Class(), TObjectID(), fileName);
    }
    // Valid only while the items are TpdReportBand objects, as CreateFromFile above requests.
    TpdReportBand *GetReportBand(int index) { return static_cast<TpdReportBand *>(GetItem(index)); }

protected:
    TpdReportBandList() = default;
};

// Counterpart for record-card rows, loaded with the class object of TpdReportVColumn.
class TpdReportVColumnList : public TpdListTxt
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdReportVColumnList, TpdListTxt)

public:
    static TpdReportVColumnList *CreateFromFile(TFWObject *parent, const QString &fileName)
    {
        return TpdListTxt::CreateFromFile<TpdReportVColumnList>(parent, &TpdReportVColumn::Class(), TObjectID(),
                                                                fileName);
    }
    // As in the other lists, the cast relies on the element class given at loading.
    TpdReportVColumn *GetReportVColumn(int index) { return static_cast<TpdReportVColumn *>(GetItem(index)); }

protected:
    TpdReportVColumnList() = default;
};

// Typed item access.
inline TpdReportColumn *GetReportColumn(TPDList *list, int index)
{
    // For callers that hold a plain TPDList pointer. The list must not be null and must contain
    // columns: an item of another class would be misread without an error.
    return static_cast<TpdReportColumn *>(list->GetItem(index));
}
inline TpdReportBand *GetReportBand(TPDList *list, int index)
{
    // Same conditions as above, with a list of bands.
    return static_cast<TpdReportBand *>(list->GetItem(index));
}
inline TpdReportVColumn *GetReportVColumn(TPDList *list, int index)
{
    // Same conditions, with a list of record-card rows; passing a column list compiles too, since
    // both are a TPDList here.
    return static_cast<TpdReportVColumn *>(list->GetItem(index));
}

// Registers the three settings classes in the class registry.
void RegisterReportColumnClasses();
