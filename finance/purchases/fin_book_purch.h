/*
 * Declares the book and its line as property-bearing classes, each with a mapper that names its
 * table and key and binds properties to columns. The book and the line point at each other through
 * LineClass and DocClass. Year and month have no storage of their own and are read from and
 * written to the document's date, while picks and the source reference are reached through
 * accessors that fill their pointers when needed.
 */
#pragma once

// The stored half of the purchases book: the book (a dated, numbered
// document) and its lines, each a purchase document whose VAT is deducted,
// with their mappers. Picks are stored as their indexes; texts are cut to
// their columns' sizes when written.

#include "document/flow_dm_doc.h"
#include "document/flow_pd_doc_numdat.h"
#include "nsi/ref_nsi.h"

// Holds the header data of one book. Its properties are what the mapper reads and writes by name,
// so a property's name and type are part of the storage contract. FYear and FMonth are not among
// the columns declared for it, because Dat already carries them.
class TpdFinEntBookPurchasesDoc : public TpdFlowDocDatNum
{
    Q_GADGET
    FW_PD_CLASS(TpdFinEntBookPurchasesDoc, TpdFlowDocDatNum)
    Q_PROPERTY(int NumAll READ NumAll WRITE SetNumAll)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(TPickObject *TypeBook READ TypeBook)
    Q_PROPERTY(TObjectID ShemaID READ ShemaID WRITE SetShemaID)
    Q_PROPERTY(TpdFormBaseNsi *Shema READ Shema)
    Q_PROPERTY(int FYear READ FYear WRITE SetFYear)
    Q_PROPERTY(int FMonth READ FMonth WRITE SetFMonth)

public:
    // Appended to the parent's text, so the result lists the revisions of the whole chain of
    // classes, with this one last.
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.1$"); }
    static QString GetClassCaption() { return QStringLiteral("Книга покупок"); }
    // The kinds of book by their stored index: "Отдельная", "Сводная".
    static const QStringList &TypeBookNames();

    int NumAll() const { return m_numAll; }
    void SetNumAll(int value) { SetIntegerValue(m_numAll, value); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    // There is no setter: the choice is changed through the pick's ValueIndex, which is also the
    // path the mapper uses.
    TPickObject *TypeBook();
    // The reference lives in two fields, an id and an object pointer, and the answer is worked out
    // from both. Read it through here, not from m_shemaID alone.
    TObjectID ShemaID() const { return ObjectIDDef(m_shema, m_shemaID); }
    // The id is first brought into line with the held object, and then both fields are passed on
    // together. Assigning m_shemaID directly would leave m_shema pointing at the former record.
    void SetShemaID(TObjectID value) { SetRefIDValue(SyncRefID(m_shemaID, m_shema), m_shema, value); }
    // The source database user: its first filter text names the source.
    TpdFormBaseNsi *Shema() { return GetRefObject(m_shema, m_shemaID); }
    // A book covers a calendar month: Dat is always its first day. A new
    // month outside 1..12 raises "Некорректный месяц"; the year keeps the
    // month.
    int FYear() const;
    // An undated book takes the current month, so entering 2023 in May gives the first of May
    // 2023. A year QDate cannot represent, such as 0, raises on a dated book and leaves the date
    // unchanged.
    void SetFYear(int value);
    int FMonth() const;
    // The range is checked before Dat is touched, so a rejected month leaves the book as it was.
    // Like the year setter, it does nothing unless the object is idle.
    void SetFMonth(int value);

    const TPDClass *LineClass() override;

protected:
    // Protected, so outside code cannot construct a book directly and has to go through the class
    // machinery that the macro sets up.
    TpdFinEntBookPurchasesDoc() = default;

private:
    // The year of Dat, else the current one.
    int YearOrToday() const;

    int m_numAll = 0;
    QString m_info;
    // Null until TypeBook() is first called, so code inside the class has to use the getter too.
    TPickObject *m_typeBook = nullptr;
    // The id and the pointer below describe one reference; ShemaID, SetShemaID and Shema keep them
    // in step.
    TObjectID m_shemaID;
    TpdFormBaseNsi *m_shema = nullptr;
};

// Adds no behaviour of its own; the template argument ties the list to the book class.
class TpdFinEntBookPurchasesDocList : public TTypedPDList<TpdFinEntBookPurchasesDoc>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinEntBookPurchasesDocList, TPDList)

