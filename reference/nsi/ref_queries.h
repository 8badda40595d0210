#pragma once

// Lists and objects filled from named query files and mapper selections,
// shared by the reference books.

#include "nsi/ref_nsi.h"

#include "fw_ptr.h"
#include "sql/sql_file_list.h"

// A new object of class T in the session loaded with the first row that
// select opens through the mapper interface I (id 0 when there is none).
template<class T, class I, class Select>
T *CreateFetched(TDMSession *session, Select &&select)
{
    TFWPtr<T> object(TFWObject::Create<T>(session));
    select(MapperInterface<I>(object.get()));
    object->GetDMInterface()->FetchObject(object.get());
    return object.release();
}
