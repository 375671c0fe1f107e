// Fails when a co_await in the given folders or files awaits anything but a plain name, or sits
// inside a larger expression.
//
// g++ 12 can destroy the temporaries of a co_await operand twice (a conditional expression, a
// capturing lambda, the awaited call itself), and the objects of a braced initialiser that holds
// an await; either corrupts the heap long before anything crashes. The program's rule is therefore
// mechanical: make the task first, and await it by name as a statement of its own.
//   allowed:   co_await saving;   Json rows = co_await loading;   co_return co_await loading;
//              out->value = co_await task;   if (ready) co_await self->task_;   (void)co_await a.b;
//   forbidden: co_await f(x);     co_await (t);    co_await *p;    co_await std::move(t);
//              co_await t[0];     co_await T{...}; co_await cond ? a : b;
//              if (co_await asking) ...;   P p{x, co_await t};   f(co_await t);   a + co_await t;
//
// Usage: check_await_operands <base> [--exclude <folder>]... <folder or file>...
// Paths are printed relative to <base>; files under an excluded folder are not read. Exit status
// 0 when every operand is a plain name, 1 when one is not, 2 on a wrong call or unreadable path.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

enum class Kind { Identifier, Punct, Literal };

struct Token {
  Kind kind;
  std::string text;
  int line;
};

bool isIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// Splits C++ source into identifiers, punctuators and literals. Comments are dropped; string,
// character and raw string literals become one Literal token each, so nothing inside them is
// read as code.
class Lexer {
 public:
  explicit Lexer(std::string text) : s_(std::move(text)) {}

  std::vector<Token> run() {
    std::vector<Token> out;
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if (c == '\n') {
        ++line_;
        ++i_;
      } else if (std::isspace(static_cast<unsigned char>(c)) || c == '\\') {
        ++i_;  // a backslash outside a literal only joins lines
      } else if (c == '/' && peek(1) == '/') {
        while (i_ < s_.size() && s_[i_] != '\n') {
          // A backslash at the end of a line comment continues it on the next line.
          if (s_[i_] == '\\' && peek(1) == '\n') {
            ++line_;
            ++i_;
          }
          ++i_;
        }
      } else if (c == '/' && peek(1) == '*') {
        i_ += 2;
        while (i_ < s_.size() && !(s_[i_] == '*' && peek(1) == '/')) advance();
        i_ = std::min(i_ + 2, s_.size());
      } else if (isIdentStart(c)) {
        const std::size_t start = i_;
        const int line = line_;
        while (i_ < s_.size() && isIdentChar(s_[i_])) ++i_;
        const std::string word = s_.substr(start, i_ - start);
        const char next = i_ < s_.size() ? s_[i_] : '\0';
        if (next == '"' && (word == "R" || word == "u8R" || word == "uR" || word == "UR" ||
                            word == "LR")) {
          rawString();
          out.push_back({Kind::Literal, word + "\"...\"", line});
        } else if ((next == '"' || next == '\'') &&
                   (word == "u8" || word == "u" || word == "U" || word == "L")) {
          quoted(next);
          out.push_back({Kind::Literal, word + next + "..." + next, line});
        } else {
          out.push_back({Kind::Identifier, word, line});
        }
      } else if (std::isdigit(static_cast<unsigned char>(c)) ||
                 (c == '.' && std::isdigit(static_cast<unsigned char>(peek(1))))) {
        const int line = line_;
        number();
        out.push_back({Kind::Literal, "0", line});
      } else if (c == '"' || c == '\'') {
        const int line = line_;
        quoted(c);
        out.push_back({Kind::Literal, std::string(1, c) + "..." + c, line});
      } else {
        out.push_back({Kind::Punct, punct(), line_});
      }
    }
    return out;
  }

 private:
  char peek(std::size_t ahead) const {
    return i_ + ahead < s_.size() ? s_[i_ + ahead] : '\0';
  }

  void advance() {
    if (s_[i_] == '\n') ++line_;
    ++i_;
  }

  void quoted(char quote) {
    ++i_;
    while (i_ < s_.size() && s_[i_] != quote) {
      if (s_[i_] == '\\' && i_ + 1 < s_.size()) advance();
      if (s_[i_] == '\n') break;  // an unterminated literal ends with its line
      advance();
    }
    if (i_ < s_.size() && s_[i_] == quote) ++i_;
  }

  // R"delim( ... )delim" - nothing inside, not even a backslash or a quote, ends it early.
  void rawString() {
    ++i_;  // the opening quote
    const std::size_t open = s_.find('(', i_);
    if (open == std::string::npos) {
      i_ = s_.size();
      return;
    }
    const std::string close = ")" + s_.substr(i_, open - i_) + "\"";
    i_ = open + 1;
    const std::size_t end = s_.find(close, i_);
    const std::size_t stop = end == std::string::npos ? s_.size() : end + close.size();
    while (i_ < stop) advance();
  }

  // A preprocessing number: digits, letters, dots, digit separators and exponent signs.
  void number() {
    while (i_ < s_.size()) {
      const char c = s_[i_];
      if ((c == '+' || c == '-') && i_ > 0 &&
          (s_[i_ - 1] == 'e' || s_[i_ - 1] == 'E' || s_[i_ - 1] == 'p' || s_[i_ - 1] == 'P')) {
        ++i_;
      } else if (c == '\'' && isIdentChar(peek(1))) {
        i_ += 2;
      } else if (isIdentChar(c) || c == '.') {
        ++i_;
      } else {
        break;
      }
    }
  }

  std::string punct() {
    static constexpr std::array<std::string_view, 12> kTwo = {"::", "->", "++", "--", "&&", "||",
                                                             "<<", ">>", "<=", ">=", "==", "!="};
    const std::string_view rest(s_.data() + i_, std::min<std::size_t>(2, s_.size() - i_));
    for (std::string_view two : kTwo) {
      if (rest == two) {
        i_ += 2;
        return std::string(two);
      }
    }
    return std::string(1, s_[i_++]);
  }

  std::string s_;
  std::size_t i_ = 0;
  int line_ = 1;
};