protected:
    TpdFinEntBookPurchasesDocList() = default;
};

// One entry of the book, held as plain values. Its setters store what they are given and derive
// nothing: changing a VAT amount does not touch PsumAll, and the dates are not compared with one
// another. Whoever fills a line has to supply figures that agree.
class TpdFinEntBookPurchasesDocLine : public TpdFlowLineDatNum
{
    Q_GADGET
    FW_PD_CLASS(TpdFinEntBookPurchasesDocLine, TpdFlowLineDatNum)
    Q_PROPERTY(TPickObject *KodOper READ KodOper)
    Q_PROPERTY(TDateTime BuyDat READ BuyDat WRITE SetBuyDat)
    Q_PROPERTY(TDateTime DocDat READ DocDat WRITE SetDocDat)
    Q_PROPERTY(QString DocNum READ DocNum WRITE SetDocNum)
    Q_PROPERTY(TDateTime CustomDat READ CustomDat WRITE SetCustomDat)
    Q_PROPERTY(QString CustomNum READ CustomNum WRITE SetCustomNum)
    Q_PROPERTY(TDateTime NdsDat READ NdsDat WRITE SetNdsDat)
    Q_PROPERTY(TDateTime NdsPayDat READ NdsPayDat WRITE SetNdsPayDat)
    Q_PROPERTY(QString NdsNum READ NdsNum WRITE SetNdsNum)
    Q_PROPERTY(QString SalerName READ SalerName WRITE SetSalerName)
    Q_PROPERTY(QString SalerUnn READ SalerUnn WRITE SetSalerUnn)
    Q_PROPERTY(double PsumAll READ PsumAll WRITE SetPsumAll)
    Q_PROPERTY(double PsumNds10 READ PsumNds10 WRITE SetPsumNds10)
    Q_PROPERTY(double PsumNds20 READ PsumNds20 WRITE SetPsumNds20)
    Q_PROPERTY(double PsumNdsRetail READ PsumNdsRetail WRITE SetPsumNdsRetail)
    Q_PROPERTY(QString SchemaName READ SchemaName WRITE SetSchemaName)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.2$"); }
    static QString GetClassCaption() { return QStringLiteral("Линия книги покупок"); }
    // The operation codes by their stored index: none, then "1" to "5".
    static const QStringList &KodOperNames();

