#pragma once

// Posting by technology card: the produced lines of a posting expand
// through their cards into material lines taken from the source holder's
// lots, everything is posted and each product is priced at its materials.

#include "doc/tmc_doc.h"

// Refuses a produced line without a quantity ("Кол-во не заполнено.") or
// with one that is not a whole multiple of its card's quantity.
void CheckProducedLine(TpdTmcDocDetail *line);

// "Сформировать списание МЦ": takes the earlier posting back, makes the
// material lines from the lots at postingDate, posts the document and
// prices the produced lines. Any failure leaves the document, its lines and
// the lots as they were and raises the failure's message.
void CreateMaterialWriteOff(TpdTmcDocOutPosting *doc, TDateTime postingDate);
