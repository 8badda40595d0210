#pragma once

// The stock card file: the lots with their holder, quantity and value, the
// lines that use the current lot beneath them. Opened from the task tree it
// shows the whole stock; a document dialog opens it on one holder's stock at
// the document's date to choose lots and quantities from. The inventory
// settings compute and delete the rest rows at a date.

#include "banksettings/fin_bank_kassa_form.h"
#include "form_head_db_grid.h"
#include "frames/frame_adapters.h"
#include "frames/frame_base_cx_grid.h"
#include "inventory_schema.h"

#include <memory>

class TpdTmcOborot;

// The lines of a document that use a lot.
class TFrameTmcDocDetail : public TFrameBasecxGrid
{
    Q_OBJECT

public:
    explicit TFrameTmcDocDetail(QWidget *owner = nullptr);
    const TPDClass *GetPDObjectClass() const override;
};

class TFormTmcKartoteka;

// Docks the lines frame under the card file: the current lot's lines, which
// the lot itself owns.
class TFrameAdapterTmcLotLines : public TFormCxFrameAdapter
{
public:
    explicit TFrameAdapterTmcLotLines(TFormTmcKartoteka *cardFile);
    ~TFrameAdapterTmcLotLines() override;
    TPDList *GetDetailList() override;

private:
    TFormTmcKartoteka *m_cardFile;
};

// The lists the card file shows by its list number.
enum TTmcKartotekaList
{
    klStock = 10,              // every lot with stock
    klHolderCurrent = 11,      // a holder's stock, the current lot chosen
    klHolderChoose = 12,       // a holder's stock, quantities typed in "Выбрать"
    klHolderEmptyCurrent = 13, // the same with the empty lots that carry a value
    klHolderEmptyChoose = 14,
    klEmptyWithValue = 15, // every empty lot that carries a value
};

class TFormTmcKartoteka : public TFormBaseEQGrid
{
    Q_OBJECT
    FORM_CLASS(TFormTmcKartoteka, TFormBaseEQGrid)

public:
    explicit TFormTmcKartoteka(QWidget *owner = nullptr);
    ~TFormTmcKartoteka() override;
    static int GetTreeID() { return 13012; }
    static QString GetPackageName() { return QString::fromLatin1(InventoryPackage); }
    static QString GetRevision() { return TFormBaseEQGrid::GetRevision() + QStringLiteral("4"); }

    // The filter a caller passes for lists 11 to 14: department, person,
    // date, given for use ("T" or a true value) and the document whose lots
    // are left out, in this order.
    static QVariant HolderFilter(TObjectID pdrId, TObjectID molId, TDateTime date, bool subRep, TObjectID docId);

    // OK: with list 11 the current lot; otherwise every lot given a quantity
    // in "Выбрать" (none when no lot is).
    QVariant GetSelectedValue() override;

    // The hidden lots (marked X) shown instead of the others (Ctrl+Alt+P).
    bool ShowsMarked() const { return m_showMarked; }
    void ToggleMarkedExecute();
    // "Суммовые остатки": the empty lots that still carry a value.
    void SumRestsExecute(bool checked);
    // "Пересчитать количество": every lot from its lines, committed.
    void RecalcQuantitiesExecute();
    // "Удалить пустые линии": the empty lots removed.
    void DeleteEmptyExecute();

    // The " and (...)" the card file adds to the inherited condition.
    QString MarkedCondition() const;
    TpdTmcOborot *CurrentLot() const;
    TFrameAdapterTmcLotLines *LinesAdapter() const { return m_lines.get(); }

    class TBehaviour;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;

private:
    bool ChoosingList() const;
    bool MarkedRow(int sourceRow) const;
    QAction *AddAdminCommand(const char *name, const QString &caption, std::function<void()> handler);

    std::unique_ptr<TFrameAdapterTmcLotLines> m_lines;
    QAction *m_sumRests = nullptr;
    bool m_showMarked = false;
};

// "Настройка ТМЦ": the rests of the lots at a date.
class TFormConstTMC : public TFormConstBankKassa
{
    Q_OBJECT
    FORM_CLASS(TFormConstTMC, TFormConstBankKassa)

public:
    explicit TFormConstTMC(QWidget *owner = nullptr);
    static int GetTreeID() { return 13009; }
    static QString GetPackageName() { return QString::fromLatin1(InventoryPackage); }
    static QString GetRevision() { return TFormBaseFMdi::GetRevision() + QStringLiteral("$Revision:1.0$"); }

protected:
    TDateTime ReadLastRestDate(TDMSession *session) override;
    void ComputeRestsAt(TDMSession *session, TDateTime date) override;
    void DeleteRestsFrom(TDMSession *session, TDateTime date) override;
};

// The forms in the form registry and their task-tree nodes; safe to call again.
void RegisterTmcCardfileForms();
