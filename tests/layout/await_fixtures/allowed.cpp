// Awaits the check must let pass: every operand is a plain name and every await is its
// statement's whole expression; every "co_await f(...)" below sits in a comment or a literal.
// The file is read, never compiled.

QCoro::Task<> CapitalTransactionFormScreen::save() {
  std::optional<QString> note;
  if (const QString text = note_->toPlainText().trimmed(); !text.isEmpty()) note = text;
  auto saving = ApiService::storeCapitalTransaction(partnerId, type_, *amount, formats::isoDate(date_),
                                                    std::move(note));
  co_await saving;
}

QCoro::Task<Json> names() {
  auto loading = ApiService::fetchPartners();
  Json rows = co_await loading;
  co_await self->task_;
  co_await this->task_;
  co_await ns::shared::task;
  co_await ::global;
  co_await holder.inner.task;
  out->value = co_await task;
  const std::optional<QString> target = co_await choosing;
  std::map<int, std::vector<Json>> grouped = co_await grouping;
  if (ready) co_await self->task_;
  else if (other) co_await this->other_;
  else co_await holder.inner.task;
  for (int i = 0; i < 3; ++i) co_await pause;
  while (busy) {
    co_await pause;
  }
  (void)co_await reading;
  co_return co_await loading;
}

// co_await f(x ? a : b) in a line comment, and /* co_await g({1}) */ in a block comment.
/* co_await h(x);
   co_await k(); */
// A line comment that goes on \
   co_await spliced(); onto the next line.
QCoro::Task<> literals() {
  const char* text = "co_await f(x ? a : b); \" co_await g();";
  const char* raw = R"(co_await f(x) " co_await g())";
  const char* delimited = R"tag(co_await f() )" co_await g() )tag";
  const auto wide = u8R"(co_await h())" + std::u16string(u"co_await k()") + L"co_await m()";
  const char quote = '\'';
  const int big = 1'000'000 + 0x1'F + 1.5e+3;
  auto checking = check(text, raw, delimited, wide, quote, big);
  co_await checking;
  const bool my_co_await = awaited(co_await_count);
}
