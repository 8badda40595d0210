#pragma once

// The named texts of the air-ticket, cashier-report and strict-accountability
// blank operations (registered with the program's own named texts), and their
// message texts with Russian defaults.

#include "lang_texts.h"

#include <QStringList>

// Every (name, English default) pair of the group.
TResourceStrings TicketResourceStrings();
// The names that are also message texts, with a Russian default, in the order
// the language switch re-assigns them.
QStringList TicketMessageNames();
// A message text in the current interface language: the translation when the
// translation file has one, else the Russian default for locale 1049 and the
// English default otherwise. An unknown name raises.
QString TicketMessage(const QString &name);

// Message texts without a named text: Russian in every language.
extern const QString sScsMessSaleNotFoundRefundByHand;
extern const QString sScsInternetSaleReportCaption;
extern const QString sScsMessWeightOrPiecesEmpty;
