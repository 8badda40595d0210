// The folders of received services and works for the folder tree of their
// list: the tree is keyed and positioned by the folder's identifier.
Result := 'select fin_Raboty_id as id, parent_id, type_zap, name, fin_Raboty_id as tov_nom_id ' +
  'from fin_Raboty where type_zap = 1 order by kod';
