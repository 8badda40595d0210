#pragma once

// Works, price lists, discounts and service contracts on the whole schema of
// a new database: works of their own units and types, and price lists in
// the seeded process.

#include "invoice_forms_fixture.h"

#include "discounts/inv_discounts.h"
#include "prices/inv_prices.h"
#include "units/ref_units.h"
#include "works/inv_works.h"

class WorksTest : public InvoiceFormsTest
{
protected:
    static constexpr qint64 PriceDocProcess = -1800501;

    // A stored unit of the short name.
    TObjectID Unit(const QString &name)
    {
        auto unit = MakeOwned(New<TpdEDIZ>());
        unit->SetNameShort(name);
        unit->SetNameFull(name);
        unit->Save();
        return unit->GetID();
    }

    // A stored work of the code, name, unit and registration flag.
    TObjectID Work(const QString &kod, const QString &name, TObjectID unit, int isReg = 1,
                   const QString &shortName = QString())
    {
        auto work = MakeOwned(New<TpdFinEntRaboty>());
        work->SetKod(kod);
        work->SetName(name);
        work->SetShortName(shortName.isEmpty() ? name : shortName);
        work->SetEdizId(unit);
        work->SetIsReg(isReg);
        work->Save();
        return work->GetID();
    }

    // A stored price list of the seeded process starting on the date, with
    // lines of (work, price without VAT, VAT rate).
    TFWPtr<TpdFinEntPriceDoc> PriceList(TDateTime datBeg,
                                        std::initializer_list<std::tuple<TObjectID, double, double>> lines)
    {
        TFWPtr<TpdFinEntPriceDoc> doc = MakeOwned(New<TpdFinEntPriceDoc>());
        doc->SetFlowProcessInID(TObjectID::fromInt(PriceDocProcess));
        doc->SetProcessStatusID(TObjectID::fromInt(1));
        doc->SetDat(datBeg);
        doc->SetDatBeg(datBeg);
        doc->SetNum(doc->GetNextNumber());
        doc->Save();
        for (const auto &[work, cost, rate] : lines) {
            auto *line = static_cast<TpdFinEntPriceLine *>(doc->GetLines()->Append());
            line->SetFinEntRabotyId(work);
            line->SetCostNde(cost);
            line->SetPercentNds(rate);
            line->SetDocId(doc->GetID());
        }
        doc->GetLines()->SaveAll();
        session->Commit();
        return doc;
    }

    // "work:unit:cost:rate:vat:valid until" of each entry of the price
    // table, by work code (none for an entry without a work).
    QStringList PriceTable()
    {
        QStringList rows;
        auto query = session->CreateQuery();
        session->ExecuteSQL(query.get(),
                            QStringLiteral("select coalesce(r.kod, '-'), coalesce(e.name_short, '-'), p.cost_nde, "
                                           "p.percent_nds, p.psum_nds, extract(year from p.dat_end) * 10000 + "
                                           "extract(month from p.dat_end) * 100 + "
                                           "extract(day from p.dat_end) from fin_ent_price p left join "
                                           "fin_ent_raboty r on r.fin_ent_raboty_id = p.fin_ent_raboty_id left join "
                                           "ediz e on e.ediz_id = p.ediz_id order by 1"),
                            nullptr, nullptr);
        for (query->First(); !query->Eof(); query->Next())
            rows << QStringLiteral("%1:%2:%3:%4:%5:%6")
                        .arg(query->RawValue(0).toString().trimmed(), query->RawValue(1).toString().trimmed())
                        .arg(query->RawValue(2).toDouble())
                        .arg(query->RawValue(3).toDouble())
                        .arg(query->RawValue(4).toDouble())
                        .arg(query->RawValue(5).toInt());
        return rows;
    }
};
