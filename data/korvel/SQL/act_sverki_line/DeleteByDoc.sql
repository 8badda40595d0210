// Deletes the lines of act AktID: those without a money-document line when
// ContractIsNull is true, those with one when it is false. The value is bound.
if ContractIsNull then
  Result := 'delete from act_sverki_line where act_sverki_doc_id = :AktID and money_doc_contract_id is null'
else
  Result := 'delete from act_sverki_line where act_sverki_doc_id = :AktID and money_doc_contract_id is not null';
