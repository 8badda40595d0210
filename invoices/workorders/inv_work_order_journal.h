#pragma once

// The journal of work orders "Заказ": the service orders' journal with the
// marker column and three bulk actions, each on the selected orders and
// committed once: "Удалить пустые " (lines of no quantity), "Пересчитать
// суммы в линиях" (the lines priced again) and "Добавить в счет" (closed
// orders of organisations settled into the client's open work invoice).

#include "orders/cd_fin_order_journal.h"

#include <memory>

class TFormFrameFinEntAccountsLine;
class TpdFinEntOrder;

class TFormFinEntOrder : public TFormFinOrder
{
    Q_OBJECT
    FORM_CLASS(TFormFinEntOrder, TFormFinOrder)

public:
    explicit TFormFinEntOrder(QWidget *owner = nullptr);
    ~TFormFinEntOrder() override;
    static QString GetRevision() { return TFormFinOrder::GetRevision() + QStringLiteral("$Revision:1.1$"); }
    static constexpr int ProcessBook = 6032;
    static constexpr int ProcessList = 19;
    static constexpr int InvoiceBook = 18008;
    static constexpr int OpenInvoicesList = 3;

    void DeleteEmptyExecute();
    void RecalcLinesExecute();
    void AddToAccountExecute();
    // The work invoice the order goes into: the client's one open invoice,
    // one picked of several, or a new one in a picked process; none when
    // the pick is cancelled.
    TObjectID TargetInvoice(TpdFinEntOrder *order, TDateTime workDate);
    // The lines of the current order docked under the list (once shown).
    TFormFrameFinEntAccountsLine *LinesAdapter() const { return m_lines.get(); }

protected:
    void FormShow() override;

private:
    std::unique_ptr<TFormFrameFinEntAccountsLine> m_lines;
};

void RegisterWorkOrderJournal();
