#pragma once
// A count of the moments at which the shop's data on the server may have changed, as far as this
// program can know: each request that may write (any verb but GET and HEAD) counts as it is sent
// and again as it ends, however it ends (the server may have applied it either way), and a sync
// pass counts when its pull brings records that others changed (as soon as the pull's answer is
// in), or when it fails (what others changed is then not known). A list read while the count stays
// the same is what the server holds, as far as this program knows.
//
// The rentals list carries only some of the shop's records (the rentals with their lines, their
// customers' names and phones, their items' names and what their payments leave due), so a pull
// of other records (partners, purchases, ...) counts as a change of everything but that list; and
// a list kept from one read to the next must have seen a sync pass complete since it was read,
// which would have pulled what any device of the shop changed (RentalList::holds).
//
// Every function is safe on any thread.
#include <QByteArray>
#include <QtGlobal>

namespace server_changes {

// Every change so far.
quint64 count();
// The changes that may have changed what the rentals list carries (all but the pulls of records it
// does not carry).
quint64 rentalsCount();

// What a change may have touched.
enum class Touches {
  Anything,              // a write, a failed pass, a pull of records the rentals list carries
  NotTheRentalsList,     // a pull of records the rentals list does not carry
};
void note(Touches what = Touches::Anything);

// How many sync passes have completed (pushed, then pulled what every device of the shop changed)
// so far.
quint64 passesCompleted();
void notePassCompleted();

// Counts a request of `verb` while it runs: once when made and once when it goes, for a write.
class Write {
public:
  explicit Write(const QByteArray& verb);
  ~Write();
  Write(const Write&) = delete;
  Write& operator=(const Write&) = delete;

private:
  bool writes_ = false;
};

}  // namespace server_changes
