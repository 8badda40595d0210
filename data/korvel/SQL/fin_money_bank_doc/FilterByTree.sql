// The part of the statement journal's condition for task-tree node TreeId
// (the node's identifier, written by the program): the statements of the
// node's business processes, also when the node has a state or a filter of
// its own.
Result := ' and flow_process_in_id in (select id from flow_process_in where tree_id = ' + TreeId + ')';
