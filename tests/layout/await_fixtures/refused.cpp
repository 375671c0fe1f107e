// Awaits the check must refuse. Every line that ends in "refused" holds one co_await whose operand
// is not a plain name or that sits inside a larger expression; no other line may be reported.
// The file is read, never compiled.

QCoro::Task<> CapitalTransactionFormScreen::save() {
  const QString note = note_->toPlainText().trimmed();
  co_await ApiService::storeCapitalTransaction(partnerId, type_, *amount, formats::isoDate(date_),  // refused
                                               note.isEmpty() ? std::nullopt : std::optional<QString>(note));
}

QCoro::Task<> forms() {
  co_await pick(ready ? first : second);  // refused
  co_await ui::showDatePicker(*nav, {.initial = date_, .first = QDate(2000, 1, 1)});  // refused
  co_await store(QString::number(id), makeBody(name));  // refused
  Json rows = co_await ApiService::fetchPartners();  // refused
  if (confirmed) co_await load();  // refused
  for (int i = 0; i < 3; ++i) co_await QCoro::sleepFor(100ms);  // refused
  co_await qCoro(reply).waitForFinished();  // refused
  co_await qCoro(job, &Job::finished);  // refused
  co_await Settled{this};  // refused
  co_await std::move(task);  // refused
  co_await (task);  // refused
  co_await *pending;  // refused
  co_await tasks[0];  // refused
  co_await self->tasks_.front();  // refused
  co_await ns::make<int>(1);  // refused
  co_await [&]() -> QCoro::Task<> { co_return; }();  // refused
  co_await /* a comment between */ fetch();  // refused
  const bool ok = steps.load ? co_await steps.load() : false;  // refused
  co_await  // refused
      ApiService::deleteItem(id);
  co_return co_await getJson(path, failure);  // refused
}

// Plain names inside larger expressions.
QCoro::Task<> expressions() {
  if (co_await asking) co_return;  // refused
  if (ready && co_await asking) co_return;  // refused
  P p{copy, co_await loading};  // refused
  visits_.append(co_await sending);  // refused
  const int total = base + co_await counting;  // refused
  const int chosen = ready ? first : co_await counting;  // refused
  rows[index] = co_await loading;  // refused
  make().value = co_await loading;  // refused
  const auto value = (Json)co_await loading;  // refused
  co_await loading, done = true;  // refused
  case 1: co_await loading;  // refused
  co_await loading  // refused
}

// Text that looks like an await does not hide a real one after it.
QCoro::Task<> afterLiterals() {
  const char* text = "co_await f(x);"; co_await f(text);  // refused
  const auto raw = R"x(co_await g(a ? b : c) )" still raw)x"; co_await g(raw);  // refused
  const char quote = '"'; co_await h(quote);  // refused
}