bool isKeyword(const std::string& word) {
  static const std::vector<std::string> kKeywords = {
      "new",        "delete",      "sizeof",     "alignof",          "typeid",   "noexcept",
      "static_cast", "dynamic_cast", "const_cast", "reinterpret_cast", "co_await", "co_yield",
      "co_return",  "throw",       "true",       "false",            "nullptr",  "requires",
      "operator",   "template",    "typename",   "decltype",         "return"};
  return std::find(kKeywords.begin(), kKeywords.end(), word) != kKeywords.end();
}

// Returns an empty string when the operand after tokens[at] (a co_await) is a plain name:
// an identifier (or `this`), optionally qualified with `::` or reached through `.` and `->`,
// followed by nothing that continues the operand. Otherwise returns what makes it not one.
// `end` is set to the token after the operand.
std::string checkOperand(const std::vector<Token>& tokens, std::size_t at, std::size_t& end) {
  std::size_t i = at + 1;
  auto text = [&](std::size_t k) { return k < tokens.size() ? tokens[k].text : std::string(); };
  auto isName = [&](std::size_t k) {
    return k < tokens.size() && tokens[k].kind == Kind::Identifier && !isKeyword(tokens[k].text);
  };
  if (text(i) == "::") ++i;
  if (!isName(i)) {
    return i < tokens.size() ? "the operand starts with `" + text(i) + "`" : "no operand";
  }
  ++i;
  while (text(i) == "::" || text(i) == "." || text(i) == "->") {
    if (!isName(i + 1)) return "`" + text(i) + "` is followed by `" + text(i + 1) + "`";
    i += 2;
  }
  end = i;
  static const std::vector<std::string> kContinues = {"(", "[", "{", "<", "++", "--"};
  const std::string next = text(i);
  if (std::find(kContinues.begin(), kContinues.end(), next) != kContinues.end()) {
    return "the name is followed by `" + next + "`";
  }
  if (i < tokens.size() && tokens[i].kind != Kind::Punct) {
    return "the name is followed by `" + next + "`";
  }
  return {};
}

// Whether a statement may begin right after tokens[k] (k == npos: the start of the file).
bool startsStatementAfter(const std::vector<Token>& tokens, std::size_t k) {
  if (k == std::string::npos) return true;
  const std::string& t = tokens[k].text;
  if (t == ";" || t == "{" || t == "}" || t == "else" || t == "do") return true;
  if (t != ")") return false;
  // `if (...)`, `while (...)`, `for (...)`, `switch (...)`, or the cast `(void)` at a statement's start.
  int depth = 0;
  for (std::size_t j = k + 1; j-- > 0;) {
    if (tokens[j].text == ")") ++depth;
    if (tokens[j].text == "(" && --depth == 0) {
      if (j == 0) return false;
      const std::string& before = tokens[j - 1].text;
      if (before == "if" || before == "while" || before == "for" || before == "switch") return true;
      return k == j + 2 && tokens[j + 1].text == "void" && startsStatementAfter(tokens, j - 1);
    }
  }
  return false;
}

