// Records a successful run of the job ProcID: the version it ran and the
// time it ended (both bound as parameters).
Result := 'update korvel_update set update_version = :UpdateVersion, date_done = :DateDone' +
  ' where korvel_update_id = :ProcID';
