#include "core/json.h"

#include <cstring>
#include <vector>

#include "core/app_error.h"

bool jsonTextTooDeep(std::string_view utf8, int limit) {
  int depth = 0;
  bool inString = false;
  const char* p = utf8.data();
  const char* const end = p + utf8.size();
  for (; p != end; ++p) {
    const char c = *p;
    if (inString) {
      if (c == '\\') {
        if (++p == end) break;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        inString = true;
        break;
      case '[':
      case '{':
        if (++depth > limit) return true;
        break;
      case ']':
      case '}':
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return false;
}

bool jsonValueTooDeep(const Json& value, int limit) {
  // Each entry: a container and the depth of its members.
  std::vector<std::pair<const Json*, int>> pending;
  if (value.is_structured()) pending.emplace_back(&value, 1);
  while (!pending.empty()) {
    const auto [container, depth] = pending.back();
    pending.pop_back();
    if (depth > limit) return true;
    for (const Json& member : *container) {
      if (member.is_structured()) pending.emplace_back(&member, depth + 1);
    }
  }
  return false;
}

Json decodeJson(std::string_view utf8) {
  if (jsonTextTooDeep(utf8)) {
    throw AppError::format(
        QStringLiteral("FormatException: The server sent an unreadable reply (nested deeper than %1 levels)")
            .arg(kMaxJsonDepth));
  }
  // JSON has no raw NUL byte (a text holds one as \u0000), but the parser takes one for the end
  // of its input and would take whatever follows it: a reply with one is refused, as every other
  // reader refuses it.
  if (const void* nul = std::memchr(utf8.data(), 0, utf8.size())) {
    throw AppError::format(QStringLiteral("FormatException: The server sent an unreadable reply (a NUL byte at offset %1)")
                               .arg(static_cast<const char*>(nul) - utf8.data()));
  }
  try {
    return Json::parse(utf8.begin(), utf8.end());
  } catch (const nlohmann::json::exception& e) {
    throw AppError::format(QStringLiteral("FormatException: ") + QString::fromUtf8(e.what()));
  }
}

Json decodeJson(const QByteArray& utf8) {
  return decodeJson(std::string_view(utf8.constData(), size_t(utf8.size())));
}

Json decodeJson(const QString& text) { return decodeJson(text.toUtf8()); }
