// The articles (never folders) whose name, short name or code holds the text
// aName (upper-cased by the caller, bound as :aName) and whose sign fits the
// direction aSign of the money document (bound as :aSign: 1 incoming takes
// income articles, 2 outgoing expense ones; articles without a sign fit
// both), by code.
Result := 'select a.* from fin_article a where a.type_zap = 0' +
  ' and (upper(a.name) like ''%'' || cast(:aName as varchar(250)) || ''%''' +
  ' or upper(a.short_name) like ''%'' || cast(:aName as varchar(250)) || ''%''' +
  ' or upper(a.kod) like ''%'' || cast(:aName as varchar(250)) || ''%'')' +
  ' and (a.znak is null or a.znak = 0' +
  ' or (cast(:aSign as integer) = 1 and a.znak = 1) or (cast(:aSign as integer) = 2 and a.znak = -1))' +
  ' order by a.kod';
