// The unread messages of the user UserID (bound), the oldest first: the
// recipient row as ID, the message's text, title, date and kind.
Result := 'select r.korvel_message_recipient_id as ID, m.content, m.info, m.dat, m.gtype' +
  ' from korvel_message_recipient r' +
  ' join korvel_message m on m.korvel_message_id = r.korvel_message_id' +
  ' where r.user_recipient_id = :UserID and r.dat is null' +
  ' order by m.dat, r.korvel_message_recipient_id';
