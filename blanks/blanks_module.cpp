#include "blanks_module.h"

#include "blanks_schema.h"
#include "book_forms/bso_book_forms.h"
#include "book_forms/bso_const_form.h"
#include "books/bso_books.h"

void RegisterBlanksModule()
{
    RegisterBlanksSchema();
    RegisterBlankBooks();
    RegisterBlankBookForms();
    RegisterBsoConstForm();
}

void UnregisterBlanksForms()
{
    UnregisterBlankBookForms();
    UnregisterBsoConstForm();
}
