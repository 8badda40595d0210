// The person of identifier ID (bound as :ID).
Result := 'select * from people where id = :ID';
