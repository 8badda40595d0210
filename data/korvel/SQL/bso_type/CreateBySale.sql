// The blank types a sale may take its blanks from: the types of the airline
// whose digital code is SabreNum, only those without coupons when ETicket is
// not 0 (an electronic ticket), and the type IDs names (the sale's own) in any
// case. Every value is bound.
Result := 'select t.* from bso_type t' +
  ' where (t.kod_avia = :SabreNum and (:ETicket = 0 or coalesce(t.count_coupon, 0) = 0))' +
  ' or t.type_id = :IDs' +
  ' order by t.code';
