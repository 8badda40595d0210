/*
 * Shows the entries of one document in a grid that its owner controls. The owner sets DocInId and
 * FlowProcID and then calls aRefreshExecute, which runs the entries' "CreateByDocId" script in a
 * query kept between refreshes. Setting the identifiers alone changes nothing on screen.
 */
#include "forms/wire_spravka_frame.h"

#include "grid/grid_view.h"
#include "moneydoc/fin_money_columns.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"
#include "sql/sql_query.h"
#include "wire/wire.h"

#include <QAction>
#include <QScopeGuard>

TFrameWireSpravkaLine::TFrameWireSpravkaLine(QWidget *owner) : TFrameBasecxGrid(owner)
{
    BuildMoneyColumns(Grid(), {QStringLiteral("Проводка"), QStringLiteral("Аналитики"), QStringLiteral("Прочее")},
                      {{"Дата", "DAT"},
                       {"Дт.", "DT_KOD"},
                       {"Кт.", "KT_KOD"},
                       {"Вал.", "CURRENCY_KOD"},
                       {"Курс", "KURS"},
                       {"Сумма", "PSUM_CUR", 0, true, ",0.######"},
                       {"В НДЕ", "PSUM_NDE", 0, true, ",0.######"},
                       {"Аналитика Д-1", "AND1_NAME", 1},
                       {"Аналитика Д-2", "AND2_NAME", 1},
                       {"Аналитика К-1", "ANK1_NAME", 1},
                       {"Аналитика К-2", "ANK2_NAME", 1},
                       {"Примечание", "OVERVIEW", 2},
                       {"Пользователь", "OWNER", 2},
                       {"Изменен", "CHANGETIME", 2},
                       {"ID", "WIRE_ID", 2, false}});
    Grid()->SetPreviewColumn(MoneyColumnOf(Grid(), QStringLiteral("OVERVIEW")), 5);
    SetHandler(QStringLiteral("aRefresh"), [this] { aRefreshExecute(); });
    // The owner drives the frame.
    for (const char *name : {"aRefresh", "aEdit", "aInsert", "aDelete", "aCopy"}) {
        // The button and the menu item are looked up separately, and either may be missing.
        if (QAction *action = Action(QString::fromLatin1(name)))
            action->setVisible(false);
        if (QAction *item = MenuItemOf(QString::fromLatin1(name)))
            item->setVisible(false);
    }
}

void TFrameWireSpravkaLine::aRefreshExecute()
{
    TGridView *grid = Grid();
    grid->setUpdatesEnabled(false);
    // Turns repainting on again on each way out, including an exception from the SQL; otherwise
    // the grid would stay frozen.
    const auto unlock = qScopeGuard([grid] { grid->setUpdatesEnabled(true); });
    // The old rows are closed before the query runs again with other identifiers.
    if (TDataSet *shown = DataSet())
        shown->Close();
    TDMSession *session = Session();
    if (!m_query) {
        // The frame shows and owns it from now on.
        m_query = session->CreateQuery().release();
        SetDetailDataSet(m_query);
    }
    TSQLParams params;
    params.SetValue(QStringLiteral("DocInId"), DocInId.toDouble());
    params.SetValue(QStringLiteral("FlowProcID"), FlowProcID.toDouble());
    // The values and the names are matched by position, so both lists must keep the same order.
    OpenClassSQLFile(session, &TpdWire::Class(), m_query, QVariantList{DocInId.toDouble(), FlowProcID.toDouble()},
                     QVariantList{QStringLiteral("DocInId"), QStringLiteral("FlowProcID")},
                     QStringLiteral("CreateByDocId"), &params);
    // Opens the query if the call above has not left it open.
    if (!m_query->Active())
        m_query->Open();
}
