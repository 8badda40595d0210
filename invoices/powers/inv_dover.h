/*
 * Declares the document, its line, a typed list of documents and the two mappers that store them.
 * Callers change a reference through its id property and read the referred object through a getter
 * that resolves it from the same id and pointer pair. Document and line point at each other
 * through LineClass and DocClass, and each mapper names the table and key that the schema script
 * creates. Constructors are protected, so ordinary code cannot create these objects directly.
 */
#pragma once

// Powers of attorney: a numbered document with which an employee receives
// goods for the organisation from a supplier, paid from an account of the
// payer, with the goods as lines.

#include "bank/ref_bank_acc.h"
#include "document/flow_dm_doc.h"
#include "document/flow_pd_doc_numdat.h"
#include "org/ref_org.h"
#include "staff/ref_employes.h"
#include "units/ref_units.h"

class TpdFinDoverDoc : public TpdFlowDocDatNum
{
    // Each property with a WRITE part is bound by name in TdmFinDoverDoc::DeclareColumns, and the
    // compiler does not check those strings, so a rename must be made in both places. The object
    // properties have no setter and no column of their own, since the matching id is what gets
    // stored.
    Q_GADGET
    FW_PD_CLASS(TpdFinDoverDoc, TpdFlowDocDatNum)
    Q_PROPERTY(TDateTime DatEnd READ DatEnd WRITE SetDatEnd)
    Q_PROPERTY(TObjectID OrgPotrebId READ OrgPotrebId WRITE SetOrgPotrebId)
    Q_PROPERTY(TpdOrg *OrgPotreb READ OrgPotreb)
    Q_PROPERTY(TObjectID OrgPlatId READ OrgPlatId WRITE SetOrgPlatId)
    Q_PROPERTY(TpdOrg *OrgPlat READ OrgPlat)
    Q_PROPERTY(TObjectID BankAccId READ BankAccId WRITE SetBankAccId)
    Q_PROPERTY(TpdOrgBankAcc *BankAcc READ BankAcc)
    Q_PROPERTY(TObjectID MolId READ MolId WRITE SetMolId)
    Q_PROPERTY(TpdEmployes *Mol READ Mol)
    Q_PROPERTY(QString PasportSerie READ PasportSerie WRITE SetPasportSerie)
    Q_PROPERTY(QString PasportNum READ PasportNum WRITE SetPasportNum)
    Q_PROPERTY(TDateTime PasportDatVyd READ PasportDatVyd WRITE SetPasportDatVyd)
    Q_PROPERTY(QString PasportVydan READ PasportVydan WRITE SetPasportVydan)
    Q_PROPERTY(TObjectID OrgKontrId READ OrgKontrId WRITE SetOrgKontrId)
    Q_PROPERTY(TpdOrg *OrgKontr READ OrgKontr)
    Q_PROPERTY(QString NameDoc READ NameDoc WRITE SetNameDoc)

public:
    // Appends this class's own revision to the inherited one, so a change in either shows in the
    // result.
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.1$"); }
    // The same caption is written again as a literal in RegisterPowersOfAttorney; change both
    // together.
    static QString GetClassCaption() { return QStringLiteral("Доверенность"); }

