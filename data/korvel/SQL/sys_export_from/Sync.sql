// The import-register row of a received record: the sender OrgFrom, its
// table TableName and its identifier IdFrom, bound from the shared
// parameters.
Result := 'select * from sys_export_from where id_from = :IdFrom and table_name = :TableName and org_kod = :OrgFrom';
