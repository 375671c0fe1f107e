#pragma once
// A search as a person types it: letter after letter, each query narrows the one before. The
// answers of the wider queries on the way are kept (widest first), so that
// - a query that narrows a kept one looks only at the rows that one kept, not at every row;
// - taking letters away finds the answer of the shorter query again without looking at all.
// One implementation for every list that filters as it is typed (ui::ListPage's search over the
// searched fields of its records; a page with its own filter type, such as a table filtered by
// status, dates and a text, gives its own `narrows` and `look`).
//
//   ui::NarrowingSearch<std::string> search(
//       [](const std::string& wider, const std::string& narrower) { return narrower.find(wider) != npos; },
//       [&](const std::string& needle, const std::vector<std::uint32_t>* among) { ...rows that match... });
//   const std::vector<std::uint32_t>& rows = search.rows(needle);   // search.forget() on new rows
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "services/record_set.h"
#include "ui/record_list.h"

namespace ui {

// `Query`: what a search asks (compared with ==); `Row`: the number of a row.
template <typename Query, typename Row = std::uint32_t>
class NarrowingSearch {
public:
  using Rows = std::vector<Row>;
  // Whether every row `narrower` keeps is kept by `wider` too.
  using Narrows = std::function<bool(const Query& wider, const Query& narrower)>;
  // The rows `query` keeps, in order: of all rows (`among` null) or of those in `among`.
  using Look = std::function<Rows(const Query& query, const Rows* among)>;

  // `depth`: how many answers are kept at most (the widest are dropped first).
  NarrowingSearch(Narrows narrows, Look look, size_t depth = 32)
      : narrows_(std::move(narrows)), look_(std::move(look)), depth_(depth) {}

  // The rows of `query`.
  const Rows& rows(const Query& query) {
    while (!answers_.empty() && !(answers_.back().first == query) && !narrows_(answers_.back().first, query)) {
      answers_.pop_back();
    }
    lookedAt_ = 0;
    if (!answers_.empty() && answers_.back().first == query) return answers_.back().second;
    const Rows* among = answers_.empty() ? nullptr : &answers_.back().second;
    lookedAt_ = among ? among->size() : size_t(-1);
    Rows found = look_(query, among);
    answers_.emplace_back(query, std::move(found));
    if (answers_.size() > depth_) answers_.erase(answers_.begin());
    return answers_.back().second;
  }
  // The rows changed: no kept answer holds.
  void forget() { answers_.clear(); }
  // How many rows the last query looked at: none when a kept answer was its own, the rows of the
  // answer it narrowed, or size_t(-1) for every row.
  size_t lastLookedAt() const { return lookedAt_; }

private:
  Narrows narrows_;
  Look look_;
  size_t depth_;
  std::vector<std::pair<Query, Rows>> answers_;
  size_t lookedAt_ = 0;
};

// The search of a list of records (services/record_set.h): a record stays when one of its
// searched fields (RecordField::searched) holds the query, lower-cased and not trimmed.
class RecordSearch {
public:
  using Keep = std::function<bool(const RecordSet& records, size_t record)>;
  RecordSearch();
  RecordSearch(const RecordSearch&) = delete;
  RecordSearch& operator=(const RecordSearch&) = delete;
  // The filter of `query` over `records`, for RecordListModel::setFilter (none for an empty
  // query: every record), answered whole (ui::AnsweredKeep). A new set of records starts afresh;
  // the search keeps no records alive.
  Keep filterFor(const Records& records, const QString& query);
  // How many records the last query looked at (see NarrowingSearch::lastLookedAt; the whole set's
  // size for every record).
  size_t lastLookedAt() const;

private:
  std::weak_ptr<const RecordSet> records_;
  const RecordSet* looking_ = nullptr;  // the set the search looks in, while filterFor runs
  size_t size_ = 0;
  bool lookedAtNone_ = false;  // the last query was empty: no filter, nothing looked at
  NarrowingSearch<std::string> steps_;
};

}  // namespace ui
