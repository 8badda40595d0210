function F(X: Integer): Integer; begin if X > 0 then Result := F(X - 1) + 1 else Result := 0; end;
begin Result := IntToStr(F(5)); end.