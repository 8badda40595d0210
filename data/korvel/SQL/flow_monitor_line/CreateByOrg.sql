// The monitor lines of organisation OrgID (an identifier as decimal text);
// 0 gives the lines of every organisation, as the flow monitor shows them.
if Trunc(StrToFloat(OrgID)) = 0 then
  Result := 'select * from flow_monitor_line order by flow_monitor_line_id'
else
  Result := 'select * from flow_monitor_line where org_id = ' + IntToStr(Trunc(StrToFloat(OrgID))) +
    ' order by flow_monitor_line_id';