    TDateTime DatEnd() const { return m_datEnd; }
    void SetDatEnd(TDateTime value) { SetDateTimeValue(m_datEnd, value); }
    // Can be asked of a const document, while OrgPotreb() cannot. The other references follow the
    // same pattern.
    TObjectID OrgPotrebId() const { return ObjectIDDef(m_orgPotreb, m_orgPotrebId); }
    TpdOrg *OrgPotreb() { return GetRefObject(m_orgPotreb, m_orgPotrebId); }
    // SyncRefID is evaluated before SetRefIDValue is entered, and both get the same id and
    // pointer, so the two fields are handled as one. Assigning either field directly would let
    // them disagree.
    void SetOrgPotrebId(TObjectID value) { SetRefIDValue(SyncRefID(m_orgPotrebId, m_orgPotreb), m_orgPotreb, value); }
    TObjectID OrgPlatId() const { return ObjectIDDef(m_orgPlat, m_orgPlatId); }
    TpdOrg *OrgPlat() { return GetRefObject(m_orgPlat, m_orgPlatId); }
    void SetOrgPlatId(TObjectID value) { SetRefIDValue(SyncRefID(m_orgPlatId, m_orgPlat), m_orgPlat, value); }
    TObjectID BankAccId() const { return ObjectIDDef(m_bankAcc, m_bankAccId); }
    TpdOrgBankAcc *BankAcc() { return GetRefObject(m_bankAcc, m_bankAccId); }
    // Nothing here ties the account to the payer, and SetOrgPlatId leaves the account alone. The
    // card narrows its choice with BankAccFilter; code that sets both must keep them matched
    // itself.
    void SetBankAccId(TObjectID value) { SetRefIDValue(SyncRefID(m_bankAccId, m_bankAcc), m_bankAcc, value); }
    TObjectID MolId() const { return ObjectIDDef(m_mol, m_molId); }
    TpdEmployes *Mol() { return GetRefObject(m_mol, m_molId); }
    // Another employee on an idle document brings the identity document of
    // his person; the fields stay editable.
    void SetMolId(TObjectID value);
    QString PasportSerie() const { return m_pasportSerie; }
    void SetPasportSerie(const QString &value) { SetStringValue(m_pasportSerie, value); }
    // Kept as text, like the series, so a value such as "0012" does not lose its leading zeros.
    QString PasportNum() const { return m_pasportNum; }
    void SetPasportNum(const QString &value) { SetStringValue(m_pasportNum, value); }
    TDateTime PasportDatVyd() const { return m_pasportDatVyd; }
    void SetPasportDatVyd(TDateTime value) { SetDateTimeValue(m_pasportDatVyd, value); }
    QString PasportVydan() const { return m_pasportVydan; }
    void SetPasportVydan(const QString &value) { SetStringValue(m_pasportVydan, value); }
    TObjectID OrgKontrId() const { return ObjectIDDef(m_orgKontr, m_orgKontrId); }
    TpdOrg *OrgKontr() { return GetRefObject(m_orgKontr, m_orgKontrId); }
    void SetOrgKontrId(TObjectID value) { SetRefIDValue(SyncRefID(m_orgKontrId, m_orgKontr), m_orgKontr, value); }
    QString NameDoc() const { return m_nameDoc; }
    void SetNameDoc(const QString &value) { SetStringValue(m_nameDoc, value); }

    // The head as the flow document copies it, then every line of the
    // source as a new line; the number stays the source's.
    void CopyFrom(TPDObject *source) override;
    // Defined in the .cpp because TpdFinDoverLine is not yet declared at this point.
    const TPDClass *LineClass() override;

protected:
    TpdFinDoverDoc() = default;

private:
    TDateTime m_datEnd;
    // From here on each id is followed by the pointer to its object, null at the start; the pair
    // is always passed to the helpers together.
    TObjectID m_orgPotrebId;
    TpdOrg *m_orgPotreb = nullptr;
    TObjectID m_orgPlatId;
    TpdOrg *m_orgPlat = nullptr;
    TObjectID m_bankAccId;
    TpdOrgBankAcc *m_bankAcc = nullptr;
    TObjectID m_molId;
    TpdEmployes *m_mol = nullptr;
    // The passport data is the document's own copy, not a view of the employee's person.
    QString m_pasportSerie;
    QString m_pasportNum;
    TDateTime m_pasportDatVyd;
    QString m_pasportVydan;
    TObjectID m_orgKontrId;
    TpdOrg *m_orgKontr = nullptr;
    QString m_nameDoc;
};

