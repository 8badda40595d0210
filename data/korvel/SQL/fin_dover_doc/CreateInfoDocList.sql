// The descriptions of goods entered in earlier powers of attorney, each
// once, in alphabetical order: the card offers them for new lines.
Result := 'select distinct name_tmc from fin_dover_line where name_tmc is not null and name_tmc <> '''' order by 1';
