// The condition of a journal on a cloned node or a node with a filter name:
// the documents of the processes registered on the node or on any node above
// it. TreeId is the list of those node identifiers, made by the program.
Result := ' and FLOW_PROCESS_IN_ID in (select ID from FLOW_PROCESS_IN where tree_id in (' + TreeId + '))';
