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
  if (!sameList(records_, records)) {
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
  // The answer is read whole by the list; a record asked alone (a sorted list, a page's own
  // filter beside the search) is looked up in flags made the first time one is asked.
  struct Answer {
    const RecordSet* of = nullptr;
    size_t size = 0;
    std::vector<std::uint32_t> rows;
    std::vector<char> flags;
  };
  auto answer = std::make_shared<Answer>(Answer{records.get(), records->size(), hits, {}});
  return AnsweredKeep{[answer](const RecordSet&, size_t r) {
                        Answer& a = *answer;
                        if (a.flags.size() != a.size) {
                          a.flags.assign(a.size, 0);
                          for (const std::uint32_t hit : a.rows) a.flags[hit] = 1;
                        }
                        return r < a.flags.size() && a.flags[r] != 0;
                      },
                      [answer](const RecordSet& set, std::vector<size_t>& out) {
                        if (&set != answer->of) return false;
                        out.assign(answer->rows.begin(), answer->rows.end());
                        return true;
                      }};
}

size_t RecordSearch::lastLookedAt() const {
  if (lookedAtNone_) return 0;
  const size_t looked = steps_.lastLookedAt();
  return looked == size_t(-1) ? size_ : looked;
}

}  // namespace ui
