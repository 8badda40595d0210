#pragma once

// What the receipt cards share: the receipt printer they hand a check to
// (a test puts one on its own register), the card a check opens in by its
// process, and the registration of the cards as document dialogs.

#include <QString>

#include <functional>
#include <memory>

class TFormClass;
class TPrintCheck;

using TCheckPrinterFactory = std::function<std::unique_ptr<TPrintCheck>()>;
// An empty factory restores the workstation's own printer.
void SetCheckPrinterFactory(TCheckPrinterFactory factory);
std::unique_ptr<TPrintCheck> NewCheckPrinter();

// The class name of the card for a process's form text: the no-check card,
// the one-line card, else the full card.
QString CheckCardClassName(const QString &processForm);

// The receipt cards in the document-dialog registry; safe to call again.
void RegisterCheckCards();