// Returns an empty string when the co_await at tokens[at], whose operand ends before tokens[end],
// is its statement's whole expression: `co_await x;`, `co_return co_await x;`, or
// `<declaration or plain left side> = co_await x;`. g++ 12 double-destroys objects of a braced
// initialiser around an await and fails on some conditions holding one, so an await never sits
// inside a larger expression.
std::string checkStatement(const std::vector<Token>& tokens, std::size_t at, std::size_t end) {
  if (end >= tokens.size() || tokens[end].text != ";") {
    return "`" + (end < tokens.size() ? tokens[end].text : std::string("end of file")) +
           "` follows the awaited name";
  }
  std::size_t k = at == 0 ? std::string::npos : at - 1;
  if (k != std::string::npos && tokens[k].text == "co_return") k = k == 0 ? std::string::npos : k - 1;
  else if (k != std::string::npos && tokens[k].text == "=") {
    static const std::vector<std::string> kLeftSide = {"::", ".", "->", "<", ">", ">>", "*", "&", "&&", ","};
    std::size_t j = k;
    for (;;) {
      if (j == 0) {
        j = std::string::npos;
        break;
      }
      --j;
      if (startsStatementAfter(tokens, j)) break;
      const Token& t = tokens[j];
      const bool allowed = t.kind != Kind::Punct ||
                           std::find(kLeftSide.begin(), kLeftSide.end(), t.text) != kLeftSide.end();
      if (!allowed) return "`" + t.text + "` stands on the left of `= co_await`";
    }
    if (j + 1 == k) return "nothing stands on the left of `= co_await`";
    k = j;
  }
  if (!startsStatementAfter(tokens, k)) {
    return "the await is part of a larger expression (`" + tokens[k].text + "` before it)";
  }
  return {};
}

bool isSource(const fs::path& path) {
  static const std::vector<std::string> kExtensions = {".cpp", ".cc", ".cxx", ".h",
                                                       ".hpp", ".hh", ".inl", ".ipp"};
  return std::find(kExtensions.begin(), kExtensions.end(), path.extension().string()) !=
         kExtensions.end();
}

std::string lineOf(const std::string& text, int line) {
  std::istringstream in(text);
  std::string row;
  for (int n = 1; std::getline(in, row); ++n) {
    if (n == line) break;
  }
  const auto first = row.find_first_not_of(" \t");
  return first == std::string::npos ? std::string() : row.substr(first);
}

}  // namespace

int main(int argc, char** argv) {
  const char* usage = "usage: check_await_operands <base> [--exclude <folder>]... <folder or file>...\n";
  if (argc < 3) {
    std::cerr << usage;
    return 2;
  }
  const fs::path base = fs::weakly_canonical(argv[1]);
  std::vector<fs::path> roots;
  std::vector<fs::path> excluded;
  for (int a = 2; a < argc; ++a) {
    if (std::string_view(argv[a]) == "--exclude") {
      if (++a == argc) {
        std::cerr << usage;
        return 2;
      }
      excluded.push_back(fs::weakly_canonical(argv[a]));
    } else {
      roots.push_back(fs::weakly_canonical(argv[a]));
    }
  }
  auto isExcluded = [&](const fs::path& path) {
    for (const fs::path& folder : excluded) {
      if (std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first == folder.end()) {
        return true;
      }
    }
    return false;
  };
  std::vector<fs::path> files;
  for (const fs::path& root : roots) {
    std::error_code error;
    if (fs::is_regular_file(root, error)) {
      files.push_back(root);
    } else if (fs::is_directory(root, error)) {
      for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && isSource(entry.path()) && !isExcluded(entry.path())) {
          files.push_back(entry.path());
        }
      }
    } else {
      std::cerr << "check_await_operands: cannot read " << root.string() << "\n";
      return 2;
    }
  }
  std::sort(files.begin(), files.end());

  int failures = 0;
  int awaits = 0;
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::cerr << "check_await_operands: cannot read " << file.string() << "\n";
      return 2;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    const std::vector<Token> tokens = Lexer(text).run();
    for (std::size_t k = 0; k < tokens.size(); ++k) {
      if (tokens[k].kind != Kind::Identifier || tokens[k].text != "co_await") continue;
      ++awaits;
      std::size_t end = k + 1;
      std::string why = checkOperand(tokens, k, end);
      std::string what = "co_await operand is not a plain name";
      if (why.empty()) {
        why = checkStatement(tokens, k, end);
        what = "co_await is not a statement of its own";
      }
      if (why.empty()) continue;
      ++failures;
      std::cout << fs::relative(file, base).generic_string() << ":" << tokens[k].line << ": " << what
                << " (" << why << "): " << lineOf(text, tokens[k].line) << "\n";
    }
  }
  if (failures > 0) {
    std::cout << "\n"
              << failures << " co_await(s) break the rule. g++ 12 can destroy the temporaries of an "
              << "awaited expression twice, and the objects of a braced initialiser around an "
                 "await, so make the task first and await it by name, as a statement of its own:\n"
              << "    auto saving = ApiService::storeX(a, b);\n"
              << "    co_await saving;     // or: Json rows = co_await loading;  co_return co_await loading;\n"
              << "Name any temporary the call keeps a reference to (a braced or converted argument, a "
                 "coroutine lambda) before the task, too.\n";
    return 1;
  }
  std::cout << "check_await_operands: " << awaits << " co_await(s) in " << files.size()
            << " file(s), each awaiting a plain name as a statement of its own\n";
  return 0;
}
