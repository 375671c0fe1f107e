#include "ui/narrowing_search.h"

namespace ui {

RecordSearch::RecordSearch()
    : steps_(
          // A record that holds the longer text holds every text inside it.
          [](const std::string& wider, const std::string& narrower) { return narrower.find(wider) != std::string::npos; },
          [this](const std::string& needle, const NarrowingSearch<std::string>::Rows* among) {
            NarrowingSearch<std::string>::Rows hits;
            const RecordSet& set = *looking_;
            const auto look = [&](size_t r) {
              if (set.matches(r, needle)) hits.push_back(std::uint32_t(r));
            };
            if (among) {
              for (const std::uint32_t r : *among) look(r);
            } else {
              for (size_t r = 0; r < set.size(); ++r) look(r);
            }
            return hits;
          }) {}

RecordSearch::Keep RecordSearch::filterFor(const Records& records, const QString& query) {
  const bool same = !records_.owner_before(records) && !records.owner_before(records_) && !records_.expired();
  if (!same) {
    records_ = records;
    steps_.forget();
  }
  const std::string needle = record_set::lowerForSearch(query);
  if (needle.empty() || !records) {
    steps_.forget();
    lookedAtNone_ = true;
    return {};
  }
  lookedAtNone_ = false;
  looking_ = records.get();
  size_ = records->size();
  const auto& hits = steps_.rows(needle);
  looking_ = nullptr;
  auto kept = std::make_shared<std::vector<bool>>(records->size(), false);
  for (const std::uint32_t r : hits) (*kept)[r] = true;
  return [kept](const RecordSet&, size_t r) { return r < kept->size() && (*kept)[r]; };
}

size_t RecordSearch::lastLookedAt() const {
  if (lookedAtNone_) return 0;
  const size_t looked = steps_.lastLookedAt();
  return looked == size_t(-1) ? size_ : looked;
}

}  // namespace ui
