#pragma once

// "Сформировать" of the book dialog: the book's lines copied from the
// purchases its source database user loaded into the month's other books.

#include "purchases/fin_book_purch.h"

// Refused with "Укажите пользователя!" without a source user, and with a
// message when the user's first filter text is no plain SQL name. Answers
// how many lines were added; the book is marked modified.
int FillBookFromSource(TpdFinEntBookPurchasesDoc *book);
