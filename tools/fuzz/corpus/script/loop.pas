var i: Integer; s: string;
begin
  for i := 1 to 10 do s := s + Format('%d;', [i]);
  Result := Copy(s, 1, 5);
end.