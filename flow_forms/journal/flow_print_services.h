#pragma once

// Printing documents through the print entries of their process: each entry
// names a report form (or "-" and a form class) and a report. These are the
// services behind the print entry point of the document forms.

#include "fw_types.h"

#include <QVariant>
#include <QVariantList>

class TpdFlowDoc;

// One document: the given entry, the only one, or the one the user picks
// from the process's print entries; nothing without a document, without
// entries or when the choice is cancelled.
void PrintFlowDocByEntries(TpdFlowDoc *doc, bool asChild, bool withExtra, const QVariant &params,
                           TObjectID printEntryID, int extra);
// Several documents together (their identifiers as the report's key)
// through the entries of the given document's process.
void PrintFlowDocsByEntries(TpdFlowDoc *doc, const QVariantList &keys, bool asChild, bool withExtra, int extra);

// Opens one print entry for the document: a "-" name opens that form class
// (or the report parameters form when none is registered) modally; any
// other name is a report form found by name.
void RunPrintForm(TpdFlowDoc *doc, const QString &entryName, const QString &filePath, const QString &info,
                  const QVariant &key, bool asChild, bool withExtra, const QVariant &params, int extra);

// Installs both services at the print entry point.
void InstallFlowPrintServices();