    // Works like the book's TypeBook: made on first use, with no setter, and changed through its
    // index, where 0 stands for no code.
    TPickObject *KodOper();
    TDateTime BuyDat() const { return m_buyDat; }
    void SetBuyDat(TDateTime value) { SetDateTimeValue(m_buyDat, value); }
    TDateTime DocDat() const { return m_docDat; }
    void SetDocDat(TDateTime value) { SetDateTimeValue(m_docDat, value); }
    QString DocNum() const { return m_docNum; }
    // Takes text of any length; the mapper declares 150 characters for the column, so a longer
    // number differs between memory and the database after a save.
    void SetDocNum(const QString &value) { SetStringValue(m_docNum, value); }
    TDateTime CustomDat() const { return m_customDat; }
    void SetCustomDat(TDateTime value) { SetDateTimeValue(m_customDat, value); }
    QString CustomNum() const { return m_customNum; }
    void SetCustomNum(const QString &value) { SetStringValue(m_customNum, value); }
    TDateTime NdsDat() const { return m_ndsDat; }
    void SetNdsDat(TDateTime value) { SetDateTimeValue(m_ndsDat, value); }
    TDateTime NdsPayDat() const { return m_ndsPayDat; }
    void SetNdsPayDat(TDateTime value) { SetDateTimeValue(m_ndsPayDat, value); }
    QString NdsNum() const { return m_ndsNum; }
    void SetNdsNum(const QString &value) { SetStringValue(m_ndsNum, value); }
    QString SalerName() const { return m_salerName; }
    void SetSalerName(const QString &value) { SetStringValue(m_salerName, value); }
    QString SalerUnn() const { return m_salerUnn; }
    // The column is declared with 10 characters, and neither the length nor the digits are checked
    // here.
    void SetSalerUnn(const QString &value) { SetStringValue(m_salerUnn, value); }
    double PsumAll() const { return m_psumAll; }
    // The helper's result, which tells whether the value changed, is dropped in this class because
    // nothing depends on the amounts; a receipt line uses the same result to start its
    // conversions.
    void SetPsumAll(double value) { SetFloatValue(m_psumAll, value); }
    double PsumNds10() const { return m_psumNds10; }
    void SetPsumNds10(double value) { SetFloatValue(m_psumNds10, value); }
    double PsumNds20() const { return m_psumNds20; }
    void SetPsumNds20(double value) { SetFloatValue(m_psumNds20, value); }
    double PsumNdsRetail() const { return m_psumNdsRetail; }
    void SetPsumNdsRetail(double value) { SetFloatValue(m_psumNdsRetail, value); }
    QString SchemaName() const { return m_schemaName; }
    void SetSchemaName(const QString &value) { SetStringValue(m_schemaName, value); }

    // The counterpart of the book's LineClass; both have to be changed if either class is
    // replaced.
    const TPDClass *DocClass() override { return &TpdFinEntBookPurchasesDoc::Class(); }

protected:
    TpdFinEntBookPurchasesDocLine() = default;

private:
    // Stays null until KodOper() creates the pick, so read it through the getter.
    TPickObject *m_kodOper = nullptr;
    TDateTime m_buyDat;
    TDateTime m_docDat;
    QString m_docNum;
    TDateTime m_customDat;
    QString m_customNum;
    TDateTime m_ndsDat;
    TDateTime m_ndsPayDat;
    QString m_ndsNum;
    QString m_salerName;
    QString m_salerUnn;
    // The amounts start at 0 because a plain double member would otherwise hold an indeterminate
    // value.
    double m_psumAll = 0;
    double m_psumNds10 = 0;
    double m_psumNds20 = 0;
    double m_psumNdsRetail = 0;
    QString m_schemaName;
};

// Describes where a book is stored. The table and key names are plain strings that have to equal
// those in the creation script, and a mismatch shows up only when a statement runs.
class TdmFinEntBookPurchasesDoc : public TdmFlowDocDatNum3
{
    Q_GADGET
    FW_DM_CLASS(TdmFinEntBookPurchasesDoc)

public:
    QString GetTableName() override { return QStringLiteral("fin_book_purch"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_book_purch_id"); }

protected:
    explicit TdmFinEntBookPurchasesDoc(TDMSession *session) : TdmFlowDocDatNum3(session) {}
    // Extends the parent's list of columns; the override calls the parent first and then adds the
    // book's own.
    void DeclareColumns() override;
};

// The line's document column names no table.
class TdmFinEntBookPurchasesDocLine : public TdmFlowLineDatNum3
{
    Q_GADGET
    FW_DM_CLASS(TdmFinEntBookPurchasesDocLine)

public:
    QString GetTableName() override { return QStringLiteral("fin_book_purch_line"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_book_purch_line_id"); }
    // Names the column that links a line to its book. The script builds the index
    // fin_book_purch_line_doc on it, so a renamed column has to be changed there as well.
    QString GetDocColumn() override { return QStringLiteral("doc_id"); }

protected:
    explicit TdmFinEntBookPurchasesDocLine(TDMSession *session) : TdmFlowLineDatNum3(session) {}
    void DeclareColumns() override;
};

// The classes and their mappers, and the tables of a new database.
void RegisterPurchasesBook();
