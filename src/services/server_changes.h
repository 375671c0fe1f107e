#pragma once
// A count of the moments at which the shop's data on the server may have changed, as far as this
// program can know: each request that may write (any verb but GET and HEAD) counts as it is sent
// and again as it ends, however it ends (the server may have applied it either way), and a sync
// pass counts when its pull brings records that others changed, or when it fails (what others
// changed is then not known). A list read while the count stays
// the same is what the server holds, as far as this program knows (RentalList::freshFor).
#include <QByteArray>
#include <QtGlobal>

namespace server_changes {

quint64 count();
void note();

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
