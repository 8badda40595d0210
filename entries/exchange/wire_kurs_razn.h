#pragma once

// The exchange-difference document of the entries: it revalues the currency
// balances of its accounts from the entries (not from money documents),
// carries the analytic values of each balance on its lines, can move
// balances from retired analytic values to their successors, and is posted
// by its own close procedures.

#include "kursrazn/fin_kurs_razn_doc.h"

class TpdWireList;
class TpdWireNsi;

class TpdWireKursRaznDoc : public TpdFinKursRaznDoc
{
    Q_GADGET
    FW_PD_CLASS(TpdWireKursRaznDoc, TpdFinKursRaznDoc)
    Q_PROPERTY(TObjectID WireNsiId READ WireNsiId WRITE SetWireNsiId)
    Q_PROPERTY(TpdWireNsi *WireNsi READ WireNsi)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Документ расчёта курсовой разницы"); }

    TObjectID WireNsiId() const { return m_wireNsiId; }
    void SetWireNsiId(TObjectID value) { SetRefIDValue(m_wireNsiId, m_wireNsi, value); }
    TpdWireNsi *WireNsi() { return GetRefObject(m_wireNsi, m_wireNsiId); }

    // The entries made for the document under its process, read on first use.
    TpdWireList *Entries();

    // One saved line per balance of each listed currency and account whose
    // national value changes at the recalculation date's rate.
    void FillLines() override;
    // Moves the balances that carry a linked, active value of the
    // document's dictionary to the value's successor, retiring the value.
    // The entries belong to the document and its process. Nothing without a
    // dictionary.
    void TransferBalances();

    // The lines in memory let go: the next use reads them from the
    // database, where the document's scripts write and delete them.
    void ForgetLines() { DropLines(); }

    const TPDClass *LineClass() override;
    // Refused while the document has entries.
    void Delete() override;

protected:
    TpdWireKursRaznDoc() = default;

private:
    TObjectID m_wireNsiId;
    TpdWireNsi *m_wireNsi = nullptr;
    TpdWireList *m_entries = nullptr;
};

class TpdWireKursRaznLine : public TpdFinKursRaznLine
{
    Q_GADGET
    FW_PD_CLASS(TpdWireKursRaznLine, TpdFinKursRaznLine)
    Q_PROPERTY(TObjectID An1ID READ An1ID WRITE SetAn1ID)
    Q_PROPERTY(TObjectID An2ID READ An2ID WRITE SetAn2ID)
    Q_PROPERTY(TObjectID An3ID READ An3ID WRITE SetAn3ID)
    Q_PROPERTY(TObjectID An4ID READ An4ID WRITE SetAn4ID)
    Q_PROPERTY(TObjectID An5ID READ An5ID WRITE SetAn5ID)
    Q_PROPERTY(TpdWireNsi *An1 READ An1)
    Q_PROPERTY(TpdWireNsi *An2 READ An2)
    Q_PROPERTY(TpdWireNsi *An3 READ An3)
    Q_PROPERTY(TpdWireNsi *An4 READ An4)
    Q_PROPERTY(TpdWireNsi *An5 READ An5)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(".$Revision:1.0$"); }
    static QString GetClassCaption() { return QStringLiteral("Линия документа расчета курсовой разницы"); }

    // The analytic value at position 1..5.
    TObjectID AnID(int slot) const { return m_anId[slot - 1]; }
    void SetAnID(int slot, TObjectID value) { SetRefIDValue(m_anId[slot - 1], m_an[slot - 1], value); }
    TpdWireNsi *An(int slot) { return GetRefObject(m_an[slot - 1], m_anId[slot - 1]); }
    TObjectID An1ID() const { return AnID(1); }
    void SetAn1ID(TObjectID value) { SetAnID(1, value); }
    TObjectID An2ID() const { return AnID(2); }
    void SetAn2ID(TObjectID value) { SetAnID(2, value); }
    TObjectID An3ID() const { return AnID(3); }
    void SetAn3ID(TObjectID value) { SetAnID(3, value); }
    TObjectID An4ID() const { return AnID(4); }
    void SetAn4ID(TObjectID value) { SetAnID(4, value); }
    TObjectID An5ID() const { return AnID(5); }
    void SetAn5ID(TObjectID value) { SetAnID(5, value); }
    TpdWireNsi *An1() { return An(1); }
    TpdWireNsi *An2() { return An(2); }
    TpdWireNsi *An3() { return An(3); }
    TpdWireNsi *An4() { return An(4); }
    TpdWireNsi *An5() { return An(5); }

    const TPDClass *DocClass() override;

protected:
    TpdWireKursRaznLine() = default;

private:
    TObjectID m_anId[5];
    TpdWireNsi *m_an[5] = {};
};

class TdmWireKursRaznDoc : public TdmFinKursRaznDoc
{
    Q_GADGET
    FW_DM_CLASS(TdmWireKursRaznDoc)

protected:
    explicit TdmWireKursRaznDoc(TDMSession *session) : TdmFinKursRaznDoc(session) {}
    void DeclareColumns() override;
};

class TdmWireKursRaznLine : public TdmFinKursRaznLine
{
    Q_GADGET
    FW_DM_CLASS(TdmWireKursRaznLine)

protected:
    explicit TdmWireKursRaznLine(TDMSession *session) : TdmFinKursRaznLine(session) {}
    void DeclareColumns() override;
};

// One entry per line of the document (the close procedure
// "CloseKursRaznToWire"); the document is posted.
bool WireCloseKursRaznToWire(TpdFlowDoc *doc, bool &abort, TObjectID processInID);
// The same entries made by the document's database script "CreateWire"
// (the close procedure "CloseRateDifToWire"); the document is posted.
bool WireCloseRateDifToWire(TpdFlowDoc *doc, bool &abort, TObjectID processInID);
// An accounting statement of the document's lines made by its database
// scripts "CreateSpravka" and "CreateWire" (the close procedure
// "CloseKursRaznToSpravka"); the document's status stays.
bool WireCloseKursRaznToSpravka(TpdFlowDoc *doc, bool &abort, TObjectID processInID);

class TSQLParams;
// Named values for a script file: bound as parameters and given to the
// script by name.
void WireBindScriptValues(const QVariantMap &vars, TSQLParams &params, QVariantList &names, QVariantList &values);

// The lines FillLines would make, written in the database by the document
// table's script "GenerateLines" under the current user; the document's line
// list in memory is left as it is. Returns how many were written.
qint64 WireGenerateKursRaznLines(TpdWireKursRaznDoc *doc);
// Every line of the document deleted in the database by "DeleteLines".
void WireDeleteKursRaznLines(TpdWireKursRaznDoc *doc);

void RegisterWireKursRazn();
void UnregisterWireKursRazn();
// The columns the entries add to the exchange-difference tables.
QString WireKursRaznColumns();