// One line of goods: a free text name, a quantity and a unit. Only the unit is a reference to
// another record, so the same goods may be spelled differently from line to line.
class TpdFinDoverLine : public TpdFlowLineDatNum
{
    Q_GADGET
    FW_PD_CLASS(TpdFinDoverLine, TpdFlowLineDatNum)
    Q_PROPERTY(QString NameTmc READ NameTmc WRITE SetNameTmc)
    Q_PROPERTY(double Kol READ Kol WRITE SetKol)
    Q_PROPERTY(TObjectID EdizId READ EdizId WRITE SetEdizId)
    Q_PROPERTY(TpdEDIZ *Ediz READ Ediz)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.1$"); }
    static QString GetClassCaption() { return QStringLiteral("Линия доверенности"); }

    // Trimming on the way in turns "  paper " into "paper" and a name of blanks alone into an
    // empty string; blanks between words stay.
    QString NameTmc() const { return m_nameTmc; }
    // Stored without blanks around it.
    void SetNameTmc(const QString &value) { SetStringValue(m_nameTmc, value.trimmed()); }
    // A double in memory, but the column keeps six digits after the point, so a finer fraction
    // does not survive saving.
    double Kol() const { return m_kol; }
    void SetKol(double value) { SetFloatValue(m_kol, value); }
    TObjectID EdizId() const { return ObjectIDDef(m_ediz, m_edizId); }
    TpdEDIZ *Ediz() { return GetRefObject(m_ediz, m_edizId); }
    void SetEdizId(TObjectID value) { SetRefIDValue(SyncRefID(m_edizId, m_ediz), m_ediz, value); }

    // Can be written inline because the document class is complete above; this is why the document
    // is declared before the line.
    const TPDClass *DocClass() override { return &TpdFinDoverDoc::Class(); }

protected:
    TpdFinDoverLine() = default;

private:
    QString m_nameTmc;
    // Initialised explicitly, since a plain double would otherwise start with an undefined value.
    double m_kol = 0;
    TObjectID m_edizId;
    TpdEDIZ *m_ediz = nullptr;
};

class TpdFinDoverDocList : public TTypedPDList<TpdFinDoverDoc>
{
    // The macro is given TPDList as the base, although the C++ base is the typed wrapper
    // TTypedPDList.
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFinDoverDocList, TPDList)

protected:
    TpdFinDoverDocList() = default;
};

// The selection by number is the base mapper's: the number is bound.
class TdmFinDoverDoc : public TdmFlowDocDatNum3
{
    Q_GADGET
    FW_DM_CLASS(TdmFinDoverDoc)

public:
    // The table and key names here, and those of the line's mapper, must match PowersTablesScript
    // exactly in spelling; nothing checks them at compile time.
    QString GetTableName() override { return QStringLiteral("fin_dover_doc"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_dover_doc_id"); }

protected:
    explicit TdmFinDoverDoc(TDMSession *session) : TdmFlowDocDatNum3(session) {}
    void DeclareColumns() override;
};

class TdmFinDoverLine : public TdmFlowLineDatNum3
{
    Q_GADGET
    FW_DM_CLASS(TdmFinDoverLine)

public:
    QString GetTableName() override { return QStringLiteral("fin_dover_line"); }
    QString GetIDFieldName() override { return QStringLiteral("fin_dover_line_id"); }
    // The column that links a line to its document; the script declares it as a foreign key and
    // indexes it.
    QString GetDocColumn() override { return QStringLiteral("fin_dover_doc_id"); }
    // Written in upper case, while the document's mapper returns the same table in lower case. SQL
    // treats the unquoted names as one, but a plain string comparison would not.
    QString GetDocTable() override { return QStringLiteral("FIN_DOVER_DOC"); }

protected:
    explicit TdmFinDoverLine(TDMSession *session) : TdmFlowLineDatNum3(session) {}
    void DeclareColumns() override;
};

// The classes, their mappers and tables.
void RegisterPowersOfAttorney();
