#pragma once

// The purchases book as the tax authority's e-declaration file: one book per
// file, written from a list of books (one separate book, or the books of a
// month consolidated) and read into a new book with its lines.
//
// The root element is in the declaration's namespace and everything below it
// in none: a namespace-aware reader sees the root qualified and every other
// element plain. Numbers are written with "." and dates as yyyy-mm-dd
// whatever the workstation's formats are.

#include "purchases/fin_book_purch.h"
#include "xml/fw_xml.h"

#include <QString>

#include <functional>

class TDMSession;
class TpdProcessOut;

// The common constant holding the namespace URI of the declaration, and the
// URI used while it is empty.
inline constexpr char BookPurchasesNamespaceConst[] = "BOOK_PURCHARSES_XML_NS";
inline constexpr char BookPurchasesDefaultNamespace[] = "urn:nalog.gov.by:BookPurchasesReportPayers:v1";
QString BookPurchasesNamespace();

// The folders the journal's file dialogs last used (the user's own settings).
inline constexpr char BookPurchasesInPathConst[] = "BOOK_PURCHARSES_XML_IN_PATH";
inline constexpr char BookPurchasesOutPathConst[] = "BOOK_PURCHARSES_XML_OUT_PATH";

// The business process of books read from a file: the one of code
// "BOOKPURCH", else the one the installed picker offers (the forms install a
// pick from the processes' book); 0 when none.
inline constexpr char BookPurchasesProcessKod[] = "BOOKPURCH";
using TBookProcessPicker = std::function<TObjectID(TDMSession *session)>;
void SetBookPurchasesProcessPicker(TBookProcessPicker picker);

// The file's content for the books: the header from the list's current book
// (the first when none is current), a row per line of every book.
TXmlNode BookPurchasesXmlDocument(TDMSession *session, TpdFinEntBookPurchasesDocList *books, bool consolidated);
// Writes path + ".xml"; an empty list writes nothing and leaves done false.
void WriteBookPurchasesXml(TDMSession *session, const QString &path, TpdFinEntBookPurchasesDocList *books, bool &done,
                           bool consolidated);
// Reads one file into a new book of status 5 with its lines in one
// transaction, then commits. A file that is not a book, an "error" answer
// (both shown as a notice) or a refused file stores nothing; a refused file
// and a failed row raise.
void ReadBookPurchasesXml(TDMSession *session, const QString &fileName, bool &success);

// "ExportBookPurchasesToXmlSvod" and "ExportBookPurchasesToXmlOtd" of the
// register of financial documents.
TObjectID RunBookPurchasesExport(TDMSession *session, TObjectID reestrID, TpdProcessOut *processOut, bool consolidated);
// The file written for the register's month and number (without ".xml"):
// the entry's address and file name, the number, "_", the month as mm, ".",
// the year.
QString BookPurchasesExportPath(const QString &address, const QString &fileName, double num, TDateTime datBegin);

void RegisterBookPurchasesExchange();
